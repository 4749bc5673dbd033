#include "data/SqlErrors.h"

#include "data/AdsErrorCodes.h"
#include "data/EADSDatabaseError.h"

#include <QSqlError>

namespace vmr::data {

namespace {

// SQLite's primary result codes (the driver gives the extended code as text).
constexpr int SqliteBusy = 5;
constexpr int SqliteLocked = 6;
constexpr int SqliteReadOnly = 8;
constexpr int SqliteCorrupt = 11;
constexpr int SqliteCantOpen = 14;
constexpr int SqliteConstraint = 19;
constexpr int SqliteNotADatabase = 26;

int SqliteCode(const QSqlError& error)
{
    bool ok = false;
    const int code = error.nativeErrorCode().toInt(&ok);
    return ok ? (code & 0xff) : -1;
}

} // namespace

int AdsCodeOf(const QSqlError& error, bool postgres)
{
    if (postgres) {
        const QString state = error.nativeErrorCode();
        if (error.type() == QSqlError::ConnectionError || state.startsWith(QLatin1String("08"))
            || state == QLatin1String("57P01") || state == QLatin1String("57P02")
            || state == QLatin1String("57P03")) {
            return AdsErrorCodes::ConnectionLost;
        }
        if (state == QLatin1String("42P01") || state == QLatin1String("3F000")) {
            return AdsErrorCodes::TableNotFound;
        }
        if (state == QLatin1String("42501") || state == QLatin1String("25006")) {
            return AdsErrorCodes::TableReadOnly;
        }
        if (state == QLatin1String("23505")) {
            return AdsErrorCodes::KeyViolation;
        }
        if (state == QLatin1String("55P03")) {
            return AdsErrorCodes::RecordLocked;
        }
        if (state == QLatin1String("XX001") || state == QLatin1String("XX002")) {
            return AdsErrorCodes::IndexOrIntegrity;
        }
        // A statement that fails without any state: the session itself is gone.
        if (state.isEmpty() && error.type() != QSqlError::NoError
            && error.databaseText().contains(QLatin1String("connection"), Qt::CaseInsensitive)) {
            return AdsErrorCodes::ConnectionLost;
        }
        return AdsErrorCodes::EngineError;
    }
    switch (SqliteCode(error)) {
    case SqliteBusy:
    case SqliteLocked:
        return AdsErrorCodes::RecordLocked;
    case SqliteReadOnly:
        return AdsErrorCodes::TableReadOnly;
    case SqliteCorrupt:
    case SqliteNotADatabase:
        return AdsErrorCodes::IndexOrIntegrity;
    case SqliteCantOpen:
        return AdsErrorCodes::TableNotFound;
    case SqliteConstraint:
        return AdsErrorCodes::KeyViolation;
    default:
        return AdsErrorCodes::EngineError;
    }
}

QString AdsErrorText(int code, const QString& text)
{
    return QStringLiteral("Error %1: %2").arg(code).arg(text);
}

void RaiseAdsError(int code, const QString& text, const QString& databaseName, const QString& tableName)
{
    throw EADSDatabaseError(code, AdsErrorText(code, text), databaseName, tableName);
}

} // namespace vmr::data
