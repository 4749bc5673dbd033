#include "SiteTables.h"

#include "common/FileUtils.h"
#include "common/StartupSettings.h"
#include "data/TAdsConnection.h"
#include "data/TOrnAdsTable.h"

namespace vmr::data {

QString SharedTablesFolder()
{
    return common::AddBackslash(common::gHostRoot_Path) + QStringLiteral("system/shared/");
}

void OpenProductTable(TOrnAdsTable& table, TAdsConnection* connection, const QString& folder)
{
    table.DatabaseName = folder;
    if (connection && connection->UsesServer())
        table.SetConnectionObject(connection);
    // A missing table is made with its fields and required indexes, in a new folder if need be.
    table.FLocationKind = -5;
    table.OpenTable();
}

} // namespace vmr::data
