/*
 * Names, writes and cleans up temporary files and folders whose names identify the process that
 * made them. UniquePart builds the shared middle of both kinds of name, and IsOrphanedTemporary
 * takes it apart again, so the two must change together. WriteFileWhole writes under such a name
 * and renames at the end; a run killed in between leaves a file that RemoveOrphanedTemporaries can
 * recognise later.
 */
#include "common/TemporaryFiles.h"

#include "common/Exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vmr::common {

namespace {

// The host as the names carry it: letters, digits, dots and dashes only.
QString HostPart()
{
    // Worked out once, so the names made and the names tested in one run carry the same host text.
    // "ward pc" becomes "ward_pc".
    static const QString host = [] {
        QString name = QSysInfo::machineHostName();
        name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9.-]")), QStringLiteral("_"));
        return name.isEmpty() ? QStringLiteral("localhost") : name;
    }();
    return host;
}

QString UniquePart()
{
    return HostPart() + QLatin1Char('-') + QString::number(::getpid()) + QLatin1Char('-')
        + QString::number(QRandomGenerator::global()->generate64(), 16);
}

bool ProcessExists(qint64 pid)
{
    // kill() treats 0 and negative numbers as process groups, and a number too large for pid_t
    // would turn into some other process id.
    if (pid <= 0 || pid != qint64(pid_t(pid)))
        return false;
    // Signal 0 delivers nothing and only tests for the process. Only ESRCH means it is gone; a
    // refusal for lack of permission proves that it exists.
    return ::kill(pid_t(pid), 0) == 0 || errno != ESRCH;
}

} // namespace

QString TemporaryFileName()
{
    return QStringLiteral(".vmr-") + UniquePart() + QStringLiteral(".tmp");
}

QString WorkFolderName()
{
    return QStringLiteral("vmr-") + UniquePart();
}

bool IsOrphanedTemporary(const QString& name)
{
    // The host may contain dashes, but the last two parts cannot, so the split is unambiguous:
    // "vmr-ward-pc-4120-9f3c" gives host "ward-pc" and process 4120. Groups 1 and 2 belong to a
    // file name, 3 and 4 to a folder name.
    static const QRegularExpression pattern(
        QStringLiteral("^(?:\\.vmr-(.+)-(\\d+)-[0-9a-f]+\\.tmp|vmr-(.+)-(\\d+)-[0-9a-f]+)$"));
    const QRegularExpressionMatch match = pattern.match(name);
    if (!match.hasMatch())
        return false;
    const bool file = match.capturedLength(1) > 0;
    const QString host = match.captured(file ? 1 : 3);
    const qint64 pid = match.captured(file ? 2 : 4).toLongLong();
    return host == HostPart() && !ProcessExists(pid);
}

void RemoveOrphanedTemporaries(const QString& folder)
{
    const QDir dir(folder);
    // Hidden is needed because the temporary files start with a dot; System also brings in broken
    // links.
    const QFileInfoList entries
        = dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo& entry : entries) {
        if (!IsOrphanedTemporary(entry.fileName()))
            continue;
        // isDir() follows links, so without the second test a link to a folder would have its
        // target emptied.
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
}

void WriteFileWhole(const QString& path, const QByteArray& data)
{
    // The temporary file sits in the target's own folder because rename() cannot cross
    // filesystems.
    const QString folder = QFileInfo(path).absolutePath();
    const QByteArray temporary = QFile::encodeName(folder + QLatin1Char('/') + TemporaryFileName());
    // O_EXCL makes the open fail rather than reuse an existing file. The result gets this new
    // file's mode, not that of the file it replaces.
    const int fd = ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        throw Exception(QStringLiteral("Cannot write %1: %2").arg(path, ErrnoText(errno)));
    bool written = true;
    for (qsizetype done = 0; written && done < data.size();) {
        // One write may take only part of the data: if the first call takes 4096 of 10000 bytes,
        // the next starts at 4096 with 5904 left. Empty data skips the loop and gives an empty
        // file.
        const ssize_t count = ::write(fd, data.constData() + done, size_t(data.size() - done));
        if (count < 0 && errno == EINTR)
            continue;
        // A count of 0 leaves errno unset, so the message would otherwise show an unrelated
        // earlier error.
        if (count == 0)
            errno = ENOSPC;
        written = count > 0;
        done += written ? count : 0;
    }
    // Synced before the rename, so that after a crash the final name does not point at data that
    // never reached the disk.
    written = written && ::fsync(fd) == 0;
    // Kept now because close() and unlink() may overwrite errno before the message is built.
    int error = errno;
    ::close(fd);
    if (written && ::rename(temporary.constData(), QFile::encodeName(path).constData()) != 0) {
        written = false;
        error = errno;
    }
    if (!written) {
        ::unlink(temporary.constData());
        throw Exception(QStringLiteral("Cannot write %1: %2").arg(path, ErrnoText(error)));
    }
}

bool SyncPath(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool synced = ::fsync(fd) == 0;
    // Saved across close(), because callers read errno when the result is false.
    const int error = errno;
    ::close(fd);
    errno = error;
    return synced;
}

QString ErrnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace vmr::common
