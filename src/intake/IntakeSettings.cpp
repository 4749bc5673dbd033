#include "intake/IntakeSettings.h"

#include "common/MachineInfo.h"
#include "common/SecretFiles.h"
#include "common/TIniFile.h"
#include "intake/IntakeErrors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <optional>

#include <sys/stat.h>

namespace vmr::intake {

namespace {

const QString Section = QStringLiteral("velmora");

QString gAttachmentKeyFile;
QString gIntakeSettingsFile;
qint64 gArchiveSizeLimit = 0; // 0: from the settings file

QString KeyFileSource(const QString& path)
{
    return QStringLiteral("the key file ") + path;
}

// A key setting: a file to read, or the text itself with where it came from.
struct TKeySetting {
    bool IsFile = false;
    QString Value;
    QString Source;
};

TCipherKey ReadKeyFile(const QString& path)
{
    const QString source = KeyFileSource(path);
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

QString UserAttachmentKeyFile()
{
    try {
        return common::AppDataFolder(QStringLiteral("velmora")) + QLatin1String(UserKeyFileName);
    } catch (const std::exception&) {
        return QString();
    }
}

QString InstallationAttachmentKeyFile()
{
    if (gIntakeSettingsFile.isEmpty())
        return QString();
    const common::TIniFile ini(gIntakeSettingsFile);
    const QString keyFile = ini.ReadString(Section, QStringLiteral("AttachmentKeyFile"), QString()).trimmed();
    if (keyFile.isEmpty())
        return QString();
    return QFileInfo(gIntakeSettingsFile).dir().filePath(keyFile);
}

namespace {

// The first place that holds a key, in the order of the header; nothing when none does.
std::optional<TKeySetting> FindKeySetting()
{
    if (!gAttachmentKeyFile.isEmpty())
        return TKeySetting{true, gAttachmentKeyFile, QString()};
    const QString fromEnvironment = qEnvironmentVariable(AttachmentKeyVariable);
    if (!fromEnvironment.isEmpty())
        return TKeySetting{false, fromEnvironment,
            QStringLiteral("the environment variable ") + QLatin1String(AttachmentKeyVariable)};
    const QString userFile = UserAttachmentKeyFile();
    if (!userFile.isEmpty() && QFileInfo::exists(userFile))
        return TKeySetting{true, userFile, QString()};
    const QString installationFile = InstallationAttachmentKeyFile();
    if (!installationFile.isEmpty())
        return TKeySetting{true, installationFile, QString()};
    if (!gIntakeSettingsFile.isEmpty()) {
        const common::TIniFile ini(gIntakeSettingsFile);
        const QString value = ini.ReadString(Section, QStringLiteral("AttachmentKey"), QString());
        if (!value.trimmed().isEmpty())
            return TKeySetting{false, value, gIntakeSettingsFile};
    }
    return std::nullopt;
}

} // namespace

QString AttachmentKeySource()
{
    const std::optional<TKeySetting> setting = FindKeySetting();
    if (!setting)
        return QString();
    return setting->IsFile ? KeyFileSource(setting->Value) : setting->Source;
}

TCipherKey AttachmentKey()
{
    const std::optional<TKeySetting> setting = FindKeySetting();
    if (!setting)
        throw ECipherException(
            QStringLiteral("no attachment key is configured; set it in the Settings window "
                           "of the main window (it is saved to ")
            + UserAttachmentKeyFile()
            + QStringLiteral("), as AttachmentKey or AttachmentKeyFile in ads.ini, "
                             "or in the environment variable ")
            + QLatin1String(AttachmentKeyVariable));
    if (setting->IsFile)
        return ReadKeyFile(setting->Value);
    if (setting->Source == gIntakeSettingsFile)
        CheckKeyInSettings(gIntakeSettingsFile);
    return ParseAttachmentKey(setting->Value, setting->Source);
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
