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

const QString TestKey = QStringLiteral("5F3C8A1E9B7D20C4E6A8F1B3D5C7E9A2");

QProcessEnvironment Environment()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VELMORA_ATTACHMENT_KEY"), TestKey);
    environment.insert(
        QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=/nonexistent/bus"));
    return environment;
}

} // namespace

// The watch with --print, killed and started again: every report prints once.
class TestWatchPrinting : public QObject {
    Q_OBJECT

    TPrivateCups FCups;
    QTemporaryDir FDir;

    void StartWatch(QProcess& watch)
    {
        watch.setProcessEnvironment(Environment());
        watch.start(QStringLiteral(VELMORA_TOOL),
            {QStringLiteral("watch"), QStringLiteral("--path"), FDir.path(), QStringLiteral("--print"),
                QString()});
        QVERIFY(watch.waitForStarted());
    }

    static void WaitFor(QProcess& watch, QByteArray& output, const QByteArray& text)
    {
        QTRY_VERIFY2_WITH_TIMEOUT(
            (output += watch.readAllStandardOutput() + watch.readAllStandardError(), output.contains(text)),
            output.constData(), 30000);
    }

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
        vmr::print::TPrintProfiles profiles(vmr::common::UserIniFileName());
        profiles.Save({QStringLiteral("Letters"), QString(), QStringLiteral("Desk"),
            QStringLiteral("Tray 2 (plain)"), QStringLiteral("Tray 2 (plain)"), 1, false});
        profiles.SetDefault(QStringLiteral("Letters"));
    }

    void killedWhilePausedPrintsOnceAfterRestart()
    {
        QTemporaryDir work;
        WriteAll(work.filePath(QStringLiteral("0815_letter.rtf")),
            "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Findings.\\par}");
        QCOMPARE(QProcess::execute(QStringLiteral("zip"),
                     {QStringLiteral("-q"), QStringLiteral("-j"), work.filePath(QStringLiteral("a.zip")),
                         work.filePath(QStringLiteral("0815_letter.rtf"))}),
            0);
        QDir().mkpath(FDir.filePath(QStringLiteral("email/inbox")));
        QProcess encrypt;
        encrypt.setProcessEnvironment(Environment());
        encrypt.start(QStringLiteral(VELMORA_TOOL),
            {QStringLiteral("encrypt"), work.filePath(QStringLiteral("a.zip")),
                FDir.filePath(QStringLiteral("email/inbox/a.bfe"))});
        QVERIFY(encrypt.waitForFinished());
        QCOMPARE(encrypt.exitCode(), 0);
        QVERIFY(FCups.StopPrinter(QStringLiteral("Desk"), QStringLiteral("Out of paper")));

        QProcess first;
        StartWatch(first);
        QByteArray output;
        WaitFor(first, output, "Printing paused: the printer Desk stopped (Out of paper)");
        ::kill(pid_t(first.processId()), SIGKILL);
        QVERIFY(first.waitForFinished());
        QCOMPARE(JobsOf(QStringLiteral("0815_letter.rtf")), 0);

        QVERIFY(FCups.StartPrinter(QStringLiteral("Desk")));
        for (int run = 0; run < 2; ++run) {
            QProcess again;
            StartWatch(again);
            output.clear();
            WaitFor(again, output, run == 0 ? "Printed " : "Watching ");
            QTest::qWait(1500);
            ::kill(pid_t(again.processId()), SIGTERM);
            QVERIFY(again.waitForFinished());
            QCOMPARE(again.exitCode(), 0);
            QCOMPARE(JobsOf(QStringLiteral("0815_letter.rtf")), 1);
        }
    }
};

QTEST_GUILESS_MAIN(TestWatchPrinting)
#include "testwatchprinting.moc"
