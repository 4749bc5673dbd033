#include "common/StartupSettings.h"

#include <QStringList>

namespace vmr::common {

QString gProgramName;
QString gProcessId;
QString gBinPath;
QString gRootPath;
QString gHostRoot_Path;
QString gDataDictionary = QLatin1String(DefaultDataDictionary);
bool gAllowHTTPCompression = true;
TServerType gServerType = TServerType::Unset;
bool gHosted = false;
QString gHostURL;
QString gSource = QStringLiteral("4");
int gTextLineWidth = DefaultTextLineWidth;
QString gAdsIniPath;
QString gSiteCode;
QString gSiteDup;

QString gPublicPath;
QString gSharedPath;
QString gUsersPath;
QString gSitesPath;
QString gWebFilesPath;
QString gVoicePath;
QString gFaxFilesPath;
QString gTempPath;
QString gAppDataPath;

namespace {

bool IsOneOf(const QString& name, const QStringList& names)
{
    return names.contains(name, Qt::CaseInsensitive);
}

} // namespace

void ClearStartupSettings()
{
    gProgramName.clear();
    gProcessId.clear();
    gBinPath.clear();
    gRootPath.clear();
    gHostRoot_Path.clear();
    gDataDictionary = QLatin1String(DefaultDataDictionary);
    gAllowHTTPCompression = true;
    gServerType = TServerType::Unset;
    gHosted = false;
    gHostURL.clear();
    gSource = QStringLiteral("4");
    gTextLineWidth = DefaultTextLineWidth;
    gAdsIniPath.clear();
    gSiteCode.clear();
    gSiteDup.clear();
    for (QString* folder : {&gPublicPath, &gSharedPath, &gUsersPath, &gSitesPath, &gWebFilesPath, &gVoicePath,
             &gFaxFilesPath, &gTempPath, &gAppDataPath})
        folder->clear();
}

bool IsFamilyProgram(const QString& programName)
{
    return IsOneOf(
        programName, {QStringLiteral("QVCLIENT"), QStringLiteral("QVSOLO"), QStringLiteral("QVDBTESTS")});
}

bool IsHostProcessName(const QString& programName)
{
    return IsOneOf(programName, {QStringLiteral("DLLHOST"), QStringLiteral("W3WP")});
}

bool IsExemptFromSystemDown(const QString& programName)
{
    return IsOneOf(programName,
        {QStringLiteral("QVUTILS"), QStringLiteral("QVSETUP"), QStringLiteral("QVPURGE"),
            QStringLiteral("QVREQSVR"), QStringLiteral("QVSTARTSTOP"), QStringLiteral("QVSTRUCT")});
}

} // namespace vmr::common
