/*
 * Runs the built command-line tool as a separate process and checks its exit code, its error text
 * and the files it leaves. Velmora starts the tool with a controlled environment and returns both
 * results as a TRun; the tests on process, encrypt, decrypt and extract compare these with fixed
 * files from the test data folder. The test key is first copied to a private key file, which the
 * runs without an environment key are given. One test traces the tool's system calls instead,
 * because the order of syncing and erasing cannot be seen from the files left at the end.
 */
#include "TTracedRun.h"
#include "TestAttachments.h"
#include "TestFiles.h"
#include "ZipFixture.h"
#include "intake/Cipher.h"
#include "intake/IntakeSettings.h"

#include <QBuffer>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using vmr::testing::ReadAll;
using vmr::testing::WriteAll;

namespace {

// The build supplies the folder as a string literal. The closing slash lets file names be appended
// directly.
const QString TestData = QStringLiteral(VELMORA_TEST_DATA "/intake/");

// A Status of -1 stands for a run that did not exit normally, as after a crash.
struct TRun {
    int Status = -1;
    QString Error;
};

TRun Velmora(const QStringList& args, const QByteArray& environmentKey = QByteArray())
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A key set in the shell that starts the tests would otherwise reach the tool and decide the
    // result.
    environment.remove(QStringLiteral("VELMORA_ATTACHMENT_KEY"));
    // An empty key leaves the variable unset instead of setting it to an empty value.
    if (!environmentKey.isEmpty())
        environment.insert(QStringLiteral("VELMORA_ATTACHMENT_KEY"), QString::fromLatin1(environmentKey));
    process.setProcessEnvironment(environment);
    process.start(QStringLiteral(VELMORA_TOOL), args);
    process.waitForFinished(60000);
    // The remaining lines are joined without a separator, so an expected text must be written
    // without line breaks. Any other line on standard error becomes part of Error and fails an
    // exact comparison.
    const QStringList lines = QString::fromLocal8Bit(process.readAllStandardError()).split(QLatin1Char('\n'));
    QString error; // Qt's own start-up chatter aside
    for (const QString& line : lines)
        if (!line.isEmpty() && !line.startsWith(QLatin1String("QStandardPaths")))
            error += line;
    // The exit code of a crashed process has no meaning, so it is not passed on.
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1, error};
}

} // namespace

class TestIntakeCommands : public QObject {
    Q_OBJECT

    // The test key as a key file may be: no permission for others.
    QTemporaryDir FKeyDir;
    // Initialised from FKeyDir, so it has to stay declared after it.
    QString FKeyFile = FKeyDir.filePath(QStringLiteral("attachment.key"));

private slots:
    void initTestCase()
    {
        WriteAll(FKeyFile, ReadAll(TestData + QStringLiteral("attachment.key")));
        QVERIFY(QFile::setPermissions(FKeyFile, QFile::ReadOwner | QFile::WriteOwner));
    }

    void process_data()
    {
        QTest::addColumn<QByteArray>("attachment");
        QTest::addColumn<QByteArray>("environmentKey"); // empty: --key-file with the test key
        QTest::addColumn<QString>("error"); // empty: success

        const QByteArray sender = ReadAll(TestData + QStringLiteral("reports.bfe"));
        // The part shared by the failing rows; each puts its own cause in front of it.
        const QString damaged = QStringLiteral(
            ". The attachment report.bfe is damaged or was made with another key: check the attachment "
            "key of this installation, or ask the sender to send it again.");
        QTest::newRow("good") << sender << QByteArray() << QString();
        QTest::newRow("good, key from the environment")
            << sender << QByteArray("5F3C8A1E9B7D20C4E6A8F1B3D5C7E9A2") << QString();
        QTest::newRow("truncated") << sender.left(5) << QByteArray()
                                   << QStringLiteral("Decryption error- Invalid file format") + damaged;
        // A wrong key turns the count of the final block into noise, mostly above 7.
        QTest::newRow("wrong key") << sender << QByteArray("00000000000000000000000000000001")
                                   << QStringLiteral("Decryption error- Invalid file format") + damaged;
        // Encrypted with the right key, so decryption succeeds and the failure comes from the
        // unpacking step after it.
        const QByteArray encrypted = vmr::testing::CipherBytes("this is not an archive",
            vmr::intake::ParseAttachmentKey(
                QString::fromLatin1(ReadAll(TestData + QStringLiteral("attachment.key"))), QString()),
            true);
        QTest::newRow("not an archive")
            << encrypted << QByteArray() << QStringLiteral("Not a zip archive") + damaged;
    }

    // The attachment goes only when its reports are out; no decrypted data stays behind.
    void process()
    {
        QFETCH(QByteArray, attachment);
        QFETCH(QByteArray, environmentKey);
        QFETCH(QString, error);
        QTemporaryDir root;
        // Only the inbox is made; the tool has to cope with missing temp and reports folders.
        QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("email/inbox"))));
        const QString inbox = root.filePath(QStringLiteral("email/inbox/report.bfe"));
        WriteAll(inbox, attachment);
        QStringList args{QStringLiteral("process"), inbox, QStringLiteral("--path"), root.path()};
        // With an environment key no --key-file is passed, so the variable alone supplies the key.
        if (environmentKey.isEmpty())
            args << QStringLiteral("--key-file") << FKeyFile;

        const TRun run = Velmora(args, environmentKey);
        QCOMPARE(run.Error, error);
        // Exit code and error text must agree: zero goes with silence, anything else with a
        // message.
        QCOMPARE(run.Status == 0, error.isEmpty());
        QCOMPARE(QFile::exists(inbox), !error.isEmpty());
        // Hidden and system entries are listed too, so a leftover with a dot name is found. A temp
        // folder that does not exist gives the same empty list.
        QCOMPARE(QDir(root.filePath(QStringLiteral("email/temp")))
                     .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList());
        const QStringList reports
            = QDir(root.filePath(QStringLiteral("email/reports")))
                  .entryList(QDir::Files | QDir::Hidden | QDir::Dirs | QDir::NoDotAndDotDot);
        // After a failure the reports folder may be missing or empty; both count as no reports
        // delivered.
        QCOMPARE(reports,
            error.isEmpty() ? (QStringList{QStringLiteral("report1.rtf"), QStringLiteral("sub")})
                            : QStringList());
    }

    // The reports and their folder reach the disk before the attachment is erased, and
    // the tool keeps a report edited since (both) unless told to replace or skip it.
    void processSyncsBeforeErasing()
    {
        if (!vmr::testing::TTracedRun::Available())
            QSKIP("strace is not installed (scripts/setup.sh installs it)");
        QTemporaryDir root;
        QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("email/inbox"))));
        const QString inbox = root.filePath(QStringLiteral("email/inbox/report.bfe"));
        WriteAll(inbox, ReadAll(TestData + QStringLiteral("reports.bfe")));
        // The trace is searched for the folder's full path, so the path is made absolute first.
        const QString reports = QFileInfo(root.filePath(QStringLiteral("email/reports"))).absoluteFilePath();
        const vmr::testing::TTracedRun run(QStringLiteral(VELMORA_TOOL),
            {QStringLiteral("process"), inbox, QStringLiteral("--path"), root.path(),
                QStringLiteral("--key-file"), FKeyFile});
        QCOMPARE(run.ExitCode(), 0);
        // The closing quote in the pattern ties it to the attachment itself; the removal of a name
        // such as report.bfe.lock does not match.
        const qsizetype erased
            = run.First(QStringLiteral("unlink"), QRegularExpression(QStringLiteral("report\\.bfe\"")));
        // Each report is synced under its temporary name, before its rename.
        const qsizetype report
            = run.First(QStringLiteral("fsync("), QRegularExpression(QStringLiteral("/reports/\\.vmr-")));
        // The angle brackets enclose the whole path behind the file descriptor. A sync of
        // <.../email/reports> matches, while one of a file inside that folder does not, because a
        // slash follows instead of the bracket.
        const qsizetype folder = run.First(QStringLiteral("fsync("),
            QRegularExpression(QLatin1Char('<') + QRegularExpression::escape(reports) + QLatin1Char('>')));
        // Part of the trace, printed when a check below fails.
        const QString shown = run.Shown(QStringLiteral("email"));
        QVERIFY2(erased > 0, qPrintable(shown));
        // A negative position means that the call was not found. It has to be tested by itself,
        // since it would also pass as "before the erasure".
        QVERIFY2(report >= 0 && report < erased, qPrintable(shown));
        QVERIFY2(folder >= 0 && folder < erased, qPrintable(shown));
    }

    void processKeepsEditedReports_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QStringList>("reports");
        // An empty value means that the report must no longer hold "edited"; its new content is
        // not spelled out.
        QTest::addColumn<QByteArray>("report1");
        QTest::newRow("default: keep both") << QString()
                                            << QStringList{QStringLiteral("report1 (2).rtf"),
                                                   QStringLiteral("report1.rtf"), QStringLiteral("sub")}
                                            << QByteArray("edited");
        // The edited report gives way to the one from the attachment, so the list has no numbered
        // name.
        QTest::newRow("--replace") << QStringLiteral("--replace")
                                   << QStringList{QStringLiteral("report1.rtf"), QStringLiteral("sub")}
                                   << QByteArray();
        QTest::newRow("--skip") << QStringLiteral("--skip")
                                << QStringList{QStringLiteral("report1.rtf"), QStringLiteral("sub")}
                                << QByteArray("edited");
    }
    void processKeepsEditedReports()
    {
        QFETCH(QString, option);
        QFETCH(QStringList, reports);
        QFETCH(QByteArray, report1);
        QTemporaryDir root;
        QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("email/inbox"))));
        QVERIFY(QDir().mkpath(root.filePath(QStringLiteral("email/reports"))));
        const QString inbox = root.filePath(QStringLiteral("email/inbox/report.bfe"));
        WriteAll(inbox, ReadAll(TestData + QStringLiteral("reports.bfe")));
        // Put there before the run and different from the attachment's report1.rtf, so the two
        // collide.
        WriteAll(root.filePath(QStringLiteral("email/reports/report1.rtf")), "edited");
        QStringList args{QStringLiteral("process"), inbox, QStringLiteral("--path"), root.path(),
            QStringLiteral("--key-file"), FKeyFile};
        if (!option.isEmpty())
            args << option;
        QCOMPARE(Velmora(args).Error, QString());
        // Names are compared in sorted order, where "report1 (2).rtf" comes before "report1.rtf"
        // because a blank sorts before a dot.
        QCOMPARE(QDir(root.filePath(QStringLiteral("email/reports")))
                     .entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            reports);
        const QByteArray now = ReadAll(root.filePath(QStringLiteral("email/reports/report1.rtf")));
        if (report1.isEmpty())
            QVERIFY(now != "edited");
        else
            QCOMPARE(now, report1);
        // The attachment is erased in all three cases, even where --skip left its report1.rtf out.
        QVERIFY(!QFile::exists(inbox));
    }

    void encryptDecryptExtract()
    {
        QTemporaryDir dir;
        const QString key = FKeyFile;
        const QString plain = TestData + QStringLiteral("reports.zip");
        const QString attachment = dir.filePath(QStringLiteral("made.bfe"));
        QCOMPARE(
            Velmora({QStringLiteral("encrypt"), plain, attachment, QStringLiteral("--key-file"), key}).Status,
            0);
        // Byte-for-byte equality holds only while encryption gives the same output for the same
        // key and input. Anything random in the format would break this check.
        QCOMPARE(ReadAll(attachment), ReadAll(TestData + QStringLiteral("reports.bfe")));
        const QString archive = dir.filePath(QStringLiteral("back.zip"));
        QCOMPARE(Velmora({QStringLiteral("decrypt"), attachment, archive, QStringLiteral("--key-file"), key})
                     .Status,
            0);
        QCOMPARE(ReadAll(archive), ReadAll(plain));

        // Velmora removes the key variable and no --key-file is given. The archive from the step
        // before still exists at the target path.
        const TRun noKey = Velmora({QStringLiteral("decrypt"), attachment, archive});
        QVERIFY(noKey.Status != 0);
        QVERIFY(noKey.Error.startsWith(QStringLiteral("Decryption error- no attachment key is configured")));
        // The failed run must also take away the older file at its target, so that nobody mistakes
        // it for the new result.
        QVERIFY(!QFile::exists(archive));

        // Reuses the path that is free again. Seen from the folder "out", the first entry would
        // land beside it, as escape.rtf in dir.
        WriteAll(archive, vmr::testing::MakeZip({{"../escape.rtf", "x"}, {"fine.rtf", "y"}}));
        const TRun unsafe
            = Velmora({QStringLiteral("extract"), archive, dir.filePath(QStringLiteral("out"))});
        QCOMPARE(unsafe.Status, 1);
        QCOMPARE(unsafe.Error,
            QStringLiteral(
                "Archive error: Entry \"../escape.rtf\" would be written outside the target folder"));
        // Unlike process, which delivers nothing when an entry is refused, extract still unpacks
        // the good entries and reports the bad one through its status.
        QVERIFY(QFile::exists(dir.filePath(QStringLiteral("out/fine.rtf"))));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("escape.rtf"))));
    }
};

QTEST_GUILESS_MAIN(TestIntakeCommands)
#include "testintakecommands.moc"
