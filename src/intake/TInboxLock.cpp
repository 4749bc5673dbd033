/*
 * Keeps a second watch off a temp folder by holding an open file description lock for as long as
 * the object lives. The constructor wins the lock first and writes the holder's name only
 * afterwards, so a refused caller can still read who is there.
 */
#include "intake/TInboxLock.h"

#include "common/Exception.h"

#include <QDir>
#include <QFile>
#include <QSysInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vmr::intake {

TInboxLock::TInboxLock(const QString& inbox, const QString& tempFolder)
{
    QDir().mkpath(tempFolder);
    const QString path = QDir(tempFolder).filePath(QStringLiteral("watch.lock"));
    const QByteArray native = QFile::encodeName(path);
    // Opened without O_TRUNC, which would wipe the holder's name before the lock is won. O_CLOEXEC
    // keeps child programs from inheriting the descriptor and, with it, the lock.
    FFd = ::open(native.constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (FFd < 0)
        throw common::EVmrError(QStringLiteral("The lock file %1 cannot be made: %2")
                                    .arg(path, QString::fromLocal8Bit(std::strerror(errno))));
    struct flock lock { };
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    // The lock belongs to this open call, not to the process, so a second object in the same
    // process is refused as well.
    if (::fcntl(FFd, F_OFD_SETLK, &lock) != 0) {
        QFile holder;
        QString who;
        if (holder.open(FFd, QIODevice::ReadOnly))
            who = QString::fromUtf8(holder.readAll()).trimmed();
        holder.close();
        ::close(FFd);
        FFd = -1;
        throw common::EVmrError(QStringLiteral("The inbox %1 is already watched%2.")
                                    .arg(QDir::toNativeSeparators(inbox),
                                        who.isEmpty() ? QString() : QStringLiteral(" by ") + who));
    }
    // The lock stays on the file; only its text names the new holder.
    const QByteArray holder
        = QStringLiteral("process %1 on %2\n").arg(::getpid()).arg(QSysInfo::machineHostName()).toUtf8();
    if (::ftruncate(FFd, 0) != 0 || ::pwrite(FFd, holder.constData(), size_t(holder.size()), 0) < 0) {
        // Only a second watch's message misses the holder's name.
    }
}

TInboxLock::~TInboxLock()
{
    if (FFd >= 0)
        ::close(FFd);
}

} // namespace vmr::intake
