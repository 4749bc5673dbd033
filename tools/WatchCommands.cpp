/*
 * Registers watch, which processes attachments as they arrive and can print the resulting reports,
 * and print-new, which does one print run and ends. Both take their folders from one root, open
 * the print journal and share PrintNew. A stop signal sets gStopWatch, which the work polls, and
 * writes to a pipe that makes the event loop quit. Signals must be caught only after the pipe
 * exists, and a QCoreApplication must already be there.
 */
#include "TToolCommand.h"
#include "common/BackupFolder.h"
#include "common/DesktopNotifications.h"
#include "common/Exception.h"
#include "common/MachineInfo.h"
#include "data/TPrintJournal.h"
#include "intake/IntakeSettings.h"
#include "intake/TInboxWatch.h"
#include "printing/PrintChecks.h"
#include "printing/TPrintNew.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <unistd.h>

using vmr::tools::TToolCommand;

namespace vmr::printing {

namespace {

// Atomic because the signal handler writes it while ordinary code reads it.
std::atomic<bool> gStopWatch{false};
int gStopPipe[2] = {-1, -1};

// Runs inside a signal handler, where only a few calls are allowed: it stores a flag and writes
// one byte, without logging, allocating or calling Qt.
void StopWatch(int)
{
    gStopWatch = true;
    const char byte = 0;
    [[maybe_unused]] const ssize_t written = ::write(gStopPipe[1], &byte, 1);
}

void Log(FILE* stream, const QString& text)
{
    std::fprintf(stream, "%s %s\n",
        QDateTime::currentDateTime().toString(Qt::ISODate).toLocal8Bit().constData(),
        text.toLocal8Bit().constData());
    // Output to a file or pipe is buffered, so without the flush the log of a long watch would
    // appear late.
    std::fflush(stream);
}

// SIGTERM and SIGINT end the command between two attachments or reports, never inside one.
void CatchStopSignals()
{
    // Non-blocking, so that a full pipe makes the handler's write fail instead of hanging; the
    // bytes already in it are enough to wake the loop.
    if (::pipe2(gStopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        throw common::EVmrError(QStringLiteral("The command cannot take signals."));
    auto* stopped = new QSocketNotifier(gStopPipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(
        stopped, &QSocketNotifier::activated, QCoreApplication::instance(), &QCoreApplication::quit);
    // The struct keyword is needed because a function has the same name. The empty braces zero the
    // flags, so a blocking call interrupted by the signal may return early.
    struct sigaction action { };
    action.sa_handler = StopWatch;
    sigemptyset(&action.sa_mask);
    ::sigaction(SIGTERM, &action, nullptr);
    ::sigaction(SIGINT, &action, nullptr);
}

struct TRootFolders {
    QString Inbox;
    intake::TProcessFolders Process;
    QString Backup;
};

// With the root /data the inbox is /data/email/inbox, and temp, reports and backup lie beside it.
// The braces fill the members by position, so their order must follow the declarations.
TRootFolders Folders(const QString& root)
{
    const QDir email(QDir(root).filePath(QStringLiteral("email")));
    return {email.filePath(QStringLiteral("inbox")),
        {email.filePath(QStringLiteral("temp")), email.filePath(QStringLiteral("reports"))},
        email.filePath(QStringLiteral("backup"))};
}

// Takes its options out of args, so that a caller can refuse whatever is left over. The root is
// required, the key file optional.
QString TakeRoot(QStringList& args, const QString& usage)
{
    const QString root = TToolCommand::TakeOption(args, QStringLiteral("--path"));
    const QString keyFile = TToolCommand::TakeOption(args, QStringLiteral("--key-file"));
    if (!keyFile.isEmpty())
        intake::SetAttachmentKeyFile(keyFile);
    if (root.isEmpty())
        throw common::EVmrError(QStringLiteral("Usage: velmora ") + usage);
    return root;
}

// One run of "Print new", logged; a printed report whose profile says so moves to the backup
// folder. False when a report did not print or did not move.
bool PrintNew(const TRootFolders& folders, const QString& profile)
{
    const TPrintNew run(folders.Process.Reports, profile);
    const TNewReports found = run.Find();
    for (const QString& note : found.Notes)
        Log(stdout, note);
    if (found.Reports.isEmpty())
        return true;
    // Line breaks become semicolons, so that the summary stays one log entry with one time stamp.
    Log(stdout, TPrintNew::SummaryText(found.Reports).replace(QLatin1Char('\n'), QStringLiteral("; ")));
    TPrintNewHooks hooks;
    hooks.Paused = [](const QString& text) {
        Log(stderr, text);
        common::NotifyDesktop(QStringLiteral("Printing paused"), text);
    };
    hooks.Resumed = [](const QString& text) { Log(stdout, text); };
    bool moved = true;
    // Captures found and moved by reference; both outlive the call of Run below, which uses the
    // hooks.
    hooks.Printed = [&](const QString& path) {
        Log(stdout, QStringLiteral("Printed %1").arg(path));
        for (const TNewReport& report : found.Reports)
            if (report.Path == path && report.Profile.MoveToBackup) {
                // A failed move is caught inside the hook, so it does not break off the run and
                // the remaining reports can still print. It only turns the result to false.
                try {
                    Log(stdout,
                        QStringLiteral("Moved %1 to %2")
                            .arg(path, common::MoveToBackupFolder(path, folders.Backup)));
                } catch (const common::Exception& e) {
                    Log(stderr, e.Message());
                    common::NotifyDesktop(QStringLiteral("Report not moved to backup"), e.Message());
                    moved = false;
                }
            }
    };
    hooks.Stop = [] { return gStopWatch.load(); };
    // An exception from the run itself ends it, and the reports after that point wait for a later
    // run.
    try {
        run.Run(found.Reports, hooks);
    } catch (const common::Exception& e) {
        Log(stderr, e.Message());
        common::NotifyDesktop(QStringLiteral("Report not printed"), e.Message());
        return false;
    }
    return moved;
}

// The journal records what the watch unpacks and prints, as the window's does.
std::unique_ptr<data::TPrintJournal> OpenJournal()
{
    // The journal is registered as a plain pointer while the caller owns it, so the caller must
    // keep the result for as long as it processes or prints.
    std::unique_ptr<data::TPrintJournal> journal = data::TPrintJournal::OpenForUser();
    data::SetPrintJournal(journal.get());
    FollowUpJournal();
    return journal;
}

const QString watchUsage = QStringLiteral("watch --path ROOT [--print PROFILE] [--key-file FILE]");

int Watch(const QStringList& args)
{
    QStringList rest = args;
    const QString root = TakeRoot(rest, watchUsage);
    // Asked before TakeOption removes the option, because --print with an empty profile is valid
    // and TakeOption returns the same empty text when the option is absent.
    const bool print = rest.contains(QStringLiteral("--print"));
    const QString profile = TToolCommand::TakeOption(rest, QStringLiteral("--print"));
    if (!rest.isEmpty())
        throw common::EVmrError(QStringLiteral("Usage: velmora ") + watchUsage);
    const TRootFolders folders = Folders(root);
    intake::TInboxWatch watch(folders.Inbox, folders.Process);
    const std::unique_ptr<data::TPrintJournal> journal = OpenJournal();
    if (print)
        TPrintNew::SwitchedOnSince(common::UserIniFileName());
    CatchStopSignals();
    watch.SetStopCheck([] { return gStopWatch.load(); });
    // Printing follows the look that unpacked something, and the start (a run ended mid-way).
    QTimer printSoon;
    // Starting a single-shot timer that is still waiting just restarts it, so several attachments
    // processed before control returns to the event loop lead to one print run.
    printSoon.setSingleShot(true);
    QObject::connect(&printSoon, &QTimer::timeout, &watch, [&] {
        // An exception must not escape into Qt's event loop. It is logged here and the watch goes
        // on; PrintNew's result is not needed, as it has logged its own failures.
        try {
            PrintNew(folders, profile);
        } catch (const common::Exception& e) {
            Log(stderr, e.Message());
        }
    });
    // Connected before Start, so that no result is missed. The lambdas capture locals by
    // reference, which works because the event loop runs inside this function.
    QObject::connect(&watch, &intake::TInboxWatch::Processed, &watch,
        [&](const QString& attachment, const intake::TProcessResult& result) {
            Log(stdout, intake::TInboxWatch::ProcessedText(attachment, result));
            if (print)
                printSoon.start(0);
        });
    QObject::connect(
        &watch, &intake::TInboxWatch::Failed, &watch, [](const QString& attachment, const QString& message) {
            const QString text = intake::TInboxWatch::FailedText(attachment, message);
            Log(stderr, text);
            common::NotifyDesktop(intake::TInboxWatch::FailedSummary, text);
        });
    Log(stdout, QStringLiteral("Watching %1").arg(QDir::toNativeSeparators(watch.Inbox())));
    watch.Start();
    if (print)
        printSoon.start(0);
    // A quit before exec would be lost, so a signal that came during the setup is seen through the
    // flag. One that arrives after this test leaves its byte in the pipe, which wakes the notifier
    // once the loop runs.
    if (!gStopWatch)
        QCoreApplication::exec();
    Log(stdout, QStringLiteral("Stopped watching %1").arg(QDir::toNativeSeparators(watch.Inbox())));
    return 0;
}

const TToolCommand::TRegistrar watchCommand(QStringLiteral("watch"),
    QStringLiteral("--path ROOT [--print PROFILE] [--key-file FILE]"),
    QStringLiteral("process every attachment that arrives in ROOT/email/inbox/ once it is complete, until "
                   "SIGTERM; with --print also print the new reports (PROFILE for those no pattern "
                   "matches; empty: the default profile); failures are logged and shown as desktop "
                   "notifications"),
    Watch);

const QString printNewUsage = QStringLiteral("print-new --path ROOT [--profile PROFILE]");

const TToolCommand::TRegistrar printNewCommand(QStringLiteral("print-new"),
    QStringLiteral("--path ROOT [--profile PROFILE]"),
    QStringLiteral("print, oldest first and each with its print profile, the reports unpacked since Print "
                   "new was first used that have not printed; a stopped printer pauses the run"),
    [](const QStringList& args) {
        // A copy, because TakeOption removes what it finds and the arguments are const.
        QStringList rest = args;
        const QString root = TakeRoot(rest, printNewUsage);
        const QString profile = TToolCommand::TakeOption(rest, QStringLiteral("--profile"));
        if (!rest.isEmpty())
            throw common::EVmrError(QStringLiteral("Usage: velmora ") + printNewUsage);
        const std::unique_ptr<data::TPrintJournal> journal = OpenJournal();
        TPrintNew::SwitchedOnSince(common::UserIniFileName());
        CatchStopSignals();
        // This command starts no event loop of its own, so a stop signal acts through the flag
        // that PrintNew's Stop hook reads. The status is 1 when a report did not print or did not
        // move to the backup folder, and 0 when there was nothing to print.
        return PrintNew(Folders(root), profile) ? 0 : 1;
    });

} // namespace

} // namespace vmr::printing
