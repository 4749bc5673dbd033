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
    if (connection)
        table.SetConnectionObject(connection);
    else
        common::EnsureDirectoryEx(folder);
    if (!table.Exists()) {
        table.FFieldDefs.clear();
        table.DefineFields();
        table.CreateTable(table.FieldDefString());
        table.Open();
        for (const TIndexDef& index : table.FRequiredIndexes)
            table.AddIndex(index);
        table.Close();
    }
    table.OpenTable();
}

} // namespace vmr::data
