#pragma once

#include "data/EDatabaseError.h"

namespace vmr::data {

// The database client's error: a numeric code (AdsErrorCodes.h) and the data set it came
// from, which the application's error handler adds to the message it shows.
class EADSDatabaseError : public common::EADSDatabaseError {
public:
    EADSDatabaseError(int code, const QString& message, const QString& databaseName = QString(),
        const QString& tableName = QString());

    int Code() const { return ErrorCode(); }
};

} // namespace vmr::data
