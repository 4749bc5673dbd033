/*
 * Supplies the certificate file and the answer size limit for server requests, reading the
 * settings file again at each call unless a value was set in the program.
 */
#include "server/ServerSettings.h"

#include "common/TIniFile.h"

#include <QDir>
#include <QFileInfo>

namespace vmr::server {

namespace {

const QString Section = QStringLiteral("velmora");

QString gSettingsFile;
QString gCAFile;
qint64 gAnswerLimit = 0; // 0: from the settings file

} // namespace

void SetServerSettingsFile(const QString& adsIniPath)
{
    gSettingsFile = adsIniPath;
}

QString ServerCAFile()
{
    if (!gCAFile.isEmpty() || gSettingsFile.isEmpty())
        return gCAFile;
    const common::TIniFile ini(gSettingsFile);
    const QString file = ini.ReadString(Section, QStringLiteral("ServerCAFile"), QString()).trimmed();
    // A relative name is resolved against the settings file's folder; an absolute one stays as it
    // is.
    return file.isEmpty() ? file : QFileInfo(gSettingsFile).dir().filePath(file);
}

void SetServerCAFile(const QString& path)
{
    gCAFile = path;
}

qint64 ServerAnswerLimit()
{
    // Setting 0 or less hands the choice back to the file.
    if (gAnswerLimit > 0)
        return gAnswerLimit;
    if (!gSettingsFile.isEmpty()) {
        const common::TIniFile ini(gSettingsFile);
        const int megabytes = ini.ReadInteger(Section, QStringLiteral("ServerAnswerLimit"), 0);
        // Widened before the shift, since 4096 megabytes would overflow an int.
        if (megabytes > 0)
            return qint64(megabytes) << 20;
    }
    return DefaultServerAnswerLimit;
}

void SetServerAnswerLimit(qint64 bytes)
{
    gAnswerLimit = bytes;
}

} // namespace vmr::server
