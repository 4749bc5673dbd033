/*
 * Saves an attachment key typed by the user and shows the ending of the one in force. Saving
 * parses the text, picks the shared or the personal file, writes the key in one uniform spelling,
 * and then clears away a personal file that would win over the shared one. The ending comes from
 * the lookup, not from what was last saved.
 */
#include "intake/AttachmentKeyStore.h"

#include "common/SecretFiles.h"
#include "intake/IntakeErrors.h"
#include "intake/IntakeSettings.h"

#include <QFile>
#include <QFileInfo>
#include <grp.h>
#include <unistd.h>

namespace vmr::intake {

namespace {

// Replacing a file by renaming over it needs the folder, not the file, to be writable.
bool CanReplace(const QString& path)
{
    // Creating or renaming an entry needs search permission on the folder as well as write
    // permission.
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    return ::access(folder.constData(), W_OK | X_OK) == 0;
}

// Best effort: without the group (or membership in it) the file keeps this user's group,
// which mode 0640 still keeps from everybody else.
void GiveToKeyGroup(const QString& path)
{
    if (const group* entry = ::getgrnam(KeyFileGroup)) {
        // An owner of -1 leaves the file's owner as it is; only the group changes.
        const int changed
            = ::chown(QFile::encodeName(path).constData(), static_cast<uid_t>(-1), entry->gr_gid);
        Q_UNUSED(changed);
    }
}

QByteArray KeyDigits(const TCipherKey& key)
{
    return QByteArray(reinterpret_cast<const char*>(key.data()), qsizetype(key.size())).toHex().toUpper();
}

} // namespace

TKeyFileTarget AttachmentKeyTarget()
{
    const QString shared = InstallationAttachmentKeyFile();
    if (!shared.isEmpty() && CanReplace(shared))
        return TKeyFileTarget{shared, 0640, true};
    return TKeyFileTarget{UserAttachmentKeyFile(), 0600, false};
}

TKeyFileTarget SaveAttachmentKey(const QString& text)
{
    // Parsing comes first, so malformed text raises before any file is touched.
    const TCipherKey key = ParseAttachmentKey(text, QStringLiteral("the Settings window"));
    const TKeyFileTarget target = AttachmentKeyTarget();
    if (target.Path.isEmpty())
        throw ECipherException(QStringLiteral("the settings folder of this user cannot be made"));
    common::WriteSecretFile(target.Path, KeyDigits(key) + '\n', target.Mode);
    if (target.Shared) {
        GiveToKeyGroup(target.Path);
        const QString own = UserAttachmentKeyFile();
        // The lookup tries the personal file before the installation's, so a leftover one would
        // keep the old key in use. When this raises, the shared file has already been written.
        if (!own.isEmpty() && QFileInfo::exists(own) && !QFile::remove(own))
            throw ECipherException(QStringLiteral("the key was saved to ") + target.Path
                + QStringLiteral(", but your own key file ") + own
                + QStringLiteral(" still takes precedence and cannot be erased"));
    }
    return target;
}

QString AttachmentKeyEnding()
{
    // AttachmentKey raises when no key is configured, so that case is answered before calling it.
    if (AttachmentKeySource().isEmpty())
        return QString();
    return QStringLiteral("…") + QString::fromLatin1(KeyDigits(AttachmentKey()).right(4));
}

} // namespace vmr::intake
