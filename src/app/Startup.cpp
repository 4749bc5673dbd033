#include "app/Startup.h"

#include "common/DateUtils.h"
#include "common/FileUtils.h"
#include "common/MachineInfo.h"
#include "common/Messages.h"
#include "common/ProcessEnd.h"
#include "common/StartupSettings.h"
#include "common/TIniFile.h"
#include "common/TVelmoraSystem.h"
#include "common/TextUtils.h"
#include "data/ComLog.h"
#include "data/DatabaseConnection.h"
#include "data/TAdsSettings.h"
#include "data/TReportStatus.h"
#include "data/TSiteFileOverrides.h"
#include "intake/IntakeSettings.h"
#include "print/Printers.h"
#include "server/ServerSettings.h"
#include "server/THTTPClientLib.h"
#include "ui/AppShutdown.h"
#include "ui/TVmrApplication.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>

#ifndef Q_OS_WIN
#include <sys/stat.h>
#endif

namespace vmr::app {

using namespace common;

namespace {

const QString kVelmora = QStringLiteral("velmora");
const QString kAdsIni = QStringLiteral("ads.ini");

#ifdef Q_OS_WIN
const QString kExecutableSuffix = QStringLiteral(".exe");
#else
const QString kExecutableSuffix;
#endif

// A fatal condition: an error box, or in a host process a line of velmora.log; then the
// process ends.
[[noreturn]] void ReportAndEnd(const QString& message, const QString& hostedMessage)
{
    if (gHosted)
        AppendLine(WindowsDirectory() + QStringLiteral("velmora.log"), hostedMessage, true);
    else
        ShowMsg(message, TMsgKind::Error);
    EndProcess(0);
}

[[noreturn]] void ReportAndEnd(const QString& message)
{
    ReportAndEnd(message, message);
}

// A switch's value is at most 99 characters.
bool SwitchValue(const QString& key, QString& value, const QStringList& parameters)
{
    const bool found = CommandLineValue(key, value, parameters);
    value.truncate(99);
    return found;
}

QString FolderSetting(const TIniFile& ini, const QString& key)
{
    return AddBackslash(ini.ReadString(kVelmora, key, QString()));
}

QString NormalizedDataDictionary(const QString& name)
{
    if (FieldOf(name, 2, QLatin1Char('.')).compare(QLatin1String("add"), Qt::CaseInsensitive) == 0)
        return name;
    return name + QStringLiteral(".add");
}

// Program folder first, then the rest of the search path.
QString FindAdsIni(const QString& binPath)
{
    if (QFileInfo(binPath + kAdsIni).isFile())
        return QFileInfo(binPath + kAdsIni).absoluteFilePath();
    return FindOnSearchPath(kAdsIni);
}

QString Folder(const QString& relative)
{
    return gRootPath + QString(relative).replace(QLatin1Char('\\'), PathDelimiter);
}

void BuildFolderTable()
{
    gPublicPath = Folder(QStringLiteral("public\\"));
    gSharedPath = Folder(QStringLiteral("system\\shared\\"));
    gUsersPath = Folder(QStringLiteral("system\\users\\"));
    gSitesPath = Folder(QStringLiteral("system\\sites\\"));
    gWebFilesPath = Folder(QStringLiteral("system\\web\\files\\"));
    gVoicePath = Folder(QStringLiteral("system\\voice\\"));
    gFaxFilesPath = Folder(QStringLiteral("system\\web\\FaxFiles\\"));
    gTempPath = TempDirectory();
    gAppDataPath = AppDataFolder(kVelmora);
    for (const QString* folder :
        {&gSharedPath, &gUsersPath, &gSitesPath, &gWebFilesPath, &gVoicePath, &gPublicPath, &gFaxFilesPath}) {
        try {
            EnsureDirectoryEx(*folder);
        } catch (const std::exception&) {
            // A folder that cannot be made shows up where it is used.
        }
    }
    SetErrorLogFolder(Folder(QStringLiteral("system\\logs\\errors\\")));
}

// The settings of ads.ini that other parts of the program read themselves.
void PassOnInstallationSettings(const TIniFile& ini)
{
    intake::SetIntakeSettingsFile(gAdsIniPath);
    server::SetServerSettingsFile(gAdsIniPath);
    data::gDatabaseSettings = data::TDatabaseSettings::Read(ini, QFileInfo(gAdsIniPath).absolutePath());
    const QString scrambleKey = ini.ReadString(kVelmora, QStringLiteral("ScrambleKey"), QString());
    if (!scrambleKey.isEmpty())
        SetScrambleKey(scrambleKey.toLatin1());
}

// The installation's folders belong to the group velmora (mode 2775), whose users share
// what the program writes there: the group gets the owner's permissions on everything the
// process makes; what "others" get stays as the user's mask says.
void ShareCreatedFilesWithGroup()
{
#ifndef Q_OS_WIN
    const mode_t mask = ::umask(0);
    ::umask((mask & ~mode_t(S_IRWXG)) | ((mask & S_IRWXU) >> 3));
#endif
}

void UpdateProgram()
{
    const QString update = gBinPath + QStringLiteral("qvsoft.new");
    if (FileFound(update) && CopyFileChecked(update, gBinPath + QStringLiteral("qvsoft") + kExecutableSuffix))
        EraseFile(update);
}

void CheckDefaultPrinter()
{
    QString printer;
    try {
        printer = print::CurrentPrinterName();
    } catch (...) {
        return;
    }
    // Print-system names cannot hold blanks, so "Print_to_Fax" is the same printer.
    printer = TrimRightText(printer).toUpper();
    printer.replace(QLatin1Char('_'), QLatin1Char(' '));
    if (printer == QLatin1String("PRINT TO FAX") && gProgramName != QLatin1String("QVREQSVR"))
        ReportAndEnd(QStringLiteral("Cannot have \"Print to Fax\" as your default printer"));
}

void CheckScreen(const std::optional<int>& screenWidth)
{
    int width = 0;
    if (screenWidth)
        width = *screenWidth;
    else if (const QScreen* screen = QGuiApplication::primaryScreen())
        width = screen->geometry().width();
    else
        return;
    if (width < MinimumScreenWidth && gProgramName != QLatin1String("QVREQSVR"))
        ReportAndEnd(QStringLiteral("Velmora requires a minimum video resolution of 800 X 600"));
}

} // namespace

TStartupOptions TStartupOptions::FromProcess()
{
    TStartupOptions options;
    if (QCoreApplication::instance()) {
        options.ProgramPath = QCoreApplication::applicationFilePath();
        options.Parameters = QCoreApplication::arguments().mid(1);
    }
    return options;
}

void ModuleSetUp()
{
    SetStandardFormats();
    SetDebugEnabled(false);
    SetDebugLogFile(QString());
    data::gAdsSettings = data::TAdsSettings();
    SetStandardFormats();
    data::gComLog = std::make_unique<data::ComLog>();
    data::gReportStatus = std::make_unique<data::TReportStatus>();
    data::gSiteFileOverrides = std::make_unique<data::TSiteFileOverrides>();
    server::gHTTPClientLib = std::make_unique<server::THTTPClientLib>();
    data::gAdsConnectionCheck = [] {
        if (server::gHTTPClientLib)
            server::gHTTPClientLib->CheckAdsConnection();
    };
}

void StartUp(const TStartupOptions& options)
{
    // Who is running.
    gSource = QStringLiteral("4");
    gServerType = TServerType::Unset;
    gTextLineWidth = DefaultTextLineWidth;
    gProcessId = QString::number(QCoreApplication::applicationPid());
    const QString programPath = options.ProgramPath.isEmpty() && QCoreApplication::instance()
        ? QCoreApplication::applicationFilePath()
        : options.ProgramPath;
    gProgramName = RemoveExtension(FileNameOnly(programPath)).toUpper();
    if (gProgramName == QLatin1String("IEXPLORE"))
        return;
    gHosted = IsHostProcessName(gProgramName);
    ShareCreatedFilesWithGroup();

    // The error handler first, so that every later failure reaches it.
    SetStandardFormats();
    SetProcessCleanup(ui::CleanupProcess);
    if (!gHosted && ui::TVmrApplication::Instance())
        ui::CreateAppExceptionHandler();

    // The installation; Linux file names keep their case.
    gBinPath = AddBackslash(DirectoryOf(programPath));
    gRootPath = RootFromBinPath(gBinPath);
    gAdsIniPath = FindAdsIni(gBinPath);
    if (gAdsIniPath.isEmpty()) {
        ReportAndEnd(QStringLiteral("uGlobal.Initialization: Cannot locate the ADS.INI file"),
            QStringLiteral("Cannot locate the ADS.INI file"));
    }
    const TIniFile adsIni(gAdsIniPath);
    gHostRoot_Path = FolderSetting(adsIni, QStringLiteral("RootPath"));
    gDataDictionary = NormalizedDataDictionary(adsIni.ReadString(
        kVelmora, QStringLiteral("DataDictionaryName"), QLatin1String(DefaultDataDictionary)));
    gAllowHTTPCompression = adsIni.ReadBool(kVelmora, QStringLiteral("AllowHTTPCompression"), true);
    if (gHosted) {
        gRootPath = FolderSetting(adsIni, QStringLiteral("RootPath"));
        gBinPath = FolderSetting(adsIni, QStringLiteral("BinPath"));
        const QString serverType
            = adsIni.ReadString(kVelmora, QStringLiteral("ServerType"), QString()).toUpper();
        if (serverType == QLatin1String("REMOTE"))
            gServerType = TServerType::Remote;
        else if (serverType == QLatin1String("LOCAL"))
            gServerType = TServerType::Local;
        if (gBinPath.isEmpty())
            gBinPath = gRootPath + QStringLiteral("bin") + PathDelimiter;
    }
    PassOnInstallationSettings(adsIni);

    // The root and its folders.
    QString value;
    if (SwitchValue(QStringLiteral("/RootPath="), value, options.Parameters))
        gRootPath = AddBackslash(value);
    if (gRootPath.isEmpty())
        ReportAndEnd(QStringLiteral("uGlobal.Initialization: No RootPath specified in the ADS.INI file"));
    BuildFolderTable();
    if (gServerType == TServerType::Unset) {
        if (gHosted && !QFileInfo(gRootPath + QStringLiteral("system")).isDir())
            ReportAndEnd(QStringLiteral("Missing \"ServerType=[local|remote]\" in ads.ini. Program halted."));
        gServerType = QFileInfo::exists(Folder(QStringLiteral("system\\RemoteADS"))) ? TServerType::Remote
                                                                                     : TServerType::Local;
    }

    // Program update, printer, screen and maintenance checks.
    UpdateProgram();
    if (!gHosted) {
        CheckDefaultPrinter();
        CheckScreen(options.ScreenWidth);
    }
    if (!IsExemptFromSystemDown(gProgramName))
        TVelmoraSystem::CheckSystemDown();

    // System settings, then the switches that override them.
    gVelmoraSystem = std::make_unique<TVelmoraSystem>();
    if (gHosted) {
        gSource = QStringLiteral("1");
    } else {
        gVelmoraSystem->SetSerialNo(
            TrimBoth(adsIni.ReadString(kVelmora, QStringLiteral("SerialNumber"), QString())));
        gVelmoraSystem->LoadSystemIni();
        gVelmoraSystem->LoadLocalSettings();
    }
    if (SwitchValue(QStringLiteral("/HostURL="), value, options.Parameters)) {
        gHostURL = AddSlash(value);
        gVelmoraSystem->SetHostURL(gHostURL);
        gVelmoraSystem->SaveLocalSettings();
    }
    if (SwitchValue(QStringLiteral("/Source="), value, options.Parameters))
        gSource = value.isEmpty() ? QStringLiteral("3") : value.left(1);
}

void RunStartUp(const TStartupOptions& options)
{
    try {
        ModuleSetUp();
        StartUp(options);
    } catch (...) {
        try {
            ShowMsg(ui::TVmrApplication::MessageOf(std::current_exception()), TMsgKind::Error);
        } catch (...) {
        }
        EndProcess(1);
    }
}

} // namespace vmr::app
