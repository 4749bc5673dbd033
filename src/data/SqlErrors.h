#pragma once

#include <QString>

class QSqlError;

namespace vmr::data {

// The client's code for an engine error (AdsErrorCodes.h).
int AdsCodeOf(const QSqlError& error, bool postgres);

// "Error <code>: <text>", the form every client error takes so that a reader (and the
// error handler, which looks for 6624) finds the number in the message.
QString AdsErrorText(int code, const QString& text);

[[noreturn]] void RaiseAdsError(int code, const QString& text, const QString& databaseName = QString(),
    const QString& tableName = QString());

} // namespace vmr::data
