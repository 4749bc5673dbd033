#include "data/TDatabaseSettings.h"

#include "common/TIniFile.h"

#include <QDir>

namespace vmr::data {

QString TDatabaseSettings::EffectiveSslMode(TAdsServerType type) const
{
    if (!SslMode.trimmed().isEmpty()) {
        return SslMode.trimmed();
    }
    return type == TAdsServerType::Internet ? QStringLiteral("verify-full") : QString();
}

TDatabaseSettings TDatabaseSettings::Read(const common::TIniFile& ini, const QString& iniFolder)
{
    const QString section = QStringLiteral("database");
    TDatabaseSettings settings;
    settings.Host = ini.ReadString(section, QStringLiteral("Host"), QString()).trimmed();
    settings.Port = ini.ReadInteger(section, QStringLiteral("Port"), settings.Port);
    settings.Name = ini.ReadString(section, QStringLiteral("Name"), settings.Name).trimmed();
    settings.User = ini.ReadString(section, QStringLiteral("User"), settings.User).trimmed();
    settings.SslMode = ini.ReadString(section, QStringLiteral("SslMode"), QString()).trimmed();
    const QString passwordFile = ini.ReadString(section, QStringLiteral("PasswordFile"), QString()).trimmed();
    if (!passwordFile.isEmpty()) {
        settings.PasswordFile = QDir(iniFolder).absoluteFilePath(passwordFile);
    }
    const QString rootCert = ini.ReadString(section, QStringLiteral("SslRootCert"), QString()).trimmed();
    if (!rootCert.isEmpty()) {
        settings.SslRootCert = QDir(iniFolder).absoluteFilePath(rootCert);
    }
    return settings;
}

} // namespace vmr::data
