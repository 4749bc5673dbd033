#pragma once

#include <QList>
#include <QString>

// What the main window does with one report file: load it into a report document and open
// it in the report editor. Paths are full file paths.
namespace vmr::ui {

class TVmrRTFBase;

// Raises common::EVmrError "File not found- " + path when the file is not there.
void LoadReportFile(TVmrRTFBase& document, const QString& path);
// Prints the report on the current printer: title, print mode, the tray of page 1 and of
// the other pages (by name; empty takes the first tray), copies (0 counts as 1, below 0
// nothing). Returns the CUPS job ids; pageCount, when given, gets the report's page
// count. Raises the tray, printer and CUPS errors; nothing is printed then.
QList<int> PrintReportFile(TVmrRTFBase& document, const QString& path, const QString& printTitle,
    const QString& paperSource1, const QString& paperSource2, int copies, int* pageCount = nullptr);
// Shows the report's print preview modally; the document's view mode returns afterwards.
void PreviewReportFile(TVmrRTFBase& document, const QString& path);
// Opens the report editor modally on the file and returns when it has closed. The document
// is only the editor's owner: the editor edits in its own document.
void EditReportFile(TVmrRTFBase& document, const QString& path);

} // namespace vmr::ui
