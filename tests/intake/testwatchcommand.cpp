#include "AttachmentFixture.h"
#include "TestFiles.h"

#include <QDBusConnection>
#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using vmr::testing::FileTree;
using vmr::testing::ReadAll;
using vmr::testing::SealedReport;
using vmr::testing::TestAttachmentKey;
using vmr::testing::WriteAll;

// Stands in for the desktop's notification service on the test's own session bus.
class TNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    QStringList Summaries;
    QStringList Bodies;

public slots:
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body,
        const QStringList&, const QVariantMap&, int)
    {
        Summaries.append(summary);
        Bodies.append(body);
        return uint(Bodies.size());
    }
};

class TestWatchCommand : public QObject {
    Q_OBJECT

    QProcess FBus;
    QString FBusAddress;

    // The tool's environment for root: settings and journal of its own.
    static QProcessEnvironment Environment(const QString& root)
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VELMORA_ATTACHMENT_KEY"), QString::fromLatin1(TestAttachmentKey));
        environment.insert(QStringLiteral("AppData"), root + QStringLiteral("/appdata"));
        return environment;
    }

    // The watch on root, with the session bus at busAddress (empty: none).
    void StartWatch(QProcess& watch, const QString& root, const QString& busAddress)
    {
        QProcessEnvironment environment = Environment(root);
        environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), busAddress);
        watch.setProcessEnvironment(environment);
        watch.start(QStringLiteral(VELMORA_TOOL), {QStringLiteral("watch"), QStringLiteral("--path"), root});
        QVERIFY(watch.waitForStarted());
    }

    static void WaitForOutput(QProcess& process, QByteArray& output, const QByteArray& text)
    {
        QTRY_VERIFY_WITH_TIMEOUT((output += process.readAllStandardOutput() + process.readAllStandardError(),
                                     output.contains(text)),
            20000);
    }

    static void StopWatch(QProcess& watch)
    {
        ::kill(pid_t(watch.processId()), SIGTERM);
        QVERIFY(watch.waitForFinished(30000));
        QCOMPARE(watch.exitStatus(), QProcess::NormalExit);
        QCOMPARE(watch.exitCode(), 0);
    }

private slots:
    void initTestCase()
    {
        FBus.start(QStringLiteral("dbus-daemon"),
            {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                QStringLiteral("--print-address=1")});
        QVERIFY2(FBus.waitForStarted(), "dbus-daemon is missing: install the package dbus");
        QTRY_VERIFY_WITH_TIMEOUT(FBus.canReadLine(), 10000);
        FBusAddress = QString::fromLatin1(FBus.readLine().trimmed());
    }

    void cleanupTestCase()
    {
        FBus.terminate();
        FBus.waitForFinished();
    }

    void failureIsLoggedAndNotified_data()
    {
        QTest::addColumn<QString>("bus");
        QTest::addColumn<bool>("service");
        QTest::newRow("notification service on the bus") << "private" << true;
        QTest::newRow("bus without a notification service") << "private" << false;
        QTest::newRow("no session bus") << "unix:path=/nonexistent/bus" << false;
    }

    void failureIsLoggedAndNotified()
    {
        QFETCH(QString, bus);
        QFETCH(bool, service);
        const QString address = bus == QLatin1String("private") ? FBusAddress : bus;
        TNotificationService notifications;
        QDBusConnection connection = QDBusConnection::connectToBus(FBusAddress, QStringLiteral("test"));
        QVERIFY(connection.isConnected());
        if (service) {
            QVERIFY(connection.registerObject(QStringLiteral("/org/freedesktop/Notifications"),
                &notifications, QDBusConnection::ExportAllSlots));
            QVERIFY(connection.registerService(QStringLiteral("org.freedesktop.Notifications")));
        }

        QTemporaryDir root;
        QDir().mkpath(root.filePath(QStringLiteral("email/inbox")));
        WriteAll(root.filePath(QStringLiteral("email/inbox/bad.bfe")), "damaged in the mail");
        QProcess watch;
        StartWatch(watch, root.path(), address);
        QByteArray output;
        WaitForOutput(watch, output, "Attachment bad.bfe was not processed: ");
        if (service) {
            QTRY_COMPARE_WITH_TIMEOUT(notifications.Bodies.size(), 1, 10000);
            QCOMPARE(notifications.Summaries.first(), QStringLiteral("Attachment not processed"));
            QVERIFY(notifications.Bodies.first().startsWith(
                QStringLiteral("Attachment bad.bfe was not processed: ")));
            QVERIFY(notifications.Bodies.first().endsWith(
                QStringLiteral("It stays in the inbox and is tried again when it changes.")));
        }
        StopWatch(watch);
        QVERIFY(QFile::exists(root.filePath(QStringLiteral("email/inbox/bad.bfe"))));
        // The failure is in the journal once, with what the log said.
        QProcess journal;
        journal.setProcessEnvironment(Environment(root.path()));
        journal.start(QStringLiteral(VELMORA_TOOL),
            {QStringLiteral("journal"), QStringLiteral("--state"), QStringLiteral("failed")});
        QVERIFY(journal.waitForFinished(30000));
        QCOMPARE(journal.exitCode(), 0);
        const QList<QByteArray> rows = journal.readAllStandardOutput().trimmed().split('\n');
        QCOMPARE(rows.size(), 1);
        const QList<QByteArray> fields = rows.first().split('\t');
        QCOMPARE(fields.value(1), QByteArray("failed"));
        QCOMPARE(fields.value(2), QByteArray("bad.bfe"));
        const QByteArray logged = output.mid(output.indexOf("Attachment bad.bfe was not processed: "));
        QVERIFY2(!fields.value(5).isEmpty() && logged.contains(fields.value(5)), rows.first().constData());
        connection.unregisterService(QStringLiteral("org.freedesktop.Notifications"));
        connection.unregisterObject(QStringLiteral("/org/freedesktop/Notifications"));
        QDBusConnection::disconnectFromBus(QStringLiteral("test"));
    }

    void sigtermBetweenTwoFilesEndsCleanly()
    {
        QTemporaryDir root;
        const QString inbox = root.filePath(QStringLiteral("email/inbox"));
        const QString reports = root.filePath(QStringLiteral("email/reports"));
        QDir().mkpath(inbox);
        QList<QByteArray> contents;
        for (int i = 0; i < 20; ++i) {
            contents.append(QByteArray(3000000, char('a' + i)));
            WriteAll(inbox + QStringLiteral("/%1.bfe").arg(i),
                SealedReport(QByteArray::number(i) + ".rtf", contents.last()));
        }
        QProcess watch;
        StartWatch(watch, root.path(), QString());
        QByteArray output;
        WaitForOutput(watch, output, "Watching ");

        // A second watch of the same inbox names the first and ends as failed.
        QProcess second;
        StartWatch(second, root.path(), QString());
        QVERIFY(second.waitForFinished(30000));
        QCOMPARE(second.exitCode(), 1);
        QVERIFY2(second.readAllStandardError().contains(
                     QStringLiteral("is already watched by process %1 on ").arg(watch.processId()).toUtf8()),
            "the second watch does not name the first");

        WaitForOutput(watch, output, " processed: 1 report(s) unpacked.");
        StopWatch(watch);
        // Every attachment is either wholly processed or untouched.
        int processed = 0;
        for (int i = 0; i < contents.size(); ++i) {
            const bool gone = !QFile::exists(inbox + QStringLiteral("/%1.bfe").arg(i));
            const QString report = reports + QStringLiteral("/%1.rtf").arg(i);
            QCOMPARE(QFile::exists(report), gone);
            if (gone)
                QCOMPARE(ReadAll(report), contents.at(i));
            processed += gone ? 1 : 0;
        }
        qInfo("%d of %d processed before the watch ended", processed, int(contents.size()));
        QVERIFY(processed >= 1);
        QVERIFY2(processed < contents.size(), "SIGTERM came after the last attachment");
        QCOMPARE(
            FileTree(root.filePath(QStringLiteral("email/temp"))), QStringList{QStringLiteral("watch.lock")});
        output += watch.readAllStandardOutput();
        QVERIFY(output.contains("Stopped watching "));
    }
};

QTEST_GUILESS_MAIN(TestWatchCommand)
#include "testwatchcommand.moc"
