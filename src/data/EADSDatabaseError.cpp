#include "data/EADSDatabaseError.h"

namespace vmr::data {

EADSDatabaseError::EADSDatabaseError(
    int code, const QString& message, const QString& databaseName, const QString& tableName)
    : common::EADSDatabaseError(code, message, databaseName, tableName)
{
}

} // namespace vmr::data
