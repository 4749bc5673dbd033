/*
 * Finds reports that were extracted but not yet printed, sums up the paper they need and prints
 * them one after another. Find works from the journal's rows and gives each report a profile and a
 * page count; SummaryText and Run take that list. Run sends one report, follows its jobs to their
 * end and only then goes on to the next. A stopped printer pauses the run instead of failing it,
 * and the hooks carry pauses, progress and the wish to stop between Run and its caller.
 */
#include "printing/TPrintNew.h"

#include "common/Exception.h"
#include "common/MachineInfo.h"
#include "common/TIniFile.h"
#include "common/TJournalSink.h"
#include "data/TPrintJournal.h"
#include "print/JobFollowUp.h"
#include "print/Printers.h"
#include "print/TCupsSession.h"
#include "print/TPrinterList.h"
#include "printing/TDeliveryRecord.h"
#include "printing/TReportPrinter.h"
#include "reports/layout/TPaginator.h"
#include "reports/render/TReportRules.h"
#include "reports/rtf/DocumentFiles.h"

#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QSet>
#include <QThread>
#include <utility>

namespace vmr::printing {

namespace {

const QString Section = QStringLiteral("printnew");
const QString SinceKey = QStringLiteral("Since");
constexpr int PollMs = 500;

// Find counts pages and Run prints from a document loaded here, so both see the same variables
// applied. The title is the bare file name, which Run also puts into its error text.
void LoadReport(const QString& path, reports::TReportDocument& document, reports::TReportRules& rules)
{
    reports::LoadDocumentFile(path, document, QStringLiteral("RTF"), true);
    rules.ApplyReportVariables(document);
    document.PrintParameter.PrintTitle = QFileInfo(path).fileName();
}

// The hash decides, not the name: a report written again with other content under the same name is
// still new. The printer is not compared, so a print to a different one counts as well.
bool PrintedBefore(data::TPrintJournal& journal, const QString& name, const QByteArray& hash)
{
    data::TJournalFilter filter;
    filter.Name = name;
    filter.State = data::DeliveryStateName(data::TDeliveryState::Printed);
    for (const data::TJournalRow& row : journal.Rows(filter))
        if (row.Kind == QLatin1String("print") && row.Hash.toLatin1() == hash)
            return true;
    return false;
}

// True only when each job is completed: one completed and one cancelled job give false. An empty
// list gives false too, as it proves no print.
bool JobsCompleted(const QList<int>& jobs)
{
    print::TCupsSession session;
    for (int id : jobs)
        if (session.JobStatus(id).State != IPP_JSTATE_COMPLETED)
            return false;
    return !jobs.isEmpty();
}

QString PrinterReason(const print::TPrinterStatus& status)
{
    if (!status.Message.isEmpty())
        return status.Message;
    return status.Reasons.isEmpty() ? QStringLiteral("the printer is stopped") : status.Reasons;
}

void Record(const QString& printer, const QString& text)
{
    common::TJournalEvent event;
    event.Kind = common::TJournalKind::Failed;
    event.Name = printer;
    event.Message = text;
    common::RecordJournalEvent(event);
}

// Tells a pause once and its end once; the journal gets both.
class TPause {
public:
    // Keeps a reference to the hooks, so they must outlive this object.
    TPause(QString printer, const TPrintNewHooks& hooks) : FPrinter(std::move(printer)), FHooks(hooks) { }

    void Set(bool stopped, const QString& reason)
    {
        // The pollers call this on every pass, and only a change gets through: false, true, true,
        // false tells one pause and one end. The first false is silent because FPaused starts as
        // false.
        if (stopped == FPaused)
            return;
        FPaused = stopped;
        const QString text = stopped
            ? QStringLiteral(
                "Printing paused: the printer %1 stopped (%2). It goes on when the printer is ready.")
                  .arg(FPrinter, reason)
            : QStringLiteral("Printing goes on: the printer %1 is ready again.").arg(FPrinter);
        Record(FPrinter, text);
        if (stopped && FHooks.Paused)
            FHooks.Paused(text);
        if (!stopped && FHooks.Resumed)
            FHooks.Resumed(text);
    }
    bool Paused() const { return FPaused; }

private:
    QString FPrinter;
    const TPrintNewHooks& FHooks;
    bool FPaused = false;
};

bool Stopping(const TPrintNewHooks& hooks)
{
    return hooks.Stop && hooks.Stop();
}

void Wait(const TPrintNewHooks& hooks)
{
    // A Wait hook should let the given time pass, since Follow adds PollMs per pass without
    // reading a clock.
    if (hooks.Wait)
        hooks.Wait(PollMs);
    else
        QThread::msleep(PollMs);
}

// Until the printer takes jobs; false when the run is to stop.
bool WaitUntilReady(const QString& printer, TPause& pause, const TPrintNewHooks& hooks)
{
    for (;;) {
        // The session is a temporary that closes at the end of this statement, so no connection
        // stays open during the wait.
        const print::TPrinterStatus status = print::TCupsSession().PrinterStatus(printer);
        if (!status.Exists)
            throw common::EVmrError(QStringLiteral("The printer %1 is not installed.").arg(printer));
        // Comes before the return, so that a printer that is ready again also ends the pause.
        pause.Set(status.Stopped, PrinterReason(status));
        if (!status.Stopped)
            return true;
        if (Stopping(hooks))
            return false;
        Wait(hooks);
    }
}

// Follows the jobs to their end; a stop of the printer pauses, without a time limit.
print::TFollowResult Follow(
    const QList<int>& jobs, const QString& printer, TPause& pause, const TPrintNewHooks& hooks)
{
    // Polls counted while a job is being processed and nothing is stopped, in milliseconds. Time
    // spent pending or paused does not count towards the limit.
    qint64 processingMs = 0;
    for (;;) {
        print::TCupsSession session;
        const print::TPrinterStatus printerStatus = session.PrinterStatus(printer);
        // Stays true while no unfinished job is met, so an empty list counts as done.
        bool done = true;
        bool stopped = printerStatus.Stopped;
        bool processing = false;
        QString reason = PrinterReason(printerStatus);
        for (int id : jobs) {
            const print::TJobStatus job = session.JobStatus(id);
            // One aborted or cancelled job fails the whole report at once, without waiting for the
            // others.
            if (job.State == IPP_JSTATE_ABORTED || job.State == IPP_JSTATE_CANCELED)
                return {print::TPrintOutcome::Failed,
                    job.PrinterMessage.isEmpty() ? QStringLiteral("the job was cancelled")
                                                 : job.PrinterMessage};
            if (job.State == IPP_JSTATE_COMPLETED)
                continue;
            done = false;
            // A stopped job pauses the run even when the queue itself is not stopped, and its own
            // message replaces the printer's reason.
            if (job.State == IPP_JSTATE_STOPPED) {
                stopped = true;
                if (!job.PrinterMessage.isEmpty())
                    reason = job.PrinterMessage;
            }
            processing = processing || job.State == IPP_JSTATE_PROCESSING;
        }
        if (done) {
            // The printer may have recovered and finished between two polls, so the pause is ended
            // here before the result goes back.
            pause.Set(false, QString());
            return {print::TPrintOutcome::Printed, QString()};
        }
        pause.Set(stopped, reason);
        // Asked after the check for done, so jobs that are already complete still count as
        // printed. The jobs are not cancelled here.
        if (Stopping(hooks))
            return {print::TPrintOutcome::Pending, QStringLiteral("the run was stopped")};
        // The addition runs only when both conditions before it hold. With a limit of 60 seconds,
        // 120 counted polls make exactly 60000 ms and pass; the 121st makes 60500 and ends the
        // following as Pending.
        if (processing && !stopped && (processingMs += PollMs) > qint64(print::ConfirmSeconds()) * 1000)
            return {print::TPrintOutcome::Pending, printerStatus.Message};
        Wait(hooks);
    }
}

} // namespace

QDateTime TPrintNew::SwitchedOnSince(const QString& iniFile)
{
    common::TIniFile ini(iniFile);
    QDateTime since = QDateTime::fromString(ini.ReadString(Section, SinceKey, QString()), Qt::ISODateWithMs);
    // The first call stores the present moment and later calls return it, so reports extracted
    // before then are not offered. A missing or unreadable value is replaced by the present
    // moment.
    if (since.isValid())
        return since;
    since = QDateTime::currentDateTimeUtc();
    ini.WriteString(Section, SinceKey, since.toString(Qt::ISODateWithMs));
    ini.UpdateFile();
    return since;
}

TPrintNew::TPrintNew(QString reportsFolder, QString fallbackProfile)
    : FReportsFolder(QDir::cleanPath(reportsFolder)), FFallbackProfile(std::move(fallbackProfile))
{
}

TNewReports TPrintNew::Find() const
{
    data::TPrintJournal* journal = data::PrintJournal();
    if (!journal || !journal->Available())
        throw common::EVmrError(QStringLiteral("Print new needs the print journal, which is unavailable: %1")
                                    .arg(journal ? journal->FaultText() : QStringLiteral("none is open")));
    const QString iniFile = common::UserIniFileName();
    const print::TPrintProfiles profiles(iniFile);
    std::optional<print::TPrintProfile> fallback;
    if (!FFallbackProfile.isEmpty()) {
        // A named fallback is looked up before any report is examined, so a wrong name raises at
        // once.
        fallback = profiles.Find(FFallbackProfile);
        if (!fallback)
            throw common::EVmrError(
                QStringLiteral("There is no print profile \"%1\".").arg(FFallbackProfile));
    }
    data::TJournalFilter filter;
    filter.From = SwitchedOnSince(iniFile);
    QList<data::TJournalRow> rows = journal->Rows(filter);
    // Turns the journal's order round; the list of reports, and so the order of printing, follows
    // the turned order.
    std::reverse(rows.begin(), rows.end());
    TNewReports found;
    QSet<QString> seen;
    for (const data::TJournalRow& row : std::as_const(rows)) {
        if (row.Kind != QLatin1String("extracted") || seen.contains(row.Path))
            continue;
        // Marked before the other checks, so a report extracted several times is examined once.
        seen.insert(row.Path);
        const QFileInfo file(row.Path);
        // Only files directly in the reports folder count; those in subfolders and those since
        // moved away are passed over.
        if (QDir::cleanPath(file.absolutePath()) != FReportsFolder || !file.isFile())
            continue;
        // Taken from the file as it is now, not from the journal row, so a changed report is
        // judged by its present content.
        const QByteArray hash = common::FileSha256(row.Path);
        if (hash.isEmpty() || PrintedBefore(*journal, file.fileName(), hash))
            continue;
        std::optional<print::TPrintProfile> profile;
        for (const print::TPrintProfile& candidate : profiles.All())
            if (print::TPrintProfiles::Matches(candidate.Pattern, file.fileName())) {
                profile = candidate;
                break;
            }
        // Patterns come first, then the fallback given to the constructor. The default profile is
        // consulted only when no fallback was given.
        if (!profile)
            profile = fallback ? fallback : profiles.Find(profiles.DefaultName());
        if (!profile) {
            found.Notes.append(
                QStringLiteral("Report %1 is left out: no print profile matches it and there is no "
                               "default profile.")
                    .arg(file.fileName()));
            continue;
        }
        // A report whose jobs are still at a printer waits for them; jobs left queued by an
        // earlier run that CUPS has completed since count as printed.
        bool completedSince = false;
        // PreviousPrint gets only the yes or no, so the finding that jobs completed leaves through
        // the captured flag. It is joined with "or", so that a later call cannot clear it.
        const auto jobsLive = [&completedSince](const QList<int>& jobs) {
            if (print::JobsLive(jobs))
                return true;
            completedSince = completedSince || JobsCompleted(jobs);
            return false;
        };
        if (journal->PreviousPrint(hash, profile->Printer, jobsLive).Kind
            == data::TPreviousPrint::TKind::Live) {
            found.Notes.append(QStringLiteral("Report %1 still has print jobs queued.").arg(file.fileName()));
            continue;
        }
        if (completedSince)
            continue;
        reports::TReportDocument document;
        reports::TReportRules rules;
        int pages = 0;
        try {
            LoadReport(row.Path, document, rules);
            // The layout is worked out here just for the page count, on which SummaryText bases
            // its sheets. A report that cannot be read becomes a note and the search goes on.
            pages = reports::TPaginator(document, rules.LayoutOptions(document)).PageCount();
        } catch (const common::Exception& e) {
            found.Notes.append(
                QStringLiteral("Report %1 cannot be read: %2").arg(file.fileName(), e.Message()));
            continue;
        }
        found.Reports.append({row.Path, hash, *profile, pages});
    }
    return found;
}

QString TPrintNew::SummaryText(const QList<TNewReport>& reports)
{
    // Printer, then tray: sheets and reports.
    QMap<QString, QMap<QString, QPair<int, int>>> trays;
    int sheets = 0;
    for (const TNewReport& report : reports) {
        const print::TPrintProfile& profile = report.Profile;
        const auto tray
            = [](const QString& name) { return name.isEmpty() ? QStringLiteral("first tray") : name; };
        auto& first = trays[profile.Printer][tray(profile.PaperSource1)];
        // Page 1 is charged to the first tray and the rest to the second, one sheet per page: 2
        // copies of 3 pages give 2 sheets from the first, 4 from the second and 6 in all.
        first.first += profile.Copies;
        first.second += 1;
        if (report.Pages > 1) {
            auto& other = trays[profile.Printer][tray(profile.PaperSource2)];
            other.first += (report.Pages - 1) * profile.Copies;
            // With both sources on one tray the report was already counted there; counting again
            // would show one report as two.
            if (profile.PaperSource2 != profile.PaperSource1)
                other.second += 1;
        }
        sheets += report.Pages * profile.Copies;
    }
    QString text = QStringLiteral("%1 new report(s), %2 sheet(s).").arg(reports.size()).arg(sheets);
    // QMap iterates in key order, so the lines come sorted by printer and then by tray.
    for (auto printer = trays.cbegin(); printer != trays.cend(); ++printer)
        for (auto tray = printer->cbegin(); tray != printer->cend(); ++tray)
            text += QStringLiteral("\n%1, %2: %3 sheet(s) for %4 report(s)")
                        .arg(printer.key(), tray.key())
                        .arg(tray->first)
                        .arg(tray->second);
    return text;
}

int TPrintNew::Run(const QList<TNewReport>& reports, const TPrintNewHooks& hooks) const
{
    int printed = 0;
    for (const TNewReport& report : reports) {
        if (Stopping(hooks))
            break;
        const print::TPrintProfile& profile = report.Profile;
        TPause pause(profile.Printer, hooks);
        // A stop during the wait ends the run without an error, before this report is sent.
        if (!WaitUntilReady(profile.Printer, pause, hooks))
            break;
        // Must come before the record and the print: the record takes the current printer's name,
        // and PrintDocument is given no printer.
        print::SelectPrinter(profile.Printer);
        reports::TReportDocument document;
        reports::TReportRules rules;
        LoadReport(report.Path, document, rules);
        // The trays go into the document's print parameters, so they are set after loading and
        // before printing.
        TReportPrinter::SetPaperBin(document.PrintParameter, 1, profile.PaperSource1);
        TReportPrinter::SetPaperBin(document.PrintParameter, 2, profile.PaperSource2);
        TDeliveryRecord record(report.Path, print::Printers().CurrentName(), profile.PaperSource1,
            profile.PaperSource2, profile.Copies);
        const QList<int> jobs = record.Send([&](int& pages) {
            return TReportPrinter::PrintDocument(document, rules, profile.Copies, &pages);
        });
        const print::TFollowResult result = Follow(jobs, profile.Printer, pause, hooks);
        // Recorded before the outcome is judged, so that a failed or pending delivery also reaches
        // the journal.
        record.Finished(result);
        if (result.Outcome != print::TPrintOutcome::Printed) {
            // When a stop is wanted the run ends quietly with the count so far; otherwise anything
            // but Printed raises, and the remaining reports are not sent.
            if (Stopping(hooks))
                break;
            throw common::EVmrError(print::OutcomeText(result, document.PrintParameter.PrintTitle));
        }
        ++printed;
        if (hooks.Printed)
            hooks.Printed(report.Path);
    }
    return printed;
}

} // namespace vmr::printing
