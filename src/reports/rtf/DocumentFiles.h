#pragma once

#include "TRTFReader.h"
#include "TRTFWriter.h"
#include "reports/model/TReportDocument.h"

#include <QByteArrayView>
#include <QIODevice>
#include <QString>
#include <QTextCursor>

// Loading and saving report documents in RTF, HTML and plain text.
namespace vmr::reports {

enum class TDocumentFormat { RTF, HTML, Text };

// The format of data by its first bytes: "{\rtf" is RTF, markup is HTML, anything else text.
TDocumentFormat DetectFormat(QByteArrayView head);
// The format a file name asks for: ".htm"/".html" HTML, ".txt" text, anything else RTF.
TDocumentFormat FormatOfFileName(const QString& path);

// Reads a document with a reader option string: a format ("RTF", the default when empty;
// "HTML"; "TXT"/"ANSI"; "AUTO" to detect) and the reader switches ("-IgnoreFonts", ...).
// Data that is not RTF is read by its detected format even when "RTF" is asked for, so no
// report reads as an empty page. With a cursor the content is inserted there and the rest of
// the document stays.
TReadReport LoadDocument(
    QIODevice& device, TReportDocument& document, const QString& options, QTextCursor* insertAt = nullptr);
// LoadDocument from a file, clearing the document first or inserting at its end. Raises
// common::Exception when the file cannot be opened.
TReadReport LoadDocumentFile(
    const QString& path, TReportDocument& document, const QString& options, bool clearFirst = true);
// Writes the document to a file in one step: the old file stays whole until the new one is
// complete. Raises common::Exception on failure.
void SaveDocumentFile(const QString& path, const TReportDocument& document, TDocumentFormat format,
    TWriteObjectMode mode = TWriteObjectMode::wobRTFNoBinary);

// The text of a QTextDocument without its hidden text, paragraphs ended by "\n".
QString VisibleText(const QTextDocument& text);

} // namespace vmr::reports
