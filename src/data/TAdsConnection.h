#pragma once

#include "data/TDatabaseSettings.h"

#include <QSqlDatabase>
#include <QString>

namespace vmr::data {

// One connection of the process to the tables. With [database] Host set it is a session on
// the PostgreSQL server that the tables of this connection share; without, tables are
// SQLite files and each table opens its own file, and the connection holds only the data
// dictionary: a small SQLite file at the connect path recording the tables and their folders.
class TAdsConnection {
public:
    TAdsConnection(TDatabaseSettings settings, TAdsServerType type, QString connectPath = QString());
    ~TAdsConnection();
    TAdsConnection(const TAdsConnection&) = delete;
    TAdsConnection& operator=(const TAdsConnection&) = delete;

    bool UsesServer() const { return FSettings.UsesServer(); }
    TAdsServerType ServerType() const { return FType; }
    const TDatabaseSettings& Settings() const { return FSettings; }
    const QString& ConnectPath() const { return FConnectPath; }

    // Raises EADSDatabaseError (6624 when the server cannot be reached). The password is
    // read from PasswordFile under the secret-file rules and handed only to the driver.
    void Connect();
    void Disconnect();
    bool IsConnected() const;
    // False when not connected; otherwise a round trip to the server, or, for the data
    // dictionary, whether its file is still the one that was opened (device and inode).
    bool IsAlive() const;
    // Notes a table's folder in the data dictionary; nothing to note on the server.
    void RecordTable(const QString& tableName, const QString& folder);
    // The folder the data dictionary records for the table, or empty.
    QString RecordedFolder(const QString& tableName) const;
    // The server session; only while connected.
    QSqlDatabase Database() const;
    // A number that changes with every new session, so tables see a reconnection.
    int Generation() const { return FGeneration; }

private:
    void ConnectServer();
    void ConnectDictionary();

    TDatabaseSettings FSettings;
    TAdsServerType FType;
    QString FConnectPath;
    QString FConnectionName;
    int FGeneration = 0;
    quint64 FDictionaryDevice = 0;
    quint64 FDictionaryInode = 0;
};

} // namespace vmr::data
