#include "print/PrintJobs.h"

#include "print/EPrinterError.h"
#include "print/Printers.h"
#include "print/TCupsSession.h"

#include <utility>
#include <vector>

namespace vmr::print {

namespace {

using TOptions = std::vector<std::pair<QString, QString>>;

QString Quoted(const QString& printer)
{
    return QLatin1Char('"') + printer + QLatin1Char('"');
}

void CheckReady(TCupsSession& session, const QString& printer)
{
    const TPrinterStatus status = session.PrinterStatus(printer);
    if (!status.Exists)
        throw EPrinterError(QStringLiteral("Printer ") + Quoted(printer)
                + QStringLiteral(" does not exist any more. Choose another printer."),
            status.CupsReason);
    QString why = status.Message;
    if (why.isEmpty())
        why = status.Reasons;
    if (status.Stopped)
        throw EPrinterError(QStringLiteral("Printer ") + Quoted(printer) + QStringLiteral(" is stopped")
                + (why.isEmpty() ? QString() : QStringLiteral(": ") + why)
                + QStringLiteral(". Start it again or choose another printer."),
            status.Reasons);
    if (!status.Accepting)
        throw EPrinterError(QStringLiteral("Printer ") + Quoted(printer)
                + QStringLiteral(" does not accept jobs")
                + (why.isEmpty() ? QString() : QStringLiteral(": ") + why)
                + QStringLiteral(". Let it accept jobs again or choose another printer."),
            status.Reasons);
}

// The job option that asks for a tray; none for bin 0 or a printer without trays.
TOptions TrayOption(const TPrinterTrays& trays, int bin, const QString& printer)
{
    if (bin == 0 || trays.Source == TTraySource::None)
        return {};
    const TPaperBin* found = trays.Find(bin);
    if (!found) {
        QString message = QStringLiteral("Invalid paper bin: ") + QString::number(bin)
            + QStringLiteral(" for printer ") + Quoted(printer)
            + QStringLiteral("\r\rAvailable bins for this printer: \r");
        for (const TPaperBin& each : trays.Bins)
            message += QStringLiteral("    ") + each.Name + QLatin1Char('\r');
        throw EPrinterError(message, QString());
    }
    if (trays.Source == TTraySource::Ppd)
        return {{QStringLiteral("InputSlot"), found->Choice}};
    // CUPS ignores a bare media-source; inside media-col it is honoured.
    return {
        {QStringLiteral("media-col"), QStringLiteral("{media-source=") + found->Choice + QLatin1Char('}')}};
}

} // namespace

void CheckPrinterReady(const QString& printer)
{
    TCupsSession session;
    CheckReady(session, printer);
}

QString MediaShortage(const QString& printer)
{
    TCupsSession session;
    const TPrinterStatus status = session.PrinterStatus(printer);
    for (QString reason : status.Reasons.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        reason = reason.trimmed();
        for (const QString& keyword : {QStringLiteral("media-empty"), QStringLiteral("media-needed")})
            if (reason == keyword || reason.startsWith(keyword + QLatin1Char('-')))
                return keyword;
    }
    return {};
}

QList<int> PrintPdfFile(const TPrintRequest& request)
{
    if (request.Copies < 1)
        return {};
    if (request.PageCount < 1)
        throw EPrinterError(
            QStringLiteral("The print file ") + request.PdfFile + QStringLiteral(" has no pages."),
            QString());

    TCupsSession session;
    CheckReady(session, request.Printer);
    const TPrinterTrays trays = PrinterTrays(request.Printer);
    const TOptions firstTray = TrayOption(trays, request.FirstPageBin, request.Printer);
    const TOptions otherTray = TrayOption(trays, request.OtherPagesBin, request.Printer);

    std::vector<TOptions> jobs;
    if (firstTray == otherTray || request.PageCount == 1) {
        TOptions options = firstTray;
        if (request.Copies > 1) {
            options.emplace_back(QStringLiteral("copies"), QString::number(request.Copies));
            options.emplace_back(QStringLiteral("multiple-document-handling"),
                QStringLiteral("separate-documents-collated-copies"));
        }
        jobs.push_back(options);
    } else {
        TOptions first = firstTray;
        first.emplace_back(QStringLiteral("page-ranges"), QStringLiteral("1"));
        TOptions rest = otherTray;
        rest.emplace_back(
            QStringLiteral("page-ranges"), QStringLiteral("2-") + QString::number(request.PageCount));
        for (int copy = 0; copy < request.Copies; ++copy) {
            jobs.push_back(first);
            jobs.push_back(rest);
        }
    }

    QList<int> ids;
    try {
        for (const TOptions& options : jobs)
            ids.append(session.SubmitHeldPdfJob(request.Printer, request.Title, request.PdfFile, options));
        for (int id : std::as_const(ids))
            session.ReleaseJob(id);
    } catch (const EPrinterError&) {
        for (int id : std::as_const(ids))
            session.CancelJob(request.Printer, id);
        throw;
    }
    return ids;
}

} // namespace vmr::print
