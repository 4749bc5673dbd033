/*
 * Refuses table folders on network filesystems. CheckLocalTableFolder gets the filesystem's type
 * number through NetworkFilesystemOf, which has NetworkFilesystemName translate it; an empty name
 * at either step lets the folder through.
 */
#include "data/TableFolders.h"

#include "data/AdsErrorCodes.h"
#include "data/SqlErrors.h"

#include <QFile>
#ifdef Q_OS_LINUX
#include <sys/vfs.h>
#endif

namespace vmr::data {

QString NetworkFilesystemName(long long filesystemType)
{
    switch (filesystemType) {
    case 0x6969:
        return QStringLiteral("NFS");
    case 0x517B:
    case 0xFE534D42:
        return QStringLiteral("SMB");
    case 0xFF534D42:
        return QStringLiteral("CIFS");
    default:
        return {};
    }
}

QString NetworkFilesystemOf(const QString& folder)
{
#ifdef Q_OS_LINUX
    struct statfs info { };
    // A folder that does not exist yet also fails here and so passes the check.
    if (::statfs(QFile::encodeName(folder).constData(), &info) != 0) {
        return {};
    }
    // Where long has 32 bits, 0xFF534D42 is negative in a signed f_type; going through unsigned
    // long prevents sign extension, so the CIFS case still matches.
    return NetworkFilesystemName(static_cast<long long>(static_cast<unsigned long>(info.f_type)));
#else
    Q_UNUSED(folder);
    return {};
#endif
}

void CheckLocalTableFolder(const QString& folder)
{
    const QString network = NetworkFilesystemOf(folder);
    if (!network.isEmpty()) {
        RaiseAdsError(AdsErrorCodes::NetworkFolder,
            QStringLiteral("The table folder %1 is on a network filesystem (%2). Table files can only be "
                           "shared by the programs of one computer; to share tables between workstations, "
                           "set [database] Host in ads.ini to a PostgreSQL server")
                .arg(folder, network));
    }
}

} // namespace vmr::data
