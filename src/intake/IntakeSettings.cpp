#include "intake/IntakeSettings.h"

#include "common/TIniFile.h"
#include "intake/IntakeErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace vmr::intake {

namespace {

const QString Section = QStringLiteral("velmora");

QString gAttachmentKeyFile;
QString gIntakeSettingsFile;
qint64 gArchiveSizeLimit = 0; // 0: from the settings file

TCipherKey ReadKeyFile(const QString& path)
{
    const QString source = QStringLiteral("the key file ") + path;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw ECipherException(QStringLiteral("the attachment key cannot be read from ") + source
            + QStringLiteral(": ") + file.errorString());
    // A key is one short line; anything longer is not a key file.
    return ParseAttachmentKey(QString::fromLatin1(file.read(256)), source);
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
        if (!value.trimmed().isEmpty())
            return ParseAttachmentKey(value, gIntakeSettingsFile);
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
