#pragma once

#include <QString>

namespace vmr::data {

class TAdsConnection;
class TOrnAdsTable;

// The folder of the shared product tables: under the root the database server sees (on
// PostgreSQL, the schema "shared").
QString SharedTablesFolder();

// Opens a product table on the connection (nullptr or an embedded one: the embedded engine),
// creating it with its declared fields and required indexes when it does not exist yet.
void OpenProductTable(TOrnAdsTable& table, TAdsConnection* connection, const QString& folder);

} // namespace vmr::data
