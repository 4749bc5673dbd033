#include "TChildProcess.h"

#include "common/AppErrors.h"
#include "common/FileUtils.h"
#include "common/Messages.h"
#include "common/ProcessEnd.h"
#include "common/StartupSettings.h"
#include "common/TVelmoraSystem.h"
#include "data/DatabaseConnection.h"
#include "data/EADSDatabaseError.h"
#include "ui/AppShutdown.h"
#include "ui/TExceptionHandlerScope.h"
#include "ui/TFormAppExceptions.h"
#include "ui/TVmrApplication.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace vmr::common;
using vmr::testing::RunChild;
using vmr::testing::TEchoUserInterface;
using vmr::testing::TScriptedUserInterface;
using vmr::ui::TFormAppExceptions;

namespace {

const QString kChildSwitch = QStringLiteral("--handler-child");

void WriteFile(const QString& path, const QByteArray& bytes = QByteArray())
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The settings start-up would leave for a program of that name in a root under folder.
void SetUpProcess(const QString& folder, const QString& programName)
{
    ClearStartupSettings();
    gProgramName = programName;
    gProcessId = QString::number(QCoreApplication::applicationPid());
    gRootPath = AddBackslash(folder);
    gBinPath = gRootPath + QStringLiteral("bin/");
    gSharedPath = gRootPath + QStringLiteral("system/shared/");
    gTempPath = gRootPath + QStringLiteral("temp/");
    gAppDataPath = gRootPath + QStringLiteral("appdata/");
    gSource = QStringLiteral("3");
    QDir().mkpath(gSharedPath);
    QDir().mkpath(gTempPath);
    QDir().mkpath(gBinPath);
    SetErrorLogFolder(gRootPath + QStringLiteral("system/logs/errors/"));
}

QStringList ErrorLogLines(const QString& root)
{
    QStringList lines;
    QDirIterator it(root + QStringLiteral("system/logs/errors"), QDir::Files);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly))
            lines += QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    }
    return lines;
}

// Raises the error from inside the event loop, the way a failing command does.
void RaiseFromEventLoop(std::function<void()> raise)
{
    bool ran = false;
    QTimer::singleShot(0, qApp, [&ran, raise] {
        ran = true;
        raise();
    });
    QTRY_VERIFY(ran);
    QCoreApplication::processEvents();
}

class TFakeVoiceClient : public TVoiceClient {
public:
    explicit TFakeVoiceClient(QStringList& calls) : FCalls(calls) { }
    void StartClient(const QString& hostUrl, const QStringList& settings, int mode) override
    {
        FCalls << QStringLiteral("start %1 %2 %3").arg(hostUrl).arg(settings.size()).arg(mode);
    }
    void StartSession() override { FCalls << QStringLiteral("session"); }

private:
    QStringList& FCalls;
};

// A child scenario: the handler in a process of its own; everything shown is echoed.
int RunChildScenario(const QString& scenario, const QString& folder)
{
    TEchoUserInterface ui;
    SetUpProcess(folder,
        scenario == QLatin1String("hosted") ? QStringLiteral("W3WP") : QStringLiteral("VELMORA-PRINT"));
    gHosted = scenario == QLatin1String("hosted");
    SetProcessCleanup(vmr::ui::CleanupProcess);
    vmr::ui::CreateAppExceptionHandler();
    TFormAppExceptions* handler = vmr::ui::AppExceptionHandler();
    // A temporary file of this process, which the clean-up must take away.
    WriteFile(gTempPath + gProgramName + QLatin1Char('_') + gProcessId + QStringLiteral("_1.TMP"));

    const auto databaseError = [] {
        throw EADSDatabaseError(7200, QStringLiteral("Error 7200: table not found"), QStringLiteral("shared"),
            QStringLiteral("distrib"));
    };
    if (scenario == QLatin1String("database") || scenario == QLatin1String("hosted")) {
        QTimer::singleShot(0, qApp, databaseError);
    } else if (scenario == QLatin1String("lost-connection")) {
        QTimer::singleShot(0, qApp, [] {
            throw vmr::data::EADSDatabaseError(6624, QStringLiteral("Error 6624: connection lost"),
                QStringLiteral("shared"), QStringLiteral("distrib"));
        });
    } else if (scenario == QLatin1String("5066-no")) {
        ui.Answers = {TYesNoCancel::No};
        QTimer::singleShot(
            0, qApp, [] { throw EADSDatabaseError(5066, QStringLiteral("Error 5066: record locked")); });
    } else if (scenario == QLatin1String("second-error")) {
        // The first error's box is open, running events, when the second one arrives.
        ui.PumpEventsInMessageBox = true;
        QTimer::singleShot(0, qApp, databaseError);
        QTimer::singleShot(0, qApp, [] { throw EVmrError(QStringLiteral("Second error")); });
    } else if (scenario == QLatin1String("system-down")) {
        gSource = QStringLiteral("1");
        gVelmoraSystem = std::make_unique<TVelmoraSystem>();
        WriteFile(gSharedPath + QStringLiteral("system.down"));
        handler->TimerSystemDown->setInterval(10);
    }
    QTimer::singleShot(30000, qApp, [] {
        TEchoUserInterface::Echo(QStringLiteral("STILL RUNNING"));
        QCoreApplication::exit(3);
    });
    return QCoreApplication::exec();
}

} // namespace

class TestAppExceptions : public QObject {
    Q_OBJECT

private:
    QTemporaryDir FDir;

    QProcessEnvironment ChildEnvironment() const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("TMPDIR"), FDir.path());
        return environment;
    }

private slots:
    void init()
    {
        QVERIFY(FDir.isValid());
        SetUpProcess(FDir.path(), QStringLiteral("VELMORA-PRINT"));
    }

    void cleanup()
    {
        vmr::ui::CleanupProcess();
        gVelmoraSystem.reset();
        QDir(FDir.path()).removeRecursively();
        QDir().mkpath(FDir.path());
    }

    void ordinaryErrorIsShownAndTheProgramGoesOn()
    {
        TScriptedUserInterface ui;
        vmr::ui::CreateAppExceptionHandler();
        RaiseFromEventLoop([] { throw EVmrError(QStringLiteral("Decryption error- Invalid file format")); });
        QCOMPARE(ui.Messages.size(), 1);
        QCOMPARE(ui.Messages.first().first, TMessageType::Error);
        QCOMPARE(ui.Messages.first().second, QStringLiteral("Decryption error- Invalid file format"));
        QVERIFY(!vmr::ui::AppExceptionHandler()->Terminating());
        QVERIFY(ErrorLogLines(gRootPath).isEmpty());

        // A standard error that is not one of ours reaches the handler as well.
        RaiseFromEventLoop([] { throw std::runtime_error("disk full"); });
        QCOMPARE(ui.Messages.last().second, QStringLiteral("disk full"));
    }

    void databaseError5066AnsweredYesIsLoggedAndTheProgramGoesOn()
    {
        TScriptedUserInterface ui;
        ui.Answers = {TYesNoCancel::Yes};
        vmr::ui::CreateAppExceptionHandler();
        RaiseFromEventLoop([] {
            throw EADSDatabaseError(5066, QStringLiteral("Error 5066: record locked"),
                QStringLiteral("shared"), QStringLiteral("commlog"));
        });
        QCOMPARE(ui.Questions, QStringList{QStringLiteral("Error 5066: record locked\nOK to continue?")});
        QVERIFY(ui.Messages.isEmpty());
        QVERIFY(!vmr::ui::AppExceptionHandler()->Terminating());
        const QStringList log = ErrorLogLines(gRootPath);
        QCOMPARE(log.size(), 1);
        QVERIFY2(
            log.first().endsWith(QStringLiteral("^VELMORA-PRINT^SHAREDCOMMLOG^ERROR 5066: RECORD LOCKED")),
            qPrintable(log.first()));
    }

    void failingHandlerStepsAreShownWithTheWindowName()
    {
        TScriptedUserInterface ui;
        gProgramName = QStringLiteral("QVCLIENT");
        vmr::ui::CreateAppExceptionHandler();
        // A family program restarts the voice client, whose program is missing here.
        RaiseFromEventLoop([] { throw EVmrError(QStringLiteral("The RPC server is unavailable")); });
        QCOMPARE(ui.Messages.size(), 1);
        QCOMPARE(ui.Messages.first().second,
            QStringLiteral("FormAppExceptions: Could not locate the Voice Client program (qvvclient) in the "
                           "\\bin folder"));
    }

    void familyProgramRestartsTheVoiceClient()
    {
        TScriptedUserInterface ui;
        gProgramName = QStringLiteral("QVCLIENT");
        gHostURL = QStringLiteral("https://server.example/");
        WriteFile(TFormAppExceptions::VoiceClientPath());
        QStringList calls;
        vmr::ui::CreateAppExceptionHandler();
        vmr::ui::AppExceptionHandler()->SetVoiceClientFactory(
            [&calls] { return std::make_unique<TFakeVoiceClient>(calls); });
        RaiseFromEventLoop([] { throw EVmrError(QStringLiteral("The RPC server is unavailable")); });
        QCOMPARE(calls,
            (QStringList{QStringLiteral("start https://server.example/ 4 0"), QStringLiteral("session")}));
        QCOMPARE(ui.Messages.size(), 1);
        QCOMPARE(ui.Messages.first().second, QLatin1String(vmr::ui::VoiceClientReloadedMessage));
        QVERIFY(gVoiceClient);
    }

    void editorWindowTakesOverTheHandlerWhileOpen()
    {
        TScriptedUserInterface ui;
        vmr::ui::CreateAppExceptionHandler();
        QStringList seenByEditor;
        {
            const vmr::ui::TExceptionHandlerScope editor([&seenByEditor](std::exception_ptr error) {
                seenByEditor << vmr::ui::TVmrApplication::MessageOf(error);
            });
            RaiseFromEventLoop([] { throw EVmrError(QStringLiteral("in the editor")); });
        }
        RaiseFromEventLoop([] { throw EVmrError(QStringLiteral("after the editor")); });
        QCOMPARE(seenByEditor, QStringList{QStringLiteral("in the editor")});
        QCOMPARE(ui.Messages.size(), 1);
        QCOMPARE(ui.Messages.first().second, QStringLiteral("after the editor"));
    }

    void timerSwitchesItselfOffUnlessTheSourceIsOne_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("stillOn");
        QTest::newRow("source 3") << QStringLiteral("3") << false;
        QTest::newRow("source 1, system up") << QStringLiteral("1") << true;
    }

    void timerSwitchesItselfOffUnlessTheSourceIsOne()
    {
        QFETCH(QString, source);
        QFETCH(bool, stillOn);
        TScriptedUserInterface ui;
        gSource = source;
        gVelmoraSystem = std::make_unique<TVelmoraSystem>();
        TFormAppExceptions handler;
        QVERIFY(handler.TimerSystemDown->isActive());
        QCOMPARE(handler.TimerSystemDown->interval(), 10000);
        handler.TimerSystemDownTimer();
        QCOMPARE(handler.TimerSystemDown->isActive(), stillOn);
        QVERIFY(ui.StatusTexts.isEmpty());
    }

    void cleanupErasesOnlyThisProcessTemporaryFiles()
    {
        const QString mine = gProgramName + QLatin1Char('_') + gProcessId + QLatin1Char('_');
        const QStringList erased{mine + QStringLiteral("1.TMP"), mine + QStringLiteral("27.tmp")};
        const QStringList kept{gProgramName + QLatin1Char('_') + gProcessId + QStringLiteral("0_1.TMP"),
            gProgramName + QStringLiteral("_1_1.TMP"),
            QStringLiteral("QVCLIENT_") + gProcessId + QStringLiteral("_1.TMP"),
            mine + QStringLiteral("1.txt")};
        for (const QString& name : erased + kept)
            WriteFile(gTempPath + name);
        const QString tempPath = gTempPath;
        gVelmoraSystem = std::make_unique<TVelmoraSystem>();
        vmr::ui::CreateAppExceptionHandler();

        vmr::ui::CleanupProcess();
        for (const QString& name : erased)
            QVERIFY2(!QFile::exists(tempPath + name), qPrintable(name));
        for (const QString& name : kept)
            QVERIFY2(QFile::exists(tempPath + name), qPrintable(name));
        QVERIFY(!gVelmoraSystem);
        QVERIFY(!vmr::ui::AppExceptionHandler());
        QVERIFY(gProgramName.isEmpty() && gTempPath.isEmpty());
        QCOMPARE(gSource, QStringLiteral("4"));
    }

    // A family program meets a lost connection: the handler reconnects instead of showing it.
    void familyProgramReconnectsTheDatabase_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("connectFails");
        QTest::newRow("6624") << QStringLiteral("Error 6624: connection lost") << false;
        QTest::newRow("closed dataset, not connected")
            << QStringLiteral("Cannot perform this operation (vStr) on a closed dataset (people)") << true;
    }

    void familyProgramReconnectsTheDatabase()
    {
        QFETCH(QString, message);
        QFETCH(bool, connectFails);
        TScriptedUserInterface ui;
        gProgramName = QStringLiteral("QVCLIENT");
        gHostRoot_Path = gRootPath;
        gDataDictionary = QStringLiteral("velmorashared.add");
        vmr::data::OpenAdsConnection(true);
        if (connectFails) {
            QDir(gSharedPath).removeRecursively();
            QVERIFY_THROWS_EXCEPTION(vmr::data::EADSDatabaseError, vmr::data::OpenAdsConnection(true));
            QDir().mkpath(gSharedPath);
        } else {
            QVERIFY(QFile::remove(vmr::data::gAdsConnection->ConnectPath()));
        }
        // Every attempt of a reconnection asks the server check first.
        int attempts = 0;
        vmr::data::gAdsConnectionCheck = [&attempts] { ++attempts; };
        vmr::ui::CreateAppExceptionHandler();
        RaiseFromEventLoop([message] { throw vmr::data::EADSDatabaseError(1, message); });
        QVERIFY(ui.Messages.isEmpty());
        vmr::data::gAdsConnectionCheck = nullptr;
        QCOMPARE(attempts, 1);
        QVERIFY(vmr::data::gAdsConnection);
        QVERIFY(vmr::data::gAdsConnection->IsAlive());
    }

    void errorsThatEndTheProgram_data()
    {
        QTest::addColumn<QString>("scenario");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("output");
        QTest::addColumn<QString>("logged");
        const QString terminated
            = QStringLiteral("Error 7200: table not found (shareddistrib).  Program will be terminated");
        QTest::newRow("database error")
            << QStringLiteral("database") << 1 << QStringList{QStringLiteral("MESSAGE: ") + terminated}
            << terminated;
        QTest::newRow("lost connection in this program")
            << QStringLiteral("lost-connection") << 1
            << QStringList{QStringLiteral(
                   "MESSAGE: Error 6624: connection lost (shareddistrib).  Program will be terminated")}
            << QStringLiteral("Error 6624: connection lost (shareddistrib).  Program will be terminated");
        QTest::newRow("5066 answered no")
            << QStringLiteral("5066-no") << 1
            << QStringList{QStringLiteral("QUESTION: Error 5066: record locked"),
                   QStringLiteral("OK to continue?"),
                   QStringLiteral("MESSAGE: Error 5066: record locked.  Program will be terminated")}
            << QStringLiteral("Error 5066: record locked.  Program will be terminated");
        QTest::newRow("second error while terminating")
            << QStringLiteral("second-error") << 1 << QStringList{QStringLiteral("MESSAGE: ") + terminated}
            << terminated;
        QTest::newRow("hosted process only logs")
            << QStringLiteral("hosted") << 1 << QStringList()
            << QStringLiteral("Error 7200: table not found (shareddistrib).  Program halted.");
        QTest::newRow("system marked down, source 1")
            << QStringLiteral("system-down") << 0
            << QStringList{QLatin1String("STATUS: ") + QLatin1String(vmr::ui::ShuttingDownMessage)}
            << QString();
    }

    void errorsThatEndTheProgram()
    {
        QFETCH(QString, scenario);
        QFETCH(int, exitCode);
        QFETCH(QStringList, output);
        QFETCH(QString, logged);
        const QString root = FDir.filePath(QStringLiteral("child"));
        const auto result = RunChild({kChildSwitch, scenario, root}, ChildEnvironment());
        QVERIFY2(result.Finished, qPrintable(result.Errors));
        QCOMPARE(result.Lines, output);
        QCOMPARE(result.ExitCode, exitCode);

        const QStringList log = ErrorLogLines(AddBackslash(root));
        if (logged.isEmpty()) {
            QVERIFY(log.isEmpty());
        } else {
            QCOMPARE(log.size(), 1);
            QVERIFY2(log.first().endsWith(QLatin1Char('^') + logged.toUpper()), qPrintable(log.first()));
        }
        // The clean-up ran: the child's temporary file is gone.
        QCOMPARE(QDir(root + QStringLiteral("/temp")).entryList(QDir::Files), QStringList());
    }
};

int main(int argc, char** argv)
{
    vmr::ui::TVmrApplication app(argc, argv);
    if (argc == 4 && QString::fromLocal8Bit(argv[1]) == kChildSwitch)
        return RunChildScenario(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    TestAppExceptions test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "testappexceptions.moc"
