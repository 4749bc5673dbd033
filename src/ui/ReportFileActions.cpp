#include "ui/ReportFileActions.h"

#include "common/Exception.h"
#include "common/FileUtils.h"
#include "ui/TFormRTFEdit.h"
#include "ui/TVmrRTFBase.h"

#include <memory>

namespace vmr::ui {

void LoadReportFile(TVmrRTFBase& document, const QString& path)
{
    if (!common::FileFound(path))
        throw common::EVmrError(QStringLiteral("File not found- ") + path);
    document.ClearReport();
    // A whole load: page set-up and variables come with the text.
    document.LoadWithOptions(path, QString(), true);
    document.ApplyReportVariables();
}

QList<int> PrintReportFile(TVmrRTFBase& document, const QString& path, const QString& printTitle,
    const QString& paperSource1, const QString& paperSource2, int copies, int* pageCount)
{
    LoadReportFile(document, path);
    document.Report().PrintParameter.PrintTitle = printTitle;
    document.SetViewMode(6, 0);
    document.SetPaperBin(1, paperSource1);
    document.SetPaperBin(2, paperSource2);
    document.ReformatAll();
    if (copies < 0)
        return {};
    // One layout for every copy: the print layer sends each copy whole.
    const auto pages = document.LayoutPages();
    if (pageCount)
        *pageCount = pages->PageCount();
    return document.PrintPages(*pages, copies);
}

void PreviewReportFile(TVmrRTFBase& document, const QString& path)
{
    LoadReportFile(document, path);
    document.Preview();
}

void EditReportFile(TVmrRTFBase& document, const QString& path)
{
    // Owned by the document's window while it lives; gone when it closes, also after a failure.
    auto editor = std::make_unique<TFormRTFEdit>(document.window());
    editor->SetFilePath(path);
    editor->setWindowModality(Qt::ApplicationModal);
    editor->exec();
}

} // namespace vmr::ui
