/*
 * Runs a real inbox watch on a temporary mail root and checks what becomes of files that arrive
 * slowly, together, damaged or as something other than attachments. A test builds a TRoot, sets a
 * watch on its folders and, where it counts signals, connects the spies before Start so that no
 * signal is missed. Files then go into the inbox, and waits that run the event loop give the watch
 * time to work. The outcome is read from the signal counts, the reports folder and what is left in
 * the inbox.
 */
#include "AttachmentFixture.h"
#include "TestFiles.h"
#include "common/Exception.h"
#include "intake/TInboxWatch.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using vmr::intake::TInboxWatch;
using vmr::intake::TProcessFolders;
using vmr::testing::FileTree;
using vmr::testing::ReadAll;
using vmr::testing::SealedReport;
using vmr::testing::TestAttachmentKey;
using vmr::testing::WriteAll;

namespace {

struct TRoot {
    QTemporaryDir Dir;
    // Inbox and Folders are initialised from Dir, so Dir has to stay the first member.
    QString Inbox = Dir.filePath(QStringLiteral("email/inbox"));
    TProcessFolders Folders{
        Dir.filePath(QStringLiteral("email/temp")), Dir.filePath(QStringLiteral("email/reports"))};

    TRoot()
    {
        QDir().mkpath(Inbox);
        QDir().mkpath(Folders.Reports);
    }
    QString InInbox(const QString& name) const { return Inbox + QLatin1Char('/') + name; }
    QStringList Reports() const { return FileTree(Folders.Reports); }
};

// Longer than the settle time and a poll, shorter than a test's patience.
constexpr int Settled = TInboxWatch::SettleMs + 2 * TInboxWatch::PollMs;

} // namespace

class TestInboxWatch : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { qputenv(vmr::intake::AttachmentKeyVariable, TestAttachmentKey); }

    // The file grows over three seconds; a half-written attachment would fail to decrypt.
    void slowWriterProcessedOnceComplete_data()
    {
        QTest::addColumn<bool>("heldOpen");
        QTest::newRow("another process appends, closing between chunks") << false;
        QTest::newRow("held open for writing through a pause") << true;
    }

    void slowWriterProcessedOnceComplete()
    {
        QFETCH(bool, heldOpen);
        TRoot root;
        TInboxWatch watch(root.Inbox, root.Folders);
        QSignalSpy processed(&watch, &TInboxWatch::Processed);
        QSignalSpy failed(&watch, &TInboxWatch::Failed);
        watch.Start();
        const QByteArray report(200000, 'r');
        const QByteArray bytes = SealedReport("slow.rtf", report);
        const QString target = root.InInbox(QStringLiteral("slow.bfe"));
        if (heldOpen) {
            QFile writer(target);
            QVERIFY(writer.open(QIODevice::WriteOnly));
            writer.write(bytes.left(bytes.size() / 2));
            // Without the flush the first half could sit in QFile's buffer, and the watch would
            // see a shorter or empty file.
            writer.flush();
            // The half file now lies unchanged for longer than the settle time. A watch that went
            // by quiet time alone would take it here, so a pass means the open writer was noticed.
            QTest::qWait(Settled);
            QCOMPARE(processed.size() + failed.size(), 0);
            // The writer's destructor at the end of this block flushes the rest and closes the
            // file.
            writer.write(bytes.mid(bytes.size() / 2));
        } else {
            QTemporaryDir parts;
            QStringList names;
            // Rounded up so that there are at most six chunks: 1000 bytes give 167 per chunk, five
            // full ones and a last one of 165.
            const qsizetype chunk = bytes.size() / 6 + 1;
            for (int i = 0; i * chunk < bytes.size(); ++i) {
                names.append(parts.filePath(QString::number(i)));
                WriteAll(names.last(), bytes.mid(i * chunk, chunk));
            }
            QProcess writer;
            // The "sh" after the script becomes $0, so "$@" starts with the first part; without it
            // the first chunk would be lost. Each >> opens and closes the target, so nobody holds
            // it during the sleeps.
            const QStringList script{QStringLiteral("-c"),
                QStringLiteral("for f in \"$@\"; do cat \"$f\" >> '%1'; sleep 0.5; done").arg(target),
                QStringLiteral("sh")};
            writer.start(QStringLiteral("sh"), script + names);
            QVERIFY(writer.waitForStarted());
            // Waiting with qWait keeps the event loop running while the writer works;
            // waitForFinished would block it and the watch with it.
            while (writer.state() != QProcess::NotRunning)
                QTest::qWait(50);
            QCOMPARE(failed.size(), 0);
        }
        QTRY_COMPARE_WITH_TIMEOUT(processed.size(), 1, 3 * Settled);
        // Two more poll intervals would show the same attachment being processed a second time.
        QTest::qWait(TInboxWatch::PollMs * 2);
        QCOMPARE(processed.size(), 1);
        QCOMPARE(failed.size(), 0);
        QCOMPARE(ReadAll(root.Folders.Reports + QStringLiteral("/slow.rtf")), report);
        QVERIFY(!QFile::exists(target));
    }

    void attachmentsArrivingTogetherAreAllProcessed()
    {
        TRoot root;
        // A name taken by other content keeps both reports.
        WriteAll(root.Folders.Reports + QStringLiteral("/b.rtf"), "edited meanwhile");
        TInboxWatch watch(root.Inbox, root.Folders);
        QSignalSpy processed(&watch, &TInboxWatch::Processed);
        watch.Start();
        WriteAll(root.InInbox(QStringLiteral("one.bfe")), SealedReport("a.rtf", "report a"));
        // The upper-case suffix must be recognised as well.
        WriteAll(root.InInbox(QStringLiteral("two.BFE")), SealedReport("b.rtf", "report b"));
        WriteAll(root.InInbox(QStringLiteral("notes.txt")), "not an attachment");
        QTRY_COMPARE_WITH_TIMEOUT(processed.size(), 2, 3 * Settled);
        // A blank sorts before a dot, so "b (2).rtf" comes ahead of "b.rtf".
        QCOMPARE(root.Reports(),
            QStringList({QStringLiteral("a.rtf"), QStringLiteral("b (2).rtf"), QStringLiteral("b.rtf")}));
        QCOMPARE(ReadAll(root.Folders.Reports + QStringLiteral("/b (2).rtf")), QByteArray("report b"));
        QCOMPARE(FileTree(root.Inbox), QStringList{QStringLiteral("notes.txt")});
    }

    void failedAttachmentIsRetriedOnlyWhenItChanges()
    {
        TRoot root;
        const QString bad = root.InInbox(QStringLiteral("bad.bfe"));
        // Written before the watch exists, so this also checks that files already in the inbox are
        // found.
        WriteAll(bad, "not an attachment at all");
        TInboxWatch watch(root.Inbox, root.Folders);
        QSignalSpy processed(&watch, &TInboxWatch::Processed);
        QSignalSpy failed(&watch, &TInboxWatch::Failed);
        watch.Start();
        QTRY_COMPARE_WITH_TIMEOUT(failed.size(), 1, 3 * Settled);
        QCOMPARE(failed.first().at(0).toString(), bad);
        QVERIFY(TInboxWatch::FailedText(bad, failed.first().at(1).toString())
                    .startsWith(QStringLiteral("Attachment bad.bfe was not processed: ")));
        // Settled spans two polls, time enough for an unwanted second try of the unchanged file to
        // show.
        QTest::qWait(Settled);
        QCOMPARE(failed.size(), 1);
        QVERIFY(QFile::exists(bad));

        WriteAll(bad, SealedReport("fixed.rtf", "sent again"));
        QTRY_COMPARE_WITH_TIMEOUT(processed.size(), 1, 3 * Settled);
        QCOMPARE(failed.size(), 1);
        QCOMPARE(root.Reports(), QStringList{QStringLiteral("fixed.rtf")});
    }

    void oneWatchPerInbox()
    {
        TRoot root;
        // Held by pointer so that the test can end this watch while the root lives on.
        auto first = std::make_unique<TInboxWatch>(root.Inbox, root.Folders);
        QString message;
        try {
            TInboxWatch second(root.Inbox, root.Folders);
        } catch (const vmr::common::Exception& e) {
            message = e.Message();
        }
        // If the second watch were accepted, the message would be empty and this check would fail.
        QVERIFY2(message.contains(QStringLiteral("is already watched by process %1 on ").arg(::getpid())),
            qPrintable(message));
        first.reset();
        // The constructor throws for an inbox that is still watched, so getting past this line
        // shows that the first watch gave it up.
        TInboxWatch again(root.Inbox, root.Folders);
    }
};

QTEST_GUILESS_MAIN(TestInboxWatch)
#include "testinboxwatch.moc"
