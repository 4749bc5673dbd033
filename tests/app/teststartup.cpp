#include "TChildProcess.h"
#include "TPrivateCups.h"
#include "TestFiles.h"

#include "app/Startup.h"
#include "common/ProcessEnd.h"
#include "common/StartupSettings.h"
#include "common/TVelmoraSystem.h"
#include "common/TextUtils.h"
#include "data/ComLog.h"
#include "data/DatabaseConnection.h"
#include "data/TReportStatus.h"
#include "data/TSiteFileOverrides.h"
#include "server/ServerSettings.h"
#include "server/THTTPClientLib.h"
#include "ui/TVmrApplication.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace vmr::common;
using vmr::testing::RunChild;
using vmr::testing::TEchoUserInterface;

namespace {

const QString kChildSwitch = QStringLiteral("--startup-child");
const QString kNoScreen = QStringLiteral("-");

// The installation settings every case starts from; %T is the test's folder.
const QByteArray kAdsIni = "[velmora]\nSerialNumber=4711\n"
                           "ScrambleKey=gEoayVubXvJ0VQoJjZKE8dF6dLzrry2VQEepJtwWek2AnAjsDOF3cy4tPzNraXW\n";

// Child: runs the start-up for the given program, screen width and parameters and writes
// the settings it left.
int RunStartupChild(const QStringList& arguments)
{
    TEchoUserInterface ui;
    vmr::app::TStartupOptions options;
    options.ProgramPath = arguments.value(0);
    if (arguments.value(1) != kNoScreen)
        options.ScreenWidth = arguments.value(1).toInt();
    options.Parameters = arguments.mid(2);
    vmr::app::RunStartUp(options);

    const auto echo = [](const char* name, const QString& value) {
        TEchoUserInterface::Echo(QLatin1String(name) + QLatin1Char('=') + value);
    };
    TEchoUserInterface::Echo(QStringLiteral("STARTED"));
    echo("gProgramName", gProgramName);
    echo("gProcessId",
        gProcessId == QString::number(QCoreApplication::applicationPid()) ? QStringLiteral("own")
                                                                          : gProcessId);
    echo("gBinPath", gBinPath);
    echo("gRootPath", gRootPath);
    echo("gHostRoot_Path", gHostRoot_Path);
    echo("gDataDictionary", gDataDictionary);
    echo("gAllowHTTPCompression", YesNo(gAllowHTTPCompression));
    echo("gServerType", QString::number(static_cast<int>(gServerType)));
    echo("gHosted", YesNo(gHosted));
    echo("gHostURL", gHostURL);
    echo("gSource", gSource);
    echo("gTextLineWidth", QString::number(gTextLineWidth));
    echo("gSharedPath", gSharedPath);
    echo("gSitesPath", gSitesPath);
    echo("gAppDataPath", gAppDataPath);
    echo("scrambleKey", YesNo(ScrambleKeySet()));
    echo("requestLibrary", YesNo(vmr::server::gHTTPClientLib != nullptr));
    const QStringList statusCodes
        = vmr::data::gReportStatus ? vmr::data::gReportStatus->Entries() : QStringList();
    echo("dataModules",
        YesNo(vmr::data::gComLog && !vmr::data::gComLog->FTable.Active() && statusCodes.size() == 17
            && statusCodes.first() == QLatin1String("UN=UNTYPED")
            && statusCodes.last() == QLatin1String("RD=DELETED") && vmr::data::gSiteFileOverrides
            && vmr::data::gSiteFileOverrides->FList.isEmpty()));
    echo("databaseConnection", YesNo(vmr::data::gAdsConnection != nullptr));
    echo("databaseUser", vmr::data::gDatabaseSettings.User);
    echo("serverAnswerLimit", QString::number(vmr::server::ServerAnswerLimit()));
    if (gVelmoraSystem)
        echo("version", gVelmoraSystem->Version());
    RunProcessCleanup();
    echo("cleared",
        YesNo(gProgramName.isEmpty() && gRootPath.isEmpty() && !gVelmoraSystem && !vmr::data::gComLog
            && !vmr::data::gReportStatus && !vmr::data::gSiteFileOverrides));
    return 0;
}

} // namespace

class TestStartup : public QObject {
    Q_OBJECT

private:
    QTemporaryDir FDir;

    QString Path(const QString& relative) const { return FDir.filePath(relative); }

    void Write(const QString& relative, const QByteArray& bytes)
    {
        const QString path = Path(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(bytes).replace("%T", FDir.path().toUtf8()));
    }

    // Lines of every velmora.log under the test folder, without their time stamps.
    QStringList HostedLog() const
    {
        QStringList lines;
        QDirIterator it(
            FDir.path(), {QStringLiteral("velmora.log")}, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            QFile file(it.next());
            if (file.open(QIODevice::ReadOnly)) {
                const QStringList stamped
                    = QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
                for (const QString& line : stamped)
                    lines << QStringLiteral("LOG: ") + line.mid(20);
            }
        }
        return lines;
    }

    vmr::testing::TChildResult Start(const QString& program, const QString& screen,
        const QStringList& parameters, const QString& cupsServer = QString())
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("TMPDIR"), Path(QStringLiteral("tmp")));
        environment.insert(QStringLiteral("AppData"), Path(QStringLiteral("appdata")));
        environment.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
        environment.insert(QStringLiteral("HOME"), Path(QStringLiteral("home")));
        environment.insert(QStringLiteral("CUPS_SERVER"),
            cupsServer.isEmpty() ? Path(QStringLiteral("no-cups.sock")) : cupsServer);
        QDir().mkpath(Path(QStringLiteral("tmp")));
        QDir().mkpath(Path(QStringLiteral("cwd")));
        QStringList arguments{kChildSwitch, Path(program), screen};
        for (const QString& parameter : parameters)
            arguments << QString(parameter).replace(QStringLiteral("%T"), FDir.path());
        return RunChild(arguments, environment, Path(QStringLiteral("cwd")));
    }

private slots:
    void init()
    {
        QVERIFY(FDir.isValid());
        QVERIFY2(
            !QFile::exists(QStringLiteral("/etc/velmora/ads.ini")), "an installed ads.ini would be found");
    }

    void cleanup()
    {
        QDir(FDir.path()).removeRecursively();
        QDir().mkpath(FDir.path());
    }

    void startUp_data()
    {
        QTest::addColumn<QString>("program"); // the running program, under the test folder
        QTest::addColumn<QString>("screen"); // width, or kNoScreen
        QTest::addColumn<QStringList>("parameters");
        QTest::addColumn<QStringList>("files"); // "path=content"; a path ending in "/" is a folder
        QTest::addColumn<QStringList>("expected"); // lines of the child's output
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<bool>("starts");

        const QString program = QStringLiteral("velmora/bin/velmora-print");
        const QString ads = QStringLiteral("velmora/bin/ads.ini=") + QString::fromLatin1(kAdsIni);
        const QString noRoot
            = QStringLiteral("MESSAGE: uGlobal.Initialization: No RootPath specified in the ADS.INI file");

        QTest::newRow("root from the program path")
            << program << QStringLiteral("1024") << QStringList() << QStringList{ads}
            << QStringList{QStringLiteral("STARTED"), QStringLiteral("gProgramName=VELMORA-PRINT"),
                   QStringLiteral("gProcessId=own"), QStringLiteral("gBinPath=%T/velmora/bin/"),
                   QStringLiteral("gRootPath=%T/velmora/"), QStringLiteral("gHostRoot_Path="),
                   QStringLiteral("gDataDictionary=velmorashared.add"),
                   QStringLiteral("gAllowHTTPCompression=Y"), QStringLiteral("gServerType=0"),
                   QStringLiteral("gHosted=N"), QStringLiteral("gHostURL="), QStringLiteral("gSource=3"),
                   QStringLiteral("gTextLineWidth=75"),
                   QStringLiteral("gSharedPath=%T/velmora/system/shared/"),
                   QStringLiteral("gSitesPath=%T/velmora/system/sites/"),
                   QStringLiteral("gAppDataPath=%T/appdata/velmora/"), QStringLiteral("scrambleKey=Y"),
                   QStringLiteral("version=6.00"), QStringLiteral("cleared=Y")}
            << 0 << true;
        QTest::newRow("folder without bin is the root")
            << QStringLiteral("plain/velmora-print") << kNoScreen << QStringList()
            << QStringList{QStringLiteral("plain/ads.ini=") + QString::fromLatin1(kAdsIni)}
            << QStringList{QStringLiteral("gBinPath=%T/plain/"), QStringLiteral("gRootPath=%T/plain/")} << 0
            << true;
        QTest::newRow("ads.ini on the search path, settings of ads.ini")
            << program << kNoScreen << QStringList()
            << QStringList{QStringLiteral("cwd/ads.ini=") + QString::fromLatin1(kAdsIni)
                       + QStringLiteral(
                           "RootPath=/srv/root\nDataDictionaryName=abc\nAllowHTTPCompression=0\n"),
                   QStringLiteral("velmora/bin/version.ini=[velmora]\nVersion=6.10\n")}
            << QStringList{QStringLiteral("gHostRoot_Path=/srv/root/"),
                   QStringLiteral("gDataDictionary=abc.add"), QStringLiteral("gAllowHTTPCompression=N"),
                   QStringLiteral("version=6.10")}
            << 0 << true;
        QTest::newRow("dictionary with .ADD kept")
            << program << kNoScreen << QStringList()
            << QStringList{ads + QStringLiteral("DataDictionaryName=abc.ADD\n")}
            << QStringList{QStringLiteral("gDataDictionary=abc.ADD")} << 0 << true;
        QTest::newRow("/RootPath= with a value")
            << program << kNoScreen << QStringList{QStringLiteral("/rootpath=%T/other")} << QStringList{ads}
            << QStringList{QStringLiteral("gRootPath=%T/other/"),
                   QStringLiteral("gSharedPath=%T/other/system/shared/")}
            << 0 << true;
        QTest::newRow("/RootPath= empty") << program << kNoScreen << QStringList{QStringLiteral("/RootPath=")}
                                          << QStringList{ads} << QStringList{noRoot} << 0 << false;
        QTest::newRow("ads.ini missing")
            << program << kNoScreen << QStringList() << QStringList()
            << QStringList{QStringLiteral("MESSAGE: uGlobal.Initialization: Cannot locate the ADS.INI file")}
            << 0 << false;
        QTest::newRow("source from system.ini")
            << program << kNoScreen << QStringList()
            << QStringList{ads, QStringLiteral("velmora/system/shared/system.ini=[system]\nSource=12\n")}
            << QStringList{QStringLiteral("gSource=1")} << 0 << true;
        QTest::newRow("/Source= empty")
            << program << kNoScreen << QStringList{QStringLiteral("/Source=")}
            << QStringList{ads, QStringLiteral("velmora/system/shared/system.ini=[system]\nSource=1\n")}
            << QStringList{QStringLiteral("gSource=3")} << 0 << true;
        QTest::newRow("/Source=12") << program << kNoScreen << QStringList{QStringLiteral("/Source=12")}
                                    << QStringList{ads} << QStringList{QStringLiteral("gSource=1")} << 0
                                    << true;
        QTest::newRow("host address from the local settings")
            << program << kNoScreen << QStringList()
            << QStringList{ads,
                   QStringLiteral(
                       "appdata/velmora/LocalSettings_4711.ini=[settings]\nHostURL=https://h.example\n")}
            << QStringList{QStringLiteral("gHostURL=https://h.example/")} << 0 << true;
        QTest::newRow("RemoteADS makes the server remote")
            << program << kNoScreen << QStringList()
            << QStringList{ads, QStringLiteral("velmora/system/RemoteADS/")}
            << QStringList{QStringLiteral("gServerType=1")} << 0 << true;
        QTest::newRow("screen 800 wide")
            << program << QStringLiteral("800") << QStringList() << QStringList{ads}
            << QStringList{QStringLiteral("STARTED")} << 0 << true;
        QTest::newRow("screen 640 wide")
            << program << QStringLiteral("640") << QStringList() << QStringList{ads}
            << QStringList{QStringLiteral(
                   "MESSAGE: Velmora requires a minimum video resolution of 800 X 600")}
            << 0 << false;
        QTest::newRow("system down") << program << kNoScreen << QStringList()
                                     << QStringList{ads, QStringLiteral("velmora/system/shared/system.down=")}
                                     << QStringList{QStringLiteral("STATUS: ")
                                            + QLatin1String(SystemDownMessage)}
                                     << 0 << false;
        QTest::newRow("this program down")
            << program << kNoScreen << QStringList()
            << QStringList{ads, QStringLiteral("velmora/system/shared/velmora-print.down=")}
            << QStringList{QStringLiteral("STATUS: ") + QLatin1String(SystemDownMessage)} << 0 << false;
        QTest::newRow("another program down")
            << program << kNoScreen << QStringList()
            << QStringList{ads, QStringLiteral("velmora/system/shared/qvclient.down=")}
            << QStringList{QStringLiteral("STARTED")} << 0 << true;
        QTest::newRow("request server: no screen or down check")
            << QStringLiteral("velmora/bin/qvreqsvr") << QStringLiteral("640") << QStringList()
            << QStringList{QStringLiteral("velmora/bin/ads.ini=") + QString::fromLatin1(kAdsIni),
                   QStringLiteral("velmora/system/shared/system.down=")}
            << QStringList{QStringLiteral("STARTED"), QStringLiteral("gProgramName=QVREQSVR")} << 0 << true;
        QTest::newRow("browser host stops at once")
            << QStringLiteral("velmora/bin/iexplore.exe") << QStringLiteral("640") << QStringList()
            << QStringList()
            << QStringList{QStringLiteral("STARTED"), QStringLiteral("gProgramName=IEXPLORE"),
                   QStringLiteral("gRootPath=")}
            << 0 << true;
        QTest::newRow("hosted: settings of ads.ini")
            << QStringLiteral("host/w3wp.exe") << QStringLiteral("640") << QStringList()
            << QStringList{QStringLiteral("host/ads.ini=[velmora]\nRootPath=%T/hosted\nServerType=Remote\n")}
            << QStringList{QStringLiteral("gHosted=Y"), QStringLiteral("gRootPath=%T/hosted/"),
                   QStringLiteral("gBinPath=%T/hosted/bin/"), QStringLiteral("gServerType=1"),
                   QStringLiteral("gSource=1")}
            << 0 << true;
        QTest::newRow("hosted: report goes to velmora.log")
            << QStringLiteral("host/dllhost.exe") << kNoScreen << QStringList() << QStringList()
            << QStringList{QStringLiteral("LOG: Cannot locate the ADS.INI file")} << 0 << false;
        QTest::newRow("no serial number")
            << program << kNoScreen << QStringList()
            << QStringList{QStringLiteral("velmora/bin/ads.ini=[velmora]\n")}
            << QStringList{QStringLiteral(
                   "MESSAGE: TVelmoraSystem.LocalSettingsIniFilename: the installation serial "
                   "number is empty (SerialNumber in the section [velmora] of ads.ini)")}
            << 1 << false;
    }

    void startUp()
    {
        QFETCH(QString, program);
        QFETCH(QString, screen);
        QFETCH(QStringList, parameters);
        QFETCH(QStringList, files);
        QFETCH(QStringList, expected);
        QFETCH(int, exitCode);
        QFETCH(bool, starts);
        for (const QString& file : files) {
            const QString path = file.section(QLatin1Char('='), 0, 0);
            if (path.endsWith(QLatin1Char('/')))
                QDir().mkpath(Path(path));
            else
                Write(path, file.section(QLatin1Char('='), 1).toUtf8());
        }

        const auto result = Start(program, screen, parameters);
        QVERIFY2(result.Finished, qPrintable(result.Errors));
        const QStringList output = result.Lines + HostedLog();
        for (QString line : expected) {
            line.replace(QStringLiteral("%T"), FDir.path());
            QVERIFY2(output.contains(line),
                qPrintable(line + QStringLiteral("\n--- got:\n") + output.join(QLatin1Char('\n'))));
        }
        QCOMPARE(output.contains(QStringLiteral("STARTED")), starts);
        QCOMPARE(result.ExitCode, exitCode);
    }

    void startUpCreatesTheFolderTableAndUpdatesTheProgram()
    {
        Write(QStringLiteral("velmora/bin/ads.ini"),
            kAdsIni + "ServerAnswerLimit=3\n[database]\nUser=clinic\n");
        Write(QStringLiteral("velmora/bin/qvsoft.new"), "new version");
        const auto result = Start(QStringLiteral("velmora/bin/velmora-print"), kNoScreen, {});
        for (const char* line : {"STARTED", "requestLibrary=Y", "serverAnswerLimit=3145728", "dataModules=Y",
                 "databaseConnection=N", "databaseUser=clinic"})
            QVERIFY2(
                result.Lines.contains(QLatin1String(line)), qPrintable(result.Lines.join(QLatin1Char('\n'))));
        for (const char* folder : {"public", "system/shared", "system/users", "system/sites",
                 "system/web/files", "system/voice", "system/web/FaxFiles", "../appdata/velmora"})
            QVERIFY2(QFileInfo(Path(QStringLiteral("velmora/")) + QLatin1String(folder)).isDir(), folder);
        QVERIFY(!QFileInfo::exists(Path(QStringLiteral("velmora/system/logs/errors"))));
        QVERIFY(!QFileInfo::exists(Path(QStringLiteral("velmora/bin/qvsoft.new"))));
        QFile updated(Path(QStringLiteral("velmora/bin/qvsoft")));
        QVERIFY(updated.open(QIODevice::ReadOnly));
        QCOMPARE(updated.readAll(), QByteArray("new version"));
    }

    void createdFoldersAreGroupWritable_data()
    {
        QTest::addColumn<int>("userMask");
        QTest::addColumn<int>("folderMode");
        QTest::newRow("022") << 022 << 0775;
        QTest::newRow("027") << 027 << 0770;
        QTest::newRow("077") << 077 << 0770;
    }

    // Users of the group velmora share the installation's folders: what start-up makes
    // there the group may write, whatever the user's mask; others get no more than it allows.
    void createdFoldersAreGroupWritable()
    {
        QFETCH(int, userMask);
        QFETCH(int, folderMode);
        Write(QStringLiteral("velmora/bin/ads.ini"), kAdsIni);
        const mode_t previous = ::umask(static_cast<mode_t>(userMask));
        const auto result = Start(QStringLiteral("velmora/bin/velmora-print"), kNoScreen, {});
        ::umask(previous);
        QVERIFY2(result.Lines.contains(QStringLiteral("STARTED")),
            qPrintable(result.Lines.join(QLatin1Char('\n'))));
        for (const char* folder : {"public", "system", "system/shared", "system/web/FaxFiles"}) {
            struct stat status { };
            QCOMPARE(
                ::stat(
                    QFile::encodeName(Path(QStringLiteral("velmora/")) + QLatin1String(folder)).constData(),
                    &status),
                0);
            QCOMPARE(int(status.st_mode & 07777), folderMode);
        }
    }

    void faxPrinterAsDefaultStopsTheProgram_data()
    {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<bool>("starts");
        // Print-system names hold no blanks: "Print to Fax" is installed as Print_to_Fax.
        QTest::newRow("Print to Fax") << QStringLiteral("Print_to_Fax") << false;
        QTest::newRow("Print to Fax 2") << QStringLiteral("Print_to_Fax_2") << true;
    }

    void faxPrinterAsDefaultStopsTheProgram()
    {
        QFETCH(QString, printer);
        QFETCH(bool, starts);
        vmr::testing::TPrivateCups cups;
        QVERIFY2(cups.Start(), qPrintable(cups.ErrorText()));
        QVERIFY2(
            cups.AddPrinterWithoutTrays(printer) && cups.SetDefault(printer), qPrintable(cups.ErrorText()));
        Write(QStringLiteral("velmora/bin/ads.ini"), kAdsIni);

        const auto result = Start(QStringLiteral("velmora/bin/velmora-print"), kNoScreen, {}, cups.Server());
        QVERIFY2(result.Finished, qPrintable(result.Errors));
        QCOMPARE(result.Lines.contains(QStringLiteral("STARTED")), starts);
        QCOMPARE(result.Lines.contains(
                     QStringLiteral("MESSAGE: Cannot have \"Print to Fax\" as your default printer")),
            !starts);
        QCOMPARE(result.ExitCode, 0);
    }

    void hostURLSwitchSavesTheLocalSettings()
    {
        Write(QStringLiteral("velmora/bin/ads.ini"), kAdsIni);
        const auto result = Start(QStringLiteral("velmora/bin/velmora-print"), kNoScreen,
            {QStringLiteral("/HostURL=https://vm.example/app")});
        QVERIFY(result.Lines.contains(QStringLiteral("gHostURL=https://vm.example/app/")));
        QFile local(Path(QStringLiteral("appdata/velmora/LocalSettings_4711.ini")));
        QVERIFY(local.open(QIODevice::ReadOnly));
        QVERIFY(local.readAll().contains("HostURL=https://vm.example/app/"));
    }
};

int main(int argc, char** argv)
{
    vmr::ui::TVmrApplication app(argc, argv);
    if (argc >= 4 && QString::fromLocal8Bit(argv[1]) == kChildSwitch)
        return RunStartupChild(app.arguments().mid(2));
    TestStartup test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "teststartup.moc"
