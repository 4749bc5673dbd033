#include "intake/IntakeSettings.h"

#include "common/SecretFiles.h"
#include "common/TIniFile.h"
#include "intake/IntakeErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <sys/stat.h>

namespace vmr::intake {

namespace {

const QString Section = QStringLiteral("velmora");

QString gAttachmentKeyFile;
QString gIntakeSettingsFile;
qint64 gArchiveSizeLimit = 0; // 0: from the settings file

TCipherKey ReadKeyFile(const QString& path)
{
    const QString source = QStringLiteral("the key file ") + path;
    QByteArray text;
    try {
        // A key is one short line; anything longer is not a key file.
        text = common::ReadSecretFile(path, QStringLiteral("the attachment key"), 256);
    } catch (const common::Exception& e) {
        throw ECipherException(e.Message());
    }
    return ParseAttachmentKey(QString::fromLatin1(text), source);
}

// A key written into a settings file that every user may read is no secret any more.
void CheckKeyInSettings(const QString& iniPath)
{
    struct stat status { };
    if (::stat(QFile::encodeName(iniPath).constData(), &status) == 0 && (status.st_mode & S_IRWXO) != 0)
        throw ECipherException(
            QStringLiteral("the attachment key in %1 can be read by every user of this machine (mode %2); "
                           "move it into a key file named by AttachmentKeyFile and readable only by its "
                           "owner and group (chmod 640), or make %1 readable only by them: chmod 640 %1")
                .arg(iniPath, QString::number(status.st_mode & 07777, 8)));
}

} // namespace

void SetAttachmentKeyFile(const QString& path)
{
    gAttachmentKeyFile = path;
}

void SetIntakeSettingsFile(const QString& adsIniPath)
{
    gIntakeSettingsFile = adsIniPath;
}

TCipherKey ParseAttachmentKey(const QString& text, const QString& source)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9A-Fa-f]{32}$"));
    const QString digits = text.trimmed();
    if (!pattern.match(digits).hasMatch())
        throw ECipherException(QStringLiteral("the attachment key in ") + source
            + QStringLiteral(" is not 32 hexadecimal digits"));
    const QByteArray bytes = QByteArray::fromHex(digits.toLatin1());
    TCipherKey key;
    std::copy(bytes.begin(), bytes.end(), key.begin());
    return key;
}

TCipherKey AttachmentKey()
{
    if (!gAttachmentKeyFile.isEmpty())
        return ReadKeyFile(gAttachmentKeyFile);
    const QString fromEnvironment = qEnvironmentVariable(AttachmentKeyVariable);
    if (!fromEnvironment.isEmpty())
        return ParseAttachmentKey(fromEnvironment,
            QStringLiteral("the environment variable ") + QLatin1String(AttachmentKeyVariable));
    if (!gIntakeSettingsFile.isEmpty()) {
        const common::TIniFile ini(gIntakeSettingsFile);
        const QString value = ini.ReadString(Section, QStringLiteral("AttachmentKey"), QString());
        if (!value.trimmed().isEmpty()) {
            CheckKeyInSettings(gIntakeSettingsFile);
            return ParseAttachmentKey(value, gIntakeSettingsFile);
        }
        const QString keyFile
            = ini.ReadString(Section, QStringLiteral("AttachmentKeyFile"), QString()).trimmed();
        if (!keyFile.isEmpty())
            return ReadKeyFile(QFileInfo(gIntakeSettingsFile).dir().filePath(keyFile));
    }
    throw ECipherException(
        QStringLiteral("no attachment key is configured (AttachmentKey in ads.ini, the environment variable ")
        + QLatin1String(AttachmentKeyVariable) + QStringLiteral(" or a key file)"));
}

qint64 ArchiveSizeLimit()
{
    if (gArchiveSizeLimit > 0)
        return gArchiveSizeLimit;
    if (!gIntakeSettingsFile.isEmpty()) {
        const common::TIniFile ini(gIntakeSettingsFile);
        const int megabytes = ini.ReadInteger(Section, QStringLiteral("ArchiveSizeLimit"), 0);
        if (megabytes > 0)
            return qint64(megabytes) << 20;
    }
    return DefaultArchiveSizeLimit;
}

void SetArchiveSizeLimit(qint64 bytes)
{
    gArchiveSizeLimit = bytes;
}

} // namespace vmr::intake
