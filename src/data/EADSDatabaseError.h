#pragma once

#include "data/EDatabaseError.h"

namespace vmr::data {

// The database client's error: a numeric code (AdsErrorCodes.h) and the data set it came from.
class EADSDatabaseError : public EDatabaseError {
public:
    EADSDatabaseError(int code, const QString& message, const QString& databaseName = QString(),
        const QString& tableName = QString());

    int Code() const { return FCode; }
    const QString& DatabaseName() const { return FDatabaseName; }
    const QString& TableName() const { return FTableName; }

private:
    int FCode;
    QString FDatabaseName;
    QString FTableName;
};

} // namespace vmr::data
