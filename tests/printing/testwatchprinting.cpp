/*
 * Tests printing through the real command line tool: encrypted attachments are put into an inbox,
 * and the watch and print-new commands run as separate processes against a private CUPS scheduler.
 * The test and the tool share no memory; they meet in the folder tree under FDir, the settings
 * file and the scheduler's job list, which is where results are checked. One test kills the watch
 * while it waits for a stopped printer and starts it again, the other checks which reports are
 * moved to the backup folder after printing. Settings and journal carry over between the tests, so
 * each uses report names of its own.
 */
#include "TPrivateCups.h"
#include "TestFiles.h"
#include "common/MachineInfo.h"
#include "print/TPrintProfiles.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using vmr::testing::TPrivateCups;
using vmr::testing::WriteAll;

namespace {

// Encrypting and watching must run with the same key, or the watch could not unpack what the test
// delivered. Both get it through Environment.
const QString TestKey = QStringLiteral("5F3C8A1E9B7D20C4E6A8F1B3D5C7E9A2");

QProcessEnvironment Environment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VELMORA_ATTACHMENT_KEY"), TestKey);
    // An address that leads nowhere keeps the tool away from the desktop session of whoever runs
    // the tests, so results don't depend on the services there.
    environment.insert(
        QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
    return environment;
}

} // namespace

// The watch with --print, killed and started again: every report prints once.
class TestWatchPrinting : public QObject {
    Q_OBJECT

    TPrivateCups FCups;
    // The root folder handed to the tool with --path; inbox, reports and backup are below its
    // email folder.
    QTemporaryDir FDir;

    void StartWatch(QProcess& watch)
    {
        watch.setProcessEnvironment(Environment());
        watch.start(QStringLiteral(VELMORA_TOOL),
            {QStringLiteral("watch"), QStringLiteral("--path"), FDir.path(), QStringLiteral("--print"),
                QString()});
        QVERIFY(watch.waitForStarted());
    }

    // Waits up to 30 seconds for the text in what the process writes to either stream. The comma
    // expression reads new output on every try and then searches everything gathered so far. Text
    // that came in with an earlier wait is therefore found at once, as when b.bfe and c.bfe are
    // reported together.
    static void WaitFor(QProcess& watch, QByteArray& output, const QByteArray& text)
    {
        QTRY_VERIFY2_WITH_TIMEOUT(
            (output += watch.readAllStandardOutput() + watch.readAllStandardError(), output.contains(text)),
            output.constData(), 30000);
    }

    // An attachment holding one report, put into the inbox.
    void Deliver(const QString& attachment, const QString& report)
    {
        QTemporaryDir work;
        WriteAll(work.filePath(report), "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Findings.\\par}");
        // The -j option stores the report without its folder path, so it unpacks under its plain
        // name. The test needs the zip program on the search path.
        QCOMPARE(QProcess::execute(QStringLiteral("zip"),
                     {QStringLiteral("-q"), QStringLiteral("-j"), work.filePath(QStringLiteral("a.zip")),
                         work.filePath(report)}),
            0);
        QDir().mkpath(FDir.filePath(QStringLiteral("email/inbox")));
        QProcess encrypt;
        encrypt.setProcessEnvironment(Environment());
        // The tool's own encrypt command makes the attachment and writes it straight into the
        // inbox under the wanted name.
        encrypt.start(QStringLiteral(VELMORA_TOOL),
            {QStringLiteral("encrypt"), work.filePath(QStringLiteral("a.zip")),
                FDir.filePath(QStringLiteral("email/inbox/") + attachment)});
        QVERIFY(encrypt.waitForFinished());
        QCOMPARE(encrypt.exitCode(), 0);
    }

    // Runs the tool to its end; output gets what it wrote.
    static void Tool(const QStringList& args, int exitCode, QByteArray* output = nullptr)
    {
        QProcess tool;
        tool.setProcessEnvironment(Environment());
        tool.start(QStringLiteral(VELMORA_TOOL), args);
        QVERIFY(tool.waitForFinished(60000));
        const QByteArray written = tool.readAllStandardOutput() + tool.readAllStandardError();
        // On a wrong exit code the tool's output becomes the failure message. The check returns at
        // that point, so the caller's output is filled only when the code was the expected one.
        QVERIFY2(tool.exitCode() == exitCode, written.constData());
        if (output)
            *output = written;
    }

    // Counts the scheduler's jobs with this title. A report printed twice would show up as 2.
    int JobsOf(const QString& title) const
    {
        int count = 0;
        for (const TPrivateCups::TJob& job : FCups.Jobs())
            count += job.Name == title ? 1 : 0;
        return count;
    }

private slots:
    void initTestCase()
    {
        // The watch's journal and settings start empty: a report printed by an earlier run of
        // this test would count as printed.
        qputenv("AppData", QFile::encodeName(FDir.filePath(QStringLiteral("appdata"))));
        QVERIFY2(FCups.Start(), qPrintable(FCups.ErrorText()));
        QVERIFY2(FCups.AddTwoTrayPrinter(QStringLiteral("Desk")), qPrintable(FCups.ErrorText()));
        // This writes to the same settings file that the tool reads, which is how the profiles
        // reach the other process. AppData has to be set before the path is asked for.
        vmr::print::TPrintProfiles profiles(vmr::common::UserIniFileName());
        // Both sources name the same tray, so one printed report makes exactly one job and the job
        // count can stand for the number of prints.
        profiles.Save({QStringLiteral("Letters"), QString(), QStringLiteral("Desk"),
            QStringLiteral("Tray 2 (plain)"), QStringLiteral("Tray 2 (plain)"), 1, false});
        profiles.SetDefault(QStringLiteral("Letters"));
    }

    void killedWhilePausedPrintsOnceAfterRestart()
    {
        Deliver(QStringLiteral("a.bfe"), QStringLiteral("0815_letter.rtf"));
        // The printer is stopped before the watch starts, so the watch has to run into the pause
        // and can't print first.
        QVERIFY(FCups.StopPrinter(QStringLiteral("Desk"), QStringLiteral("Out of paper")));

        QProcess first;
        StartWatch(first);
        QByteArray output;
        // The reason given to the scheduler must appear in the message. Reaching this text also
        // shows that the report has been unpacked and is waiting to be printed.
        WaitFor(first, output, "Printing paused: the printer Desk stopped (Out of paper)");
        ::kill(pid_t(first.processId()), SIGKILL);
        QVERIFY(first.waitForFinished());
        // While the printer is stopped no job is sent at all. A queued job would outlive the
        // killed process and print beside the one sent after the restart.
        QCOMPARE(JobsOf(QStringLiteral("0815_letter.rtf")), 0);

        QVERIFY(FCups.StartPrinter(QStringLiteral("Desk")));
        // The first round has to print the report left over from the killed process. The second
        // finds it already printed, so there is no "Printed" line to wait for, and the start
        // message is used instead.
        for (int run = 0; run < 2; ++run) {
            QProcess again;
            StartWatch(again);
            // Needed because the search covers all gathered output: a "Watching " from the round
            // before would otherwise end the wait too early.
            output.clear();
            WaitFor(again, output, run == 0 ? "Printed " : "Watching ");
            // Leaves time for an unwanted second job to reach the scheduler before the jobs are
            // counted.
            QTest::qWait(1500);
            ::kill(pid_t(again.processId()), SIGTERM);
            QVERIFY(again.waitForFinished());
            // Unlike the kill above, SIGTERM is a regular way to end the watch, and it reports
            // success.
            QCOMPARE(again.exitCode(), 0);
            QCOMPARE(JobsOf(QStringLiteral("0815_letter.rtf")), 1);
        }
    }

    // print-new moves what its profile says to move once it printed, and nothing that did
    // not print; the journal says so.
    void printNewMovesPrintedReportsToBackup()
    {
        vmr::print::TPrintProfiles profiles(vmr::common::UserIniFileName());
        profiles.Save({QStringLiteral("Moved"), QStringLiteral("*_moved_*"), QStringLiteral("Desk"),
            QStringLiteral("Tray 1 (letterhead)"), QStringLiteral("Tray 2 (plain)"), 1, true});
        // No printer called Gone exists, so this report can't be printed. Its profile asks for the
        // move as well, which shows that the move depends on printing and not on the flag alone.
        profiles.Save({QStringLiteral("Gone"), QStringLiteral("*_gone_*"), QStringLiteral("Gone"), QString(),
            QString(), 1, true});
        const QString reports = FDir.filePath(QStringLiteral("email/reports/"));
        const QString backup = FDir.filePath(QStringLiteral("email/backup/"));
        const QStringList root{QStringLiteral("--path"), FDir.path()};
        Tool(QStringList{QStringLiteral("print-new")} + root, 0); // switched on before they arrive

        Deliver(QStringLiteral("b.bfe"), QStringLiteral("0900_moved_a.rtf"));
        Deliver(QStringLiteral("c.bfe"), QStringLiteral("0901_gone_b.rtf"));
        QProcess watch;
        watch.setProcessEnvironment(Environment());
        // Started without --print, the watch unpacks the attachments but leaves the printing to
        // print-new.
        watch.start(QStringLiteral(VELMORA_TOOL), QStringList{QStringLiteral("watch")} + root);
        QByteArray output;
        WaitFor(watch, output, "Attachment b.bfe processed");
        WaitFor(watch, output, "Attachment c.bfe processed");
        ::kill(pid_t(watch.processId()), SIGTERM);
        QVERIFY(watch.waitForFinished());
        QByteArray printed;
        // The exit code is 1 because one report failed, although the other was printed and moved:
        // a failure does not hold up the rest.
        Tool(QStringList{QStringLiteral("print-new")} + root, 1, &printed);
        QVERIFY2(printed.contains("Moved " + QFile::encodeName(reports) + "0900_moved_a.rtf to "),
            printed.constData());
        QVERIFY2(printed.contains("The printer Gone is not installed."), printed.constData());
        // One page fits on the first tray's sheet, so the two different trays of this profile
        // still give a single job.
        QCOMPARE(JobsOf(QStringLiteral("0900_moved_a.rtf")), 1);
        QVERIFY(!QFile::exists(reports + QStringLiteral("0900_moved_a.rtf")));
        QVERIFY(QFile::exists(backup + QStringLiteral("0900_moved_a.rtf")));
        QVERIFY(QFile::exists(reports + QStringLiteral("0901_gone_b.rtf")));
        QVERIFY(!QFile::exists(backup + QStringLiteral("0901_gone_b.rtf")));
        // Hidden files are counted too, so a temporary file left behind by the move would be
        // noticed.
        QVERIFY(QDir(backup).entryList(QDir::Files | QDir::Hidden).size() == 1);

        QByteArray journal;
        Tool({QStringLiteral("journal"), QStringLiteral("--name"), QStringLiteral("_moved_")}, 0, &journal);
        // The tabs on both sides make sure that "backup" and the file name are whole fields of one
        // journal line, not parts of a longer text.
        QVERIFY2(journal.contains("\tbackup\t0900_moved_a.rtf\t"), journal.constData());
    }
};

QTEST_GUILESS_MAIN(TestWatchPrinting)
#include "testwatchprinting.moc"
