/*
 * Checks the message, question, error log and debug log functions against what they show, write or
 * raise. Most tests create a TScriptedUserInterface on the stack, call the function under test and
 * then read what the object recorded; the log tests point the module at a temporary folder and
 * inspect the files there. The raise flag, debug flag and log paths are process-wide, so init
 * resets the two flags and each log test sets its own path first. The abort test starts this same
 * program again as a child process, which main recognises by an environment variable.
 */
#include "TScriptedUserInterface.h"
#include "TestFiles.h"
#include "common/Exception.h"
#include "common/Messages.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace vmr::common;
using vmr::testing::ReadAll;
using vmr::testing::TScriptedUserInterface;

namespace {

const char* const kChildVariable = "VELMORA_MESSAGES_CHILD";

// Creates a small file whose modification time lies daysBack days in the past, so pruning by age
// can be tested without waiting.
void Touch(const QString& path, int daysBack)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("x\r\n");
    // Buffered bytes must be written before the time is set; a write at close would move the
    // modification time back to now.
    file.flush();
    QVERIFY(
        file.setFileTime(QDateTime::currentDateTime().addDays(-daysBack), QFileDevice::FileModificationTime));
}

// Builds today's log file name from two-digit year, month and day, then the number: on 1 January
// 2026, number 2 gives 260101.2.
QString LogName(int number)
{
    return QDate::currentDate().toString(QStringLiteral("yyMMdd")) + QLatin1Char('.')
        + QString::number(number);
}

} // namespace

class TestMessages : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and each data row, so a flag left on by a
    // failed test can't reach the next one.
    void init()
    {
        SetMessagesRaise(false);
        SetDebugEnabled(false);
    }

    void showMsgKinds_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("type"); // -1: nothing shown
        QTest::newRow("error") << 1 << int(TMessageType::Error);
        QTest::newRow("warning") << 2 << int(TMessageType::Warning);
        QTest::newRow("warning too") << 3 << int(TMessageType::Warning);
        QTest::newRow("plain") << 4 << int(TMessageType::Information);
        QTest::newRow("nothing") << 5 << -1;
        QTest::newRow("above six") << 7 << -1;
        QTest::newRow("largest") << 255 << -1;
    }

    void showMsgKinds()
    {
        QFETCH(int, kind);
        QFETCH(int, type);
        TScriptedUserInterface ui;
        // The bar must come out as a line break. ui is never passed in, yet it records the
        // message, so it has to exist before the call.
        ShowMsg(QStringLiteral("first|second"), kind);
        if (type < 0) {
            QVERIFY(ui.Messages.isEmpty());
            QVERIFY(ui.StatusTexts.isEmpty());
            return;
        }
        QCOMPARE(ui.Messages.size(), 1);
        QCOMPARE(int(ui.Messages[0].first), type);
        QCOMPARE(ui.Messages[0].second, QStringLiteral("first\nsecond"));
    }

    void kindSixShowsTheStatusWindowAndClosesIt()
    {
        TScriptedUserInterface ui;
        ShowMsg(QStringLiteral("Shutting down|soon"), 6);
        QCOMPARE(ui.StatusTexts, QStringList{QStringLiteral("Shutting down\nsoon")});
        // Kind 6 leaves its text in StatusTexts, not in Messages, and the window must be closed
        // again by the time ShowMsg returns.
        QVERIFY(!ui.StatusOpen);
        QVERIFY(ui.Messages.isEmpty());
    }

    void raiseInsteadOfShowing()
    {
        TScriptedUserInterface ui;
        SetMessagesRaise(true);
        try {
            ShowMsg(QStringLiteral("Disk full"), 1);
            // Reached only if ShowMsg returns normally, which would mean that the flag had no
            // effect.
            QFAIL("no exception");
        } catch (const Exception& e) {
            QCOMPARE(e.Message(), QStringLiteral("ErrMsg: Disk full"));
        }
        SetMessagesRaise(false);
        QVERIFY(ui.Messages.isEmpty());
    }

    void questionsBreakLinesAndReturnTheAnswer()
    {
        TScriptedUserInterface ui;
        // Answers are used up in order: Yes makes ConfirmYesNo true, then No and Cancel come back
        // unchanged from AskYesNoCancel.
        ui.Answers = {TYesNoCancel::Yes, TYesNoCancel::No, TYesNoCancel::Cancel};
        QVERIFY(ConfirmYesNo(QStringLiteral("Delete?|Really")));
        QCOMPARE(AskYesNoCancel(QStringLiteral("Save?")), TYesNoCancel::No);
        QCOMPARE(AskYesNoCancel(QStringLiteral("Save?")), TYesNoCancel::Cancel);
        QCOMPARE(ui.Questions.first(), QStringLiteral("Delete?\nReally"));
    }

    // Kind 0 ends the process, so it can't run inside the test itself; a child process does it and
    // the parent checks its exit code and output.
    void abortEndsTheProcessWith255()
    {
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QLatin1String(kChildVariable), QStringLiteral("abort"));
        child.setProcessEnvironment(environment);
        child.start(QCoreApplication::applicationFilePath(), {});
        QVERIFY(child.waitForFinished(60000));
        // The exit code means something only after a normal exit, so a crash is ruled out first.
        QCOMPARE(child.exitStatus(), QProcess::NormalExit);
        QCOMPARE(child.exitCode(), AbortExitCode);
        QVERIFY(child.readAllStandardError().contains("Fatal\nerror"));
        // main prints this text after ShowMsg, so its absence shows that the call never returned.
        QVERIFY(!child.readAllStandardOutput().contains("after the message"));
    }

    void errorLogRecord()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("system/logs/errors"));
        SetErrorLogFolder(folder);
        TScriptedUserInterface ui;
        ErrorLog(QStringLiteral("ads"), QStringLiteral("table distrib"),
            QStringLiteral("Lost\rconnection\r\nnow"), 2, 0, false);
        ErrorLog(QStringLiteral("src"), QString(), QStringLiteral("second"), 2, 0, false);
        QVERIFY(ui.Messages.isEmpty());
        QCOMPARE(ErrorLogFolder(), folder + QLatin1Char('/'));

        const QByteArray text = ReadAll(folder + QLatin1Char('/') + LogName(2));
        // Two records ending in CR LF split into three parts, the last one empty; chopped(1) below
        // removes the CR that stays on a line.
        const QList<QByteArray> lines = text.split('\n');
        QCOMPARE(lines.size(), 3);
        QVERIFY(text.endsWith("\r\n"));
        const QList<QByteArray> fields = lines[0].chopped(1).split('^');
        QCOMPARE(fields.size(), 6);
        QCOMPARE(fields[0], QDate::currentDate().toString(QStringLiteral("MM/dd/yyyy")).toLatin1());
        QVERIFY(QTime::fromString(QString::fromLatin1(fields[1]), QStringLiteral("hh:mm:ss")).isValid());
        QCOMPARE(fields[2], QFileInfo(QCoreApplication::applicationFilePath()).fileName().toUpper().toUtf8());
        QCOMPARE(fields[3], QByteArray("ADS"));
        QCOMPARE(fields[4], QByteArray("TABLE DISTRIB"));
        // A lone CR and a CR LF pair each turn into one space, and the text is put in upper case.
        QCOMPARE(fields[5], QByteArray("LOST CONNECTION NOW"));
        // mid(3) skips date, time and program name; an empty detail still keeps its place between
        // two separators.
        QCOMPARE(lines[1].chopped(1).split('^').mid(3), (QList<QByteArray>{"SRC", "", "SECOND"}));
    }

    void errorLogNumberAndDialog()
    {
        QTemporaryDir dir;
        SetErrorLogFolder(dir.path());
        TScriptedUserInterface ui;
        ErrorLog(QStringLiteral("x"), QStringLiteral("Detail"), QStringLiteral("Message|two"), 7, 0, true);
        // Number 7 lands in the file ending in .1, whereas number 2 in the test above keeps a file
        // of its own.
        QVERIFY(QFile::exists(dir.filePath(LogName(1))));
        QVERIFY(!QFile::exists(dir.filePath(LogName(7))));
        QCOMPARE(ui.Messages.size(), 1);
        QCOMPARE(ui.Messages[0].first, TMessageType::Error);
        // With the last argument true the record is also shown: detail first, then the message,
        // its bar turned into a line break.
        QCOMPARE(ui.Messages[0].second, QStringLiteral("Detail\nMessage\ntwo"));
    }

    void errorLogPruning_data()
    {
        QTest::addColumn<int>("keepDays");
        QTest::addColumn<QStringList>("left");
        const QStringList all{QStringLiteral("080101.1"), QStringLiteral("080101.2"),
            QStringLiteral("080101.3"), QStringLiteral("1080101.1"), QStringLiteral("notes.txt"),
            QStringLiteral("260101.2")};
        // -1 selects the 60-day limit: the 61-day-old files .1 and .2 go, the 30-day-old one
        // stays. The suffix .3, the seven-digit date part and notes.txt are left alone though just
        // as old.
        QTest::newRow("60 days by default")
            << -1
            << QStringList{QStringLiteral("080101.3"), QStringLiteral("1080101.1"),
                   QStringLiteral("260101.2"), QStringLiteral("notes.txt")};
        QTest::newRow("0 prunes nothing") << 0 << all;
        // With 10 days the 30-day-old 260101.2 goes as well.
        QTest::newRow("10 days") << 10
                                 << QStringList{QStringLiteral("080101.3"), QStringLiteral("1080101.1"),
                                        QStringLiteral("notes.txt")};
    }

    void errorLogPruning()
    {
        QFETCH(int, keepDays);
        QFETCH(QStringList, left);
        QTemporaryDir dir;
        SetErrorLogFolder(dir.path());
        for (const char* old : {"080101.1", "080101.2", "080101.3", "1080101.1", "notes.txt"})
            Touch(dir.filePath(QLatin1String(old)), 61);
        Touch(dir.filePath(QStringLiteral("260101.2")), 30);
        ErrorLog(QStringLiteral("x"), QString(), QStringLiteral("y"), 1, keepDays, false);
        // ErrorLog also writes its own record, so today's file joins the expected list, which is
        // sorted because lists are compared in order.
        left.append(LogName(1));
        left.sort();
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files, QDir::Name), left);
    }

    void errorLogFailsSilently()
    {
        QTemporaryDir dir;
        // A plain file stands where the log folder's parent should be, so the folder can't be
        // created. Even with the dialog argument true, nothing is shown.
        const QString blocker = dir.filePath(QStringLiteral("file"));
        Touch(blocker, 0);
        SetErrorLogFolder(blocker + QStringLiteral("/errors"));
        TScriptedUserInterface ui;
        ErrorLog(QStringLiteral("x"), QString(), QStringLiteral("y"), 2, -1, true);
        QVERIFY(ui.Messages.isEmpty());
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("file")});
    }

    void debugLog()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("debug.log"));
        SetDebugLogFile(path);
        // While debugging is off, the file isn't even created.
        DebugLog(QStringLiteral("Print"), QStringLiteral("off"));
        QVERIFY(!QFile::exists(path));
        SetDebugEnabled(true);
        DebugLog(QStringLiteral("Print"), QStringLiteral("on"));
        const QByteArray line = ReadAll(path);
        QVERIFY2(line.endsWith(" Print: on\r\n"), line.constData());
        // The stamp takes 19 characters: 10 for the date, a space and 8 for the time.
        QVERIFY(
            QDateTime::fromString(QString::fromLatin1(line.left(19)), QStringLiteral("MM/dd/yyyy hh:mm:ss"))
                .isValid());
    }
};

int main(int argc, char* argv[])
{
    // The child branch comes before qExec, so the child runs no tests and can't start further
    // children.
    if (qgetenv(kChildVariable) == "abort") {
        ShowMsg(QStringLiteral("Fatal|error"), 0);
        std::printf("after the message\n");
        return 0;
    }
    QCoreApplication app(argc, argv);
    TestMessages test;
    return QTest::qExec(&test, argc, argv);
}

#include "testmessages.moc"
