#pragma once

#include <QList>
#include <QString>

// Print jobs of finished PDF documents through CUPS.
namespace vmr::print {

struct TPrintRequest {
    QString Printer; // a CUPS printer name, as Printers() lists it
    QString PdfFile;
    int PageCount = 1;
    QString Title; // the job name
    int FirstPageBin = 0; // a TPaperBin::Number of the printer; 0 leaves the tray to the printer
    int OtherPagesBin = 0; // the tray of pages 2 and on
    int Copies = 1; // below 1 nothing is printed
};

// Raises EPrinterError, with CUPS's reason, when the printer does not exist any more, is
// stopped or does not accept jobs, or when the print system does not answer.
void CheckPrinterReady(const QString& printer);

// "media-empty" or "media-needed" when the printer's state reasons carry one (with or
// without a -report, -warning or -error ending), else empty. CUPS says it of the whole
// printer, not of a tray. Raises EPrinterError when CUPS does not answer.
QString MediaShortage(const QString& printer);

// Sends the document to the printer and returns the CUPS job ids in printing order.
// Page 1 comes from the first-page tray and the other pages from the other-pages tray:
// one job when both trays are the same (or the document has one page, or the printer
// has no trays), else two jobs per copy (pages 1 and 2-n) so that every copy comes out
// in order. The jobs are queued held and released together, so a failure leaves nothing
// printed. Raises EPrinterError; a tray number the printer does not offer lists the
// printer's trays.
QList<int> PrintPdfFile(const TPrintRequest& request);

} // namespace vmr::print
