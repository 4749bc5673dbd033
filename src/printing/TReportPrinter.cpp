/*
 * Turns a laid-out report into a PDF in a temporary folder and queues it on the current printer,
 * giving back the job ids. PrintDocument lays the document out, adds the watermark settings and
 * hands over to PrintPages, which checks the printer first and draws afterwards. SetPaperBin only
 * stores tray numbers in the print parameter, so it has to run before printing, when PrintPages
 * copies them into the request.
 */
#include "TReportPrinter.h"

#include "common/MachineInfo.h"
#include "common/TextUtils.h"
#include "print/EPrinterError.h"
#include "print/PrintJobs.h"
#include "print/Printers.h"
#include "print/TPrinterList.h"

#include <QDir>
#include <QTemporaryDir>

namespace vmr::printing {

using namespace reports;

namespace {

// Drivers add a parenthesised remark to tray names ("Tray 1 (Manual)"); it is not part of
// the name a user chooses by.
QString BinKey(const QString& name)
{
    QString key = common::TrimBoth(name);
    // The remark is cut before names are compared: "Tray 1 (Manual)" becomes "Tray 1".
    const qsizetype remark = key.indexOf(QLatin1String(" ("));
    if (remark >= 0)
        key = common::TrimBoth(key.left(remark));
    return key;
}

} // namespace

void TReportPrinter::SetPaperBin(TPrintParameter& parameter, int which, const QString& name)
{
    const QString wanted = BinKey(name);
    // The list has to outlive the search, because chosen points into it.
    const QList<print::TPaperBin> bins = print::PaperBinNames();
    if (bins.isEmpty())
        return;
    const print::TPaperBin* chosen = nullptr;
    if (wanted.isEmpty())
        chosen = &bins.first();
    // With an empty name the first tray is already chosen and the loop ends at once; otherwise the
    // first match wins, upper and lower case alike.
    for (const print::TPaperBin& bin : bins) {
        if (chosen)
            break;
        if (BinKey(bin.Name).compare(wanted, Qt::CaseInsensitive) == 0)
            chosen = &bin;
    }
    if (!chosen) {
        QString message = QStringLiteral("Invalid paper bin: ") + wanted
            + QStringLiteral("\r\rAvailable bins for this printer: \r");
        for (const print::TPaperBin& bin : bins)
            message += QStringLiteral("    ") + BinKey(bin.Name) + QLatin1Char('\r');
        throw print::EPrinterError(message, QString());
    }
    if (which == 1)
        parameter.FirstPagePaperSource = chosen->Number;
    else
        parameter.AllPagePaperSource = chosen->Number;
}

QList<int> TReportPrinter::PrintPages(
    const TPaginator& pages, const TPageRenderer& renderer, const TPrintParameter& parameter, int copies)
{
    if (copies < 0)
        return {};
    const QString printer = print::Printers().CurrentName();
    if (printer.isEmpty())
        throw print::EPrinterError(QStringLiteral("No printers defined on this computer"), QString());
    // Fail before the pages are drawn when the printer cannot take them anyway.
    print::CheckPrinterReady(printer);

    // The folder and the PDF in it are deleted when this object goes out of scope, so it must live
    // until PrintPdfFile has returned.
    QTemporaryDir folder(common::TempDirectory() + QStringLiteral("print-XXXXXX"));
    if (!folder.isValid())
        throw common::Exception(QStringLiteral("Cannot create a temporary folder in ")
            + common::TempDirectory() + QStringLiteral(": ") + folder.errorString());
    const QString pdf = QDir(folder.path()).filePath(QStringLiteral("report.pdf"));
    renderer.WritePdf(pdf,
        {QStringLiteral("Velmora ") + TReportRules::ProductWebAddress(), QStringLiteral("Velmora"),
            parameter.PrintTitle});

    print::TPrintRequest request;
    request.Printer = printer;
    request.PdfFile = pdf;
    request.PageCount = pages.PageCount();
    request.Title = parameter.PrintTitle;
    request.FirstPageBin = parameter.FirstPagePaperSource;
    request.OtherPagesBin = parameter.AllPagePaperSource;
    request.Copies = copies == 0 ? 1 : copies;
    // The scheduler has its own copy of the document once the jobs are queued.
    return print::PrintPdfFile(request);
}

QList<int> TReportPrinter::PrintDocument(
    TReportDocument& document, TReportRules& rules, int copies, int* pageCount)
{
    if (copies < 0)
        return {};
    // The paginator and the renderer built on it have to stay alive until PrintPages returns,
    // since the pages are drawn only there.
    const TPaginator pages(document, rules.LayoutOptions(document));
    if (pageCount)
        *pageCount = pages.PageCount();
    TPageRenderer renderer(pages);
    renderer.SetWatermark(rules.ShowWatermark, rules.WatermarkFile);
    return PrintPages(pages, renderer, document.PrintParameter, copies);
}

} // namespace vmr::printing
