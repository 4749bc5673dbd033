#pragma once

#include <QList>
#include <QString>

// Whether a report's print jobs really printed. CUPS accepts a job long before the printer
// has it; only "completed" counts (on a queue that can report a failure, i.e. with a PPD or
// a driver: a raw queue calls a failing device completed).
namespace vmr::print {

enum class TPrintOutcome {
    Printed, // every job completed
    Failed, // a job was aborted or canceled (also when the user cancelled a stopped job)
    Pending, // jobs left queued: stopped and kept, waiting cancelled, or not done in time
};

// What to do when the printer stops on one of the jobs.
enum class TStoppedJobs {
    Ask, // the user chooses through the user-interface hook
    LeaveQueued, // pending: they print when the printer is started again
    Cancel, // failed: the report can be printed again later
};

struct TFollowResult {
    TPrintOutcome Outcome = TPrintOutcome::Pending;
    QString Reason; // the printer's message, for Failed and Pending
};

// Seconds a job may stay "processing" before its report counts as pending: ConfirmSeconds
// in [print] of the user's settings file velmora4.ini, default 120.
inline constexpr int DefaultConfirmSeconds = 120;
int ConfirmSeconds();

// Follows the jobs until they end or a rule above decides. A job still pending behind
// others is waited for without a limit; the bound counts only while a job is processing.
// While it waits it shows the status and pumps events; Cancel in the status window stops
// the waiting and leaves the jobs queued. title names the report in texts.
TFollowResult FollowJobs(
    const QList<int>& jobIds, const QString& title, TStoppedJobs stopped, int confirmSeconds);

// What the user is told of a report that did not count as printed (empty for Printed).
QString OutcomeText(const TFollowResult& result, const QString& title);

// What the jobs came to so far, without waiting: Printed when all completed, Failed when one
// was aborted or cancelled, else Pending. Raises EPrinterError when CUPS cannot be asked.
TPrintOutcome JobsOutcome(const QList<int>& jobIds);

// True while any of the jobs is not finished (pending, held, processing or stopped).
bool JobsLive(const QList<int>& jobIds);

} // namespace vmr::print
