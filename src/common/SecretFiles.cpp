#include "common/SecretFiles.h"

#include "common/Exception.h"
#include "common/TemporaryFiles.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vmr::common {

void CheckSecretFileMode(const QString& path, const QString& what)
{
    struct stat status { };
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        throw Exception(QStringLiteral("%1 cannot be read from %2: %3").arg(what, path, ErrnoText(errno)));
    if ((status.st_mode & S_IRWXO) != 0)
        throw Exception(QStringLiteral("%1 file %2 can be read by every user of this machine (mode %3); "
                                       "make it readable only by its owner and group: chmod 640 %2")
                            .arg(what, path, QString::number(status.st_mode & 07777, 8)));
}

QByteArray ReadSecretFile(const QString& path, const QString& what, qint64 maxBytes)
{
    CheckSecretFileMode(path, what);
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("%1 cannot be read from %2: %3").arg(what, path, file.errorString()));
    QByteArray data = file.read(maxBytes);
    const qsizetype end = data.indexOf('\n');
    if (end >= 0)
        data.truncate(end);
    return data.trimmed();
}

void WriteSecretFile(const QString& path, const QByteArray& data, int mode)
{
    const QByteArray target = QFile::encodeName(path);
    const QByteArray temporary = target + ".tmp" + QByteArray::number(::getpid());
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        throw Exception(QStringLiteral("Error writing %1: %2").arg(path, ErrnoText(errno)));
    bool written = ::fchmod(fd, static_cast<mode_t>(mode & 0770)) == 0;
    for (qsizetype done = 0; written && done < data.size();) {
        const ssize_t count = ::write(fd, data.constData() + done, static_cast<size_t>(data.size() - done));
        if (count < 0 && errno == EINTR)
            continue;
        written = count > 0;
        done += count > 0 ? count : 0;
    }
    written = written && ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    if (!written || ::rename(temporary.constData(), target.constData()) != 0) {
        const int failure = written ? errno : error;
        ::unlink(temporary.constData());
        throw Exception(QStringLiteral("Error writing %1: %2").arg(path, ErrnoText(failure)));
    }
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

} // namespace vmr::common
