/*
 * Finds out whether a report's CUPS jobs completed, failed or are still queued, and words that
 * result for the user. JobsOutcome and JobsLive look once at the job states, while FollowJobs
 * looks about five times a second until the jobs complete, one fails or stops, the time limit
 * passes or the user cancels. Nothing is remembered between calls: the job ids come from the
 * caller and each look opens its own CUPS session. An EPrinterError from that session passes
 * through to the caller.
 */
#include "print/JobFollowUp.h"

#include "common/MachineInfo.h"
#include "common/Messages.h"
#include "common/TIniFile.h"
#include "common/TUserInterface.h"
#include "print/TCupsSession.h"

#include <QElapsedTimer>
#include <QThread>

namespace vmr::print {

namespace {

constexpr int PollMs = 200;

QString Quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// The printer's own message, else what happened with CUPS's reason keywords beside it
// (a failing device often leaves no message).
QString ReasonOf(const TJobStatus& status, const QString& happened)
{
    if (!status.PrinterMessage.isEmpty())
        return status.PrinterMessage;
    return status.Reasons.isEmpty()
        ? happened
        : happened + QStringLiteral(" (CUPS: ") + status.Reasons + QLatin1Char(')');
}

// Closes the status window it opened.
class TStatus {
public:
    explicit TStatus(bool shown) : FShown(shown) { }
    ~TStatus()
    {
        // Runs on each way out of FollowJobs, also when a session raises an error, so the window
        // is not left open.
        if (FOpen)
            common::UI().CloseStatus();
    }
    TStatus(const TStatus&) = delete;
    TStatus& operator=(const TStatus&) = delete;

    void Show(const QString& text)
    {
        // FollowJobs calls this in each round; an unchanged text stops here, so the window is
        // touched only when the state changes.
        if (!FShown || text == FText)
            return;
        FText = text;
        if (FOpen) {
            common::UI().UpdateStatus(text);
        } else {
            common::UI().ShowStatus(text);
            FOpen = true;
        }
    }
    // False until a window was opened, so the modes that show no status cannot be cancelled this
    // way.
    bool Cancelled() const { return FOpen && common::UI().StatusCancelled(); }

private:
    bool FShown;
    bool FOpen = false;
    QString FText;
};

} // namespace

int ConfirmSeconds()
{
    const common::TIniFile ini(common::UserIniFileName());
    const int seconds
        = ini.ReadInteger(QStringLiteral("print"), QStringLiteral("ConfirmSeconds"), DefaultConfirmSeconds);
    // Zero or a negative setting would end the waiting almost at once, so it counts as not set.
    return seconds > 0 ? seconds : DefaultConfirmSeconds;
}

QString OutcomeText(const TFollowResult& result, const QString& title)
{
    const QString reason = result.Reason.isEmpty() ? QString() : QStringLiteral(": ") + result.Reason;
    switch (result.Outcome) {
    case TPrintOutcome::Printed:
        return QString();
    case TPrintOutcome::Failed:
        return QStringLiteral("Report %1 was not printed%2. Print it again when the printer is ready.")
            .arg(Quoted(title), reason);
    case TPrintOutcome::Pending:
        break;
    }
    // Both values go into one arg call: a "%2" inside a report title then stays as it is instead
    // of being replaced by the reason.
    return QStringLiteral(
        "Report %1 is not confirmed as printed%2. Its print jobs stay queued and print when "
        "the printer is ready; check the printer before printing the report again.")
        .arg(Quoted(title), reason);
}

bool JobsLive(const QList<int>& jobIds)
{
    TCupsSession session;
    // IPP numbers the states in order: pending 3, held 4, processing 5 and stopped 6 are live;
    // canceled 7, aborted 8 and completed 9 are final.
    for (int id : jobIds)
        if (session.JobStatus(id).State < IPP_JSTATE_CANCELED)
            return true;
    return false;
}

TPrintOutcome JobsOutcome(const QList<int>& jobIds)
{
    TCupsSession session;
    bool allCompleted = true;
    for (int id : jobIds) {
        const int state = session.JobStatus(id).State;
        // One failed job decides for the whole report, even when other jobs completed. An empty
        // list gives Printed.
        if (state == IPP_JSTATE_ABORTED || state == IPP_JSTATE_CANCELED)
            return TPrintOutcome::Failed;
        if (state != IPP_JSTATE_COMPLETED)
            allCompleted = false;
    }
    return allCompleted ? TPrintOutcome::Printed : TPrintOutcome::Pending;
}

TFollowResult FollowJobs(
    const QList<int>& jobIds, const QString& title, TStoppedJobs stopped, int confirmSeconds)
{
    TStatus status(stopped == TStoppedJobs::Ask);
    qint64 processingMs = 0;
    QElapsedTimer clock;
    clock.start();
    QString lastMessage;
    for (;;) {
        TCupsSession session;
        bool allCompleted = true;
        bool processing = false;
        for (int id : jobIds) {
            const TJobStatus job = session.JobStatus(id);
            if (!job.PrinterMessage.isEmpty())
                lastMessage = job.PrinterMessage;
            switch (job.State) {
            case IPP_JSTATE_COMPLETED:
                // Goes on to the next job and leaves allCompleted true; the other states that stay
                // in the loop clear it.
                continue;
            case IPP_JSTATE_ABORTED:
            case IPP_JSTATE_CANCELED:
                // The remaining jobs would print only part of the report, so they are cancelled
                // too. Ids that have already ended may be in the list, as CancelJob ignores the
                // answer.
                for (int other : jobIds)
                    session.CancelJob(other);
                return {TPrintOutcome::Failed,
                    ReasonOf(job,
                        job.State == IPP_JSTATE_ABORTED ? QStringLiteral("the print system aborted the job")
                                                        : QStringLiteral("the print job was cancelled"))};
            case IPP_JSTATE_STOPPED: {
                const QString reason = ReasonOf(job, QStringLiteral("the printer could not print it"));
                bool cancel = stopped == TStoppedJobs::Cancel;
                if (stopped == TStoppedJobs::Ask)
                    cancel = common::ConfirmYesNo(QStringLiteral(
                        "The printer stopped on report %1: %2.|Cancel its print jobs? The report "
                        "counts as not printed and can be printed again later. No leaves the jobs "
                        "queued: they print when the printer is started again.")
                                                      .arg(Quoted(title), reason));
                // LeaveQueued comes here without a question, since cancel is then still false.
                if (!cancel)
                    return {TPrintOutcome::Pending, reason};
                for (int other : jobIds)
                    session.CancelJob(other);
                return {TPrintOutcome::Failed, reason};
            }
            case IPP_JSTATE_PROCESSING:
                processing = true;
                allCompleted = false;
                break;
            default: // pending or held behind other jobs: waiting, without a limit
                allCompleted = false;
                break;
            }
        }
        if (allCompleted)
            return {TPrintOutcome::Printed, QString()};
        // The time since the last round counts only if this round saw a job processing. With 10 s
        // of waiting and then 5 s of printing, processingMs is about 5000, not 15000.
        const qint64 elapsed = clock.restart();
        if (processing)
            processingMs += elapsed;
        // A limit of 120 allows 120000 ms. The cast comes before the multiplication so that a
        // large setting does not overflow int.
        if (processingMs > qint64(confirmSeconds) * 1000)
            return {TPrintOutcome::Pending,
                lastMessage.isEmpty()
                    ? QStringLiteral("the printer did not finish it within %1 seconds").arg(confirmSeconds)
                    : lastMessage};
        status.Show(processing ? QStringLiteral("Printing ") + title
                               : QStringLiteral("Waiting for the printer: ") + title);
        if (status.Cancelled())
            return {TPrintOutcome::Pending, QStringLiteral("waiting was cancelled")};
        // Ten short sleeps instead of one of 200 ms keep the windows responsive while waiting.
        for (int waited = 0; waited < PollMs; waited += 20) {
            common::UI().ProcessEvents();
            QThread::msleep(20);
        }
    }
}

} // namespace vmr::print
