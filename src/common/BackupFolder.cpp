/*
 * Moves a file to another folder by copying, syncing, renaming and only then erasing, so that a
 * complete copy bears its final name before the original goes. The source stays open from the
 * first check to the end, and the device and inode numbers read from it then decide whether the
 * path may still be erased. The copy loop also feeds the hash that goes into the journal. Failures
 * leave through one lambda, which journals the message and raises it.
 */
#include "common/BackupFolder.h"

#include "common/Exception.h"
#include "common/FileUtils.h"
#include "common/TJournalSink.h"
#include "common/TemporaryFiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vmr::common {

namespace {

// Closes a descriptor when it goes out of scope, keeping errno.
struct TDescriptor {
    int Fd = -1;
    ~TDescriptor()
    {
        const int error = errno;
        if (Fd >= 0)
            ::close(Fd);
        errno = error;
    }
};

// Copies everything from source to target and syncs target; false with errno set.
bool CopyDescriptor(int source, int target, QCryptographicHash& hash)
{
    char buffer[64 * 1024];
    // Ends at a read of 0 bytes; a read broken off by a signal is simply repeated.
    for (;;) {
        const ssize_t count = ::read(source, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return false;
        if (count == 0)
            break;
        // The hash takes the same buffer that is written, so the journaled value describes the
        // bytes of the copy.
        hash.addData(QByteArrayView(buffer, count));
        // A write may take only part of the buffer: if 40000 of 65536 bytes go out, the next pass
        // writes 25536 from offset 40000.
        for (ssize_t done = 0; done < count;) {
            const ssize_t written = ::write(target, buffer + done, size_t(count - done));
            if (written < 0 && errno == EINTR)
                continue;
            if (written <= 0) {
                // A write of 0 bytes sets no errno, so one is given here to keep the promise to
                // the caller.
                if (written == 0)
                    errno = ENOSPC;
                return false;
            }
            done += written;
        }
    }
    return ::fsync(target) == 0;
}

} // namespace

QString MoveToBackupFolder(const QString& path, const QString& backupFolder)
{
    const QString target = AddBackslash(backupFolder) + FileNameOnly(path);
    // It always throws, so the checks below need no return after calling it.
    const auto fail = [&path](const QString& reason) {
        QString message = QStringLiteral("Error copying ") + path + QStringLiteral(" to Backup folder");
        if (!reason.isEmpty())
            message += QStringLiteral(": ") + reason;
        RecordJournalFailure(path, message);
        throw EVmrError(message);
    };
    if (!QDir().mkpath(backupFolder))
        fail(QStringLiteral("the folder %1 cannot be made").arg(backupFolder));
    // With O_NOFOLLOW a symbolic link at this path fails to open instead of having its target
    // copied.
    TDescriptor source{::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC)};
    struct stat read { };
    if (source.Fd < 0 || ::fstat(source.Fd, &read) != 0)
        fail(ErrnoText(errno));
    if (!S_ISREG(read.st_mode))
        fail(QStringLiteral("not a plain file"));

    // It lies in the backup folder itself because rename works only within one file system.
    const QByteArray temporary = QFile::encodeName(AddBackslash(backupFolder) + TemporaryFileName());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    bool copied = false;
    {
        TDescriptor copy{
            ::open(temporary.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644)};
        copied = copy.Fd >= 0 && CopyDescriptor(source.Fd, copy.Fd, hash);
    }
    if (!copied || ::rename(temporary.constData(), QFile::encodeName(target).constData()) != 0) {
        ::unlink(temporary.constData());
        fail(QString());
    }
    // The copy's name must be on the disk too before the report goes.
    if (!SyncPath(backupFolder))
        fail(ErrnoText(errno));

    // Only the very file that was copied is erased: one put in its place meanwhile stays.
    struct stat now { };
    // lstat looks at the name itself, so a link put there meanwhile differs in inode and is kept.
    if (::lstat(QFile::encodeName(path).constData(), &now) != 0 || now.st_dev != read.st_dev
        || now.st_ino != read.st_ino)
        fail(QStringLiteral("the report was replaced while it was copied; both are kept"));
    if (::unlink(QFile::encodeName(path).constData()) != 0)
        fail(QStringLiteral("the report cannot be erased: ") + ErrnoText(errno));

    TJournalEvent moved = FileEvent(TJournalKind::MovedToBackup, path);
    moved.Hash = hash.result().toHex();
    moved.Message = QStringLiteral("to ") + target;
    RecordJournalEvent(moved);
    return target;
}

} // namespace vmr::common
