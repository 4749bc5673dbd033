#pragma once

#include "reports/model/TReportDocument.h"

#include <QIODevice>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QTextCursor>

namespace vmr::reports {

// The switches of a reader option string ("RTF", "AUTO", "-IgnorePageSize", ...).
struct TReadOptions {
    bool IgnorePageSize = false;
    bool IgnorePageMargins = false;
    bool IgnoreDefaultTabStop = false;
    bool IgnoreColorTable = false;
    bool IgnoreFonts = false;
    bool IgnoreFontSize = false;

    // Switch names are matched without regard to case, anywhere in the string.
    static TReadOptions Parse(const QString& options);
};

// What a read left out or could not read: each kind once, with how often it happened.
class TReadReport {
public:
    void Note(const QString& what) { ++FNotes[what]; }
    const QMap<QString, int>& Notes() const { return FNotes; }
    bool IsEmpty() const { return FNotes.isEmpty(); }
    QStringList Lines() const;

private:
    QMap<QString, int> FNotes;
};

// Reads RTF into a report document. Input is outside data: the reader never recurses per
// group, bounds its tables and stays linear in the input's size.
class TRTFReader {
public:
    static constexpr int MaxGroupDepth = 512;
    static constexpr int MaxFonts = 4096;
    static constexpr int MaxColors = 4096;
    static constexpr int MaxLists = 1024;
    static constexpr int MaxVariables = 1024;
    static constexpr int MaxTabs = 64;
    static constexpr int MaxNotes = 4096;
    // Later sections beyond it keep no headers or footers of their own.
    static constexpr int MaxSections = 1000;
    static constexpr int MaxFormItems = 25;

    explicit TRTFReader(TReadOptions options = {});

    // Replaces the document's content with the RTF read from device.
    TReadReport Read(QIODevice& device, TReportDocument& document);
    // Inserts the RTF's body text at the cursor, leaving the rest of the document as it is.
    TReadReport Insert(QIODevice& device, TReportDocument& document, QTextCursor& cursor);

private:
    TReadOptions FOptions;
};

} // namespace vmr::reports
