#pragma once

#include <QString>

namespace vmr::data {

class TAdsConnection;
class TOrnAdsTable;

// Where the product's tables live until the product's connection decides it: the shared
// folder under the root the database server sees.
QString SharedTablesFolder();

// Opens a product table on the connection (nullptr: the embedded engine), creating it with
// its declared fields and required indexes when it does not exist yet.
void OpenProductTable(TOrnAdsTable& table, TAdsConnection* connection, const QString& folder);

} // namespace vmr::data
