#pragma once

#include "data/TDatabaseSettings.h"

#include <QSqlDatabase>
#include <QString>

namespace vmr::data {

// One connection of the process to the tables. With [database] Host set it is a session on
// the PostgreSQL server that the tables of this connection share; without, tables are
// SQLite files and each table opens its own file, so there is nothing to connect.
class TAdsConnection {
public:
    TAdsConnection(TDatabaseSettings settings, TAdsServerType type);
    ~TAdsConnection();
    TAdsConnection(const TAdsConnection&) = delete;
    TAdsConnection& operator=(const TAdsConnection&) = delete;

    bool UsesServer() const { return FSettings.UsesServer(); }
    TAdsServerType ServerType() const { return FType; }
    const TDatabaseSettings& Settings() const { return FSettings; }

    // Raises EADSDatabaseError (6624 when the server cannot be reached). The password is
    // read from PasswordFile under the secret-file rules and handed only to the driver.
    void Connect();
    void Disconnect();
    bool IsConnected() const;
    // The server session; only while connected.
    QSqlDatabase Database() const;
    // A number that changes with every new session, so tables see a reconnection.
    int Generation() const { return FGeneration; }

private:
    TDatabaseSettings FSettings;
    TAdsServerType FType;
    QString FConnectionName;
    int FGeneration = 0;
};

} // namespace vmr::data
