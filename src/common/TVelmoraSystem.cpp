#include "common/TVelmoraSystem.h"

#include "common/DateUtils.h"
#include "common/Exception.h"
#include "common/FileUtils.h"
#include "common/MachineInfo.h"
#include "common/ProcessEnd.h"
#include "common/StartupSettings.h"
#include "common/TIniFile.h"
#include "common/TUserInterface.h"

#include <QDir>

namespace vmr::common {

std::unique_ptr<TVelmoraSystem> gVelmoraSystem;

namespace {

constexpr int kShortTextLength = 255;
// About 2.75 seconds of 55 ms ticks.
constexpr int kDownMessageTicks = 50;

const QString kSettings = QStringLiteral("settings");
const QString kSystem = QStringLiteral("system");

QString ShortText(const QString& text)
{
    return text.left(kShortTextLength);
}

// Marker names compare without regard to case, as they would on the original platform;
// hidden files count as absent.
bool MarkerExists(const QString& name)
{
    return !QDir(gSharedPath).entryList({name}, QDir::Files).isEmpty();
}

} // namespace

TVelmoraSystem::TVelmoraSystem()
    : FComputerName(common::ComputerName()), FVersion(QLatin1String(DefaultVersion))
{
    const QString versionIni = gBinPath + QStringLiteral("version.ini");
    if (FileFound(versionIni)) {
        const TIniFile ini(versionIni);
        const QString velmora = QStringLiteral("velmora");
        FVersion = ShortText(ini.ReadString(velmora, QStringLiteral("Version"), QString()));
        if (FVersion.isEmpty())
            FVersion = QLatin1String(DefaultVersion);
        FBuild = ShortText(ini.ReadString(velmora, QStringLiteral("Build"), QString()));
    }
    try {
        LoadLocalSettings();
    } catch (const std::exception&) {
        // The serial number comes later; start-up loads the local settings again then.
    }
}

QString TVelmoraSystem::LocalSettingsIniFilename() const
{
    if (FSerialNo.isEmpty())
        throw Exception(
            QStringLiteral("TVelmoraSystem.LocalSettingsIniFilename: the installation serial number is "
                           "empty (SerialNumber in the section [velmora] of ads.ini)"));
    return gAppDataPath + QStringLiteral("LocalSettings_") + FSerialNo + QStringLiteral(".ini");
}

void TVelmoraSystem::LoadLocalSettings()
{
    const TIniFile ini(LocalSettingsIniFilename());
    FLastUserCode = ShortText(ini.ReadString(kSettings, QStringLiteral("LastUserCode"), QString()));
    FHostURL = ShortText(AddSlash(ini.ReadString(kSettings, QStringLiteral("HostURL"), QString())));
    FComponentsRegistered = ini.ReadBool(kSettings, QStringLiteral("ComponentsRegistered"), false);
    gHostURL = AddSlash(FHostURL);
}

void TVelmoraSystem::SaveLocalSettings() const
{
    TIniFile ini(LocalSettingsIniFilename());
    ini.WriteString(kSettings, QStringLiteral("LastUserCode"), FLastUserCode);
    ini.WriteString(kSettings, QStringLiteral("HostURL"), FHostURL);
    ini.WriteBool(kSettings, QStringLiteral("ComponentsRegistered"), FComponentsRegistered);
    ini.UpdateFile();
}

void TVelmoraSystem::LoadSystemIni()
{
    const TIniFile ini(gSharedPath + QStringLiteral("system.ini"));
    FSource = ShortText(ini.ReadString(kSystem, QStringLiteral("Source"), QStringLiteral("3")));
    FNewRepts = ini.ReadBool(kSystem, QStringLiteral("NewRepts"), true);
    FSiteCode = ShortText(ini.ReadString(kSystem, QStringLiteral("sitecode"), QString()));
    FSiteDup = ShortText(ini.ReadString(kSystem, QStringLiteral("SiteDup"), QString()));
    gSource = FSource.left(1);
    gSiteCode = FSiteCode;
    gSiteDup = FSiteDup;
}

bool TVelmoraSystem::IsSystemDown()
{
    if (gSharedPath.isEmpty())
        return false;
    return MarkerExists(QStringLiteral("system.down"))
        || MarkerExists(gProgramName + QStringLiteral(".down"));
}

void TVelmoraSystem::CheckSystemDown()
{
    if (!IsSystemDown())
        return;
    UI().ShowStatus(QLatin1String(SystemDownMessage));
    Delay(kDownMessageTicks);
    UI().CloseStatus();
    EndProcess(0);
}

void TVelmoraSystem::SetLastUserCode(const QString& code)
{
    FLastUserCode = ShortText(code);
}

void TVelmoraSystem::SetHostURL(const QString& url)
{
    FHostURL = ShortText(AddSlash(url));
}

void TVelmoraSystem::SetSerialNo(const QString& serialNo)
{
    FSerialNo = ShortText(serialNo);
}

} // namespace vmr::common
