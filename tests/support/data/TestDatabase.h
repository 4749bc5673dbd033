#pragma once

#include "TPrivatePostgres.h"
#include "data/TDatabaseSettings.h"

namespace vmr::testing {

// The [database] settings that reach the private server through its socket folder.
inline data::TDatabaseSettings PrivateServerSettings(const QString& socketFolder)
{
    data::TDatabaseSettings settings;
    settings.Host = socketFolder;
    settings.User = TPrivatePostgres::User();
    settings.Name = TPrivatePostgres::Database();
    settings.SslMode = QStringLiteral("disable");
    return settings;
}

} // namespace vmr::testing
