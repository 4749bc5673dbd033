#pragma once

#include "common/Exception.h"

#include <QString>

namespace vmr::common {

// The general error of a data set. The data layer raises the database client's error,
// EADSDatabaseError, which names the database and table that failed; the application's
// error handler ends the program on either.
class EDatabaseError : public Exception {
public:
    using Exception::Exception;
};

class EADSDatabaseError : public EDatabaseError {
public:
    EADSDatabaseError(
        int errorCode, QString message, QString databaseName = QString(), QString tableName = QString())
        : EDatabaseError(std::move(message)),
          FErrorCode(errorCode),
          FDatabaseName(std::move(databaseName)),
          FTableName(std::move(tableName))
    {
    }

    int ErrorCode() const { return FErrorCode; }
    const QString& DatabaseName() const { return FDatabaseName; }
    const QString& TableName() const { return FTableName; }

private:
    int FErrorCode;
    QString FDatabaseName;
    QString FTableName;
};

// Raises EVmrError with the message.
[[noreturn]] void RaiseVmrError(const QString& message);

} // namespace vmr::common
