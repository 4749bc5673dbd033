#include "data/EADSDatabaseError.h"

namespace vmr::data {

EADSDatabaseError::EADSDatabaseError(
    int code, const QString& message, const QString& databaseName, const QString& tableName)
    : EDatabaseError(message), FCode(code), FDatabaseName(databaseName), FTableName(tableName)
{
}

} // namespace vmr::data
