#pragma once

#include "reports/model/TReportDocument.h"
#include "reports/render/TReportRules.h"
#include "reports/site/TSiteRecords.h"

#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>
#include <functional>
#include <optional>

namespace vmr::server {
class TDictationPlayer;
}

namespace vmr::reports {

// A site's layout rules over a report document: page set-up and font, header flags, the
// default tab stop, fit to page, incomplete markers, site pictures, order and exam lines.
// Without site records (or without an open site record) the operations that need one do
// nothing, and the marker text is empty.
class TSiteLayout {
public:
    TSiteLayout(TReportDocument& document, TReportRules& rules);

    void SetRecords(TSiteRecords* records) { FRecords = records; }
    TSiteRecords* Records() const { return FRecords; }
    void SetPlayer(server::TDictationPlayer* player) { FPlayer = player; }
    // The site record, read again.
    std::optional<TSiteSettings> Site() const;

    // Page size and margins of both pages and, withFont, the site's font. False without a
    // site record.
    bool ApplyPageLayout(bool withFont);
    void ApplyHeaderFlags();
    // 360 twips, or the site's "tabsize" when it has one.
    void ApplyDefaultTabStop();
    // The print and preview layout: page layout with font, header flags, landscape. Returns
    // the lines orphan control is to keep together; 0: no orphan control.
    int ApplyPrintLayout(int reserved);

    // Shrinks the body's font one point at a time until the report has one page fewer or
    // the site's minimum is reached; the site's size comes back when the count never
    // drops. Raises EVmrError when the site does not allow it or nothing can be gained.
    void FitToPage();
    // The pages of the print layout.
    int PageCount() const;

    // The site's marker text: "<Incomplete>" when it sets none, eight underscores for
    // "(underscores)", empty without a site record.
    QString IncMarkerText() const;
    // Finds the next marker after from (from the start when findStarted is false) and
    // selects it; a timed one positions the dictation player when positionPlayer is set.
    // A null cursor when none; the next search then starts with the other kind.
    QTextCursor FindNextIncMarker(const QTextCursor& from, bool& findStarted, bool positionPlayer);
    // The marker text to insert: a timed one reads the dictation player's position.
    QString NewIncMarkerText() const;
    // Inserts the marker with a blank either side in typing, bold when typing is not bold
    // and the site wants it. Returns the typing format afterwards.
    QTextCharFormat InsertIncMarker(QTextCursor& cursor, const QTextCharFormat& typing) const;

    // The site's picture folder: a folder of the sites folder named like the site code in
    // any case, else the code upper-cased. Empty without a site record.
    QString SitePictureFolder() const;
    // Refuses a name with a blank, copies the picture into the site folder unless it is
    // there already, and returns its path in the site folder.
    QString TakeSitePicture(const QString& chosen) const;
    // Inserts "bitmap1" (which 1) or "bitmap2" embedded. False when the site names none.
    bool InsertSitePicture(QTextCursor& cursor, int which) const;

    // The reader options of an inserted file.
    static QString InsertFileOptions();
    // The site's font and size over the whole body; false without a site record.
    bool ApplySiteFontToAll();

    // The order's exam lines, then those of every order it lists; empty when the order or
    // exam records are not open.
    QString OrderAndExamLines() const;

    // The word delimiters: the first line of "delimiters.txt" in folder when that file
    // exists, else "/-".
    static QString WordSplittingCharacters(const QString& folder);

    bool FTimedSearch = false;
    QString FIncMarker;

private:
    static bool IsTimedMarker(const QString& text);
    QString ExamLines(const QString& orderNo) const;

    TReportDocument& FDocument;
    TReportRules& FRules;
    TSiteRecords* FRecords = nullptr;
    server::TDictationPlayer* FPlayer = nullptr;
};

} // namespace vmr::reports
