#pragma once

#include <QString>

namespace vmr::common {
class TIniFile;
}

namespace vmr::data {

enum class TAdsServerType { Local, Remote, Internet };

// The [database] section of ads.ini: where the PostgreSQL server of an office is. With no
// Host, tables are SQLite files in their folders. The password is never kept here: only
// the file that holds it, read when a connection is made.
class TDatabaseSettings {
public:
    QString Host; // a name, an address, or a folder holding the server's Unix socket
    int Port = 5432;
    QString Name = QStringLiteral("velmora");
    QString User = QStringLiteral("adssys");
    QString PasswordFile; // absolute, or relative to the folder of ads.ini
    QString SslMode; // empty: "verify-full" for the Internet type, the driver's default otherwise
    QString SslRootCert; // authorities for the server's certificate; empty: the driver's default

    bool UsesServer() const { return !Host.trimmed().isEmpty(); }
    QString EffectiveSslMode(TAdsServerType type) const;

    static TDatabaseSettings Read(const common::TIniFile& ini, const QString& iniFolder);
};

} // namespace vmr::data
