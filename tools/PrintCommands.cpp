/*
 * Lists printers and their trays, and prints reports from the command line. The print command
 * parses and checks its options before it opens the journal or selects a printer, then takes the
 * reports one after another: load, apply the rules, set the trays, send, show the job ids and,
 * unless told otherwise, wait for the outcome. SelectPrinter sets the current printer in the
 * shared printer list, and later steps read its name from there, so selection has to come first.
 * The journal is shared in the same way and stays alive for the whole run.
 */
#include "TToolCommand.h"
#include "common/Exception.h"
#include "common/FileUtils.h"
#include "common/TextUtils.h"
#include "data/TPrintJournal.h"
#include "print/EPrinterError.h"
#include "print/JobFollowUp.h"
#include "print/PrintJobs.h"
#include "print/Printers.h"
#include "print/TPrinterList.h"
#include "printing/PrintChecks.h"
#include "printing/TDeliveryRecord.h"
#include "printing/TReportPrinter.h"
#include "reports/render/TReportRules.h"
#include "reports/rtf/DocumentFiles.h"

#include <cstdio>
#include <memory>

using vmr::tools::TToolCommand;

namespace vmr::print {

namespace {

void Out(const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stdout);
}

const TToolCommand::TRegistrar printersCommand(QStringLiteral("printers"), QString(),
    QStringLiteral("list the installed printers; the default one is marked with *"),
    [](const QStringList& args) {
        if (!args.isEmpty())
            throw common::EVmrError(QStringLiteral("Usage: velmora printers"));
        TPrinterList& printers = Printers();
        // The list is shared, so it is refreshed before its names and default are read.
        printers.Refresh();
        // Having no printers counts as a failure, so a calling script does not take empty output
        // for success.
        if (printers.Names().isEmpty())
            throw EPrinterError(QStringLiteral("No printers defined on this computer"), QString());
        // Both prefixes are two characters wide, which keeps the names in one column.
        for (const QString& name : printers.Names())
            Out((name == printers.DefaultName() ? QStringLiteral("* ") : QStringLiteral("  ")) + name
                + QLatin1Char('\n'));
        return 0;
    });

const TToolCommand::TRegistrar traysCommand(QStringLiteral("trays"), QStringLiteral("PRINTER"),
    QStringLiteral("list the printer's trays: bin number, tab, name"), [](const QStringList& args) {
        if (args.size() != 1)
            throw common::EVmrError(QStringLiteral("Usage: velmora trays PRINTER"));
        // The tray query uses the name read back from the printer list after the selection, not
        // the argument as typed.
        SelectPrinter(args.first());
        const TPrinterTrays trays = PrinterTrays(Printers().CurrentName());
        // Goes to stderr so that stdout holds nothing but bin lines; the command still succeeds.
        if (trays.Bins.isEmpty())
            std::fputs("The printer offers no tray choices; it prints from its default tray.\n", stderr);
        for (const TPaperBin& bin : trays.Bins)
            Out(QString::number(bin.Number) + QLatin1Char('\t') + bin.Name + QLatin1Char('\n'));
        return 0;
    });

const QString printUsage = QStringLiteral("Usage: velmora print REPORT.rtf... --printer NAME [--tray1 NAME] "
                                          "[--tray2 NAME] [--copies N] [--no-wait] [--cancel-failed]");

// How the tool follows the jobs: without a window nobody is asked.
struct TWaiting {
    // False with --no-wait: PrintReport then returns once the jobs are queued.
    bool Wait = true;
    // What to do with jobs a printer stopped on; --cancel-failed changes it to Cancel. It is used
    // only while following jobs, so it has no effect together with --no-wait.
    TStoppedJobs Stopped = TStoppedJobs::LeaveQueued;
};

// Removes a flag from the arguments; true when it was there.
bool TakeFlag(QStringList& args, const QString& flag)
{
    return args.removeAll(flag) > 0;
}

// The value after option, removed with it from args; false when the option is absent.
bool TakeOption(QStringList& args, const QString& option, QString& value)
{
    const qsizetype at = args.indexOf(option);
    // The caller's variable is left untouched, so a default set beforehand stands, such as "1" for
    // the copies.
    if (at < 0)
        return false;
    // A following "--" word means the value was forgotten: "--tray1 --no-wait" is an error, not a
    // tray called "--no-wait".
    if (at + 1 >= args.size() || args.at(at + 1).startsWith(QLatin1String("--")))
        throw common::EVmrError(option + QStringLiteral(" needs a value. ") + printUsage);
    value = args.at(at + 1);
    args.remove(at, 2);
    // Without this check the second occurrence would be reported further on as an unknown option,
    // which would mislead the user.
    if (args.contains(option))
        throw common::EVmrError(option + QStringLiteral(" is given twice. ") + printUsage);
    return true;
}

void PrintReport(
    const QString& report, const QString& tray1, const QString& tray2, int copies, const TWaiting& waiting);

// The reports in the order given, each as the main window prints it; the first failure ends
// the run with its message.
int PrintReports(QStringList args)
{
    QString printer;
    QString tray1;
    QString tray2;
    QString copiesText = QStringLiteral("1");
    // The printer has to be named; there is no fallback to the default one.
    if (!TakeOption(args, QStringLiteral("--printer"), printer))
        throw common::EVmrError(printUsage);
    // Options with values are taken before the flags. Were --no-wait removed first, "--tray1
    // --no-wait a.rtf" would become "--tray1 a.rtf" and the report would be taken for a tray name.
    TakeOption(args, QStringLiteral("--tray1"), tray1);
    TakeOption(args, QStringLiteral("--tray2"), tray2);
    TakeOption(args, QStringLiteral("--copies"), copiesText);
    TWaiting waiting;
    waiting.Wait = !TakeFlag(args, QStringLiteral("--no-wait"));
    if (TakeFlag(args, QStringLiteral("--cancel-failed")))
        waiting.Stopped = TStoppedJobs::Cancel;
    bool isNumber = false;
    int copies = copiesText.toInt(&isNumber);
    if (!isNumber || copies > 99)
        throw common::EVmrError(QStringLiteral("--copies needs a whole number up to 99. ") + printUsage);
    // Zero is accepted and means one copy.
    if (copies == 0)
        copies = 1;
    if (args.isEmpty())
        throw common::EVmrError(printUsage);
    // The whole list is checked before the first report is sent, so a mistyped option cannot stop
    // a run halfway through.
    for (const QString& report : std::as_const(args))
        if (report.startsWith(QLatin1String("--")))
            throw common::EVmrError(
                QStringLiteral("Unknown option ") + report + QStringLiteral(". ") + printUsage);

    // The tool records into the user's journal as the window does; asking nobody, it
    // prints what the journal knows was printed already.
    const std::unique_ptr<data::TPrintJournal> journal = data::TPrintJournal::OpenForUser();
    // The local unique_ptr stays the owner and outlives the PrintReport calls below, whose
    // delivery records are given no journal of their own.
    data::SetPrintJournal(journal.get());
    printing::FollowUpJournal();
    try {
        SelectPrinter(printer);
        // Only a warning: printing goes ahead.
        if (const QString shortage = MediaShortage(Printers().CurrentName()); !shortage.isEmpty())
            std::fprintf(
                stderr, "The printer reports %s: a tray may be out of paper.\n", qPrintable(shortage));
        // When waiting, a report is followed to its outcome before the next one is sent. If the
        // second of three fails, the first stays printed and the third is never sent.
        for (const QString& report : std::as_const(args))
            PrintReport(report, tray1, tray2, copies, waiting);
    } catch (const common::Exception& e) {
        // The tray list is laid out with bare carriage returns, which a terminal overwrites.
        QString message = e.Message();
        message.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        while (message.endsWith(QLatin1Char('\n')))
            message.chop(1);
        // Only the message text is carried over; the type of the caught exception and any further
        // data in it are dropped.
        throw common::EVmrError(message);
    }
    return 0;
}

// One report as the main window prints it.
void PrintReport(
    const QString& report, const QString& tray1, const QString& tray2, int copies, const TWaiting& waiting)
{
    if (!common::FileFound(report))
        throw common::EVmrError(QStringLiteral("File not found- ") + report);
    reports::TReportDocument document;
    reports::LoadDocumentFile(report, document, QStringLiteral("RTF"), true);
    reports::TReportRules rules;
    // Works on the loaded document, so it follows the loading and precedes the printing. The same
    // rules object is passed to PrintDocument.
    rules.ApplyReportVariables(document);
    document.PrintParameter.PrintTitle = common::FileNameOnly(report);
    // PrintDocument has no tray parameter: the trays reach it through the document's
    // PrintParameter, so both have to be set before sending. Number 1 is for the first page, 2 for
    // the others.
    printing::TReportPrinter::SetPaperBin(document.PrintParameter, 1, tray1);
    printing::TReportPrinter::SetPaperBin(document.PrintParameter, 2, tray2);
    printing::TDeliveryRecord record(report, Printers().CurrentName(), tray1, tray2, copies);
    // Send gets the printing as a callback, which returns the job ids and reports the page count
    // through its reference parameter.
    const QList<int> jobs = record.Send(
        [&](int& pages) { return printing::TReportPrinter::PrintDocument(document, rules, copies, &pages); });
    QStringList ids;
    for (int id : jobs)
        ids.append(QString::number(id));
    // One line per report, for example "a.rtf", a tab and "41 42" when two jobs were made.
    Out(report + QStringLiteral("\t") + ids.join(QLatin1Char(' ')) + QLatin1Char('\n'));
    // Stdout is normally buffered when piped, and the wait below can be long; flushing lets a
    // reader have the ids at once.
    std::fflush(stdout);
    if (!waiting.Wait)
        return;
    const TFollowResult result
        = FollowJobs(jobs, document.PrintParameter.PrintTitle, waiting.Stopped, ConfirmSeconds());
    // Recorded before the outcome is judged, since the throw below would otherwise skip it for a
    // failed job.
    record.Finished(result);
    // Any outcome other than Printed is an error, which also ends the run for the reports after
    // this one.
    if (result.Outcome != TPrintOutcome::Printed)
        throw common::EVmrError(OutcomeText(result, document.PrintParameter.PrintTitle));
}

const TToolCommand::TRegistrar printCommand(QStringLiteral("print"),
    QStringLiteral("REPORT.rtf... --printer NAME [--tray1 NAME] [--tray2 NAME] [--copies N] [--no-wait] "
                   "[--cancel-failed]"),
    QStringLiteral("print reports as the main window does: page 1 from tray1, the other pages from "
                   "tray2 (empty: the first tray); prints each report's CUPS job ids and waits until "
                   "CUPS says they printed (--no-wait: until they are queued; --cancel-failed: cancel "
                   "the jobs a printer stopped on)"),
    PrintReports);

} // namespace

} // namespace vmr::print
