/*
 * Opens the site table for the length of one command. The constructor finds ads.ini, publishes the
 * paths it gives in process-wide variables, connects to the server if the settings name one, and
 * then opens the table; each missing piece raises an error.
 */
#include "TSiteDatabase.h"

#include "common/Exception.h"
#include "common/FileUtils.h"
#include "common/StartupSettings.h"
#include "common/TIniFile.h"
#include "data/SiteTables.h"
#include "data/TDatabaseSettings.h"

#include <QFileInfo>

namespace vmr::tools {

TSiteDatabase::TSiteDatabase()
{
    const QString adsIni = common::FindOnSearchPath(QStringLiteral("ads.ini"));
    if (adsIni.isEmpty())
        throw common::EVmrError(QStringLiteral("Cannot locate the ADS.INI file"));
    const common::TIniFile ini(adsIni);
    const QString root
        = ini.ReadString(QStringLiteral("velmora"), QStringLiteral("RootPath"), QString()).trimmed();
    if (root.isEmpty())
        throw common::EVmrError(adsIni + QStringLiteral(" names no RootPath in [velmora]"));
    common::gAdsIniPath = QFileInfo(adsIni).absoluteFilePath();
    // The ini path and the host root are overwritten each time, while the root and sites paths
    // keep a value that was set earlier.
    common::gHostRoot_Path = common::AddBackslash(root);
    if (common::gRootPath.isEmpty())
        common::gRootPath = common::gHostRoot_Path;
    if (common::gSitesPath.isEmpty())
        common::gSitesPath = common::gRootPath + QStringLiteral("system/sites/");
    const data::TDatabaseSettings settings
        = data::TDatabaseSettings::Read(ini, QFileInfo(adsIni).absolutePath());
    if (settings.UsesServer()) {
        FConnection = std::make_unique<data::TAdsConnection>(settings, data::TAdsServerType::Remote);
        FConnection->Connect();
    }
    // FConnection is still null when the settings use no server.
    data::OpenProductTable(FSites, FConnection.get(), data::SharedTablesFolder());
}

TSiteDatabase::~TSiteDatabase()
{
    // The body runs before the members are destroyed, so the table closes while its connection
    // still exists.
    if (FSites.Active())
        FSites.CloseTable();
}

} // namespace vmr::tools
