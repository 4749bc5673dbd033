/*
 * Finds finished attachments in one folder and hands them one after another to ProcessAttachment.
 * Timer ticks and folder notifications both end in Scan, which compares each file with what the
 * previous look left in FSeen, picks those unchanged long enough and processes them in the same
 * call. The outcome goes out as the signal Processed or Failed. The lock is taken on construction,
 * Start begins the looks, and Stop drops the lock, after which Scan does nothing, so a stopped
 * watch cannot be started again.
 */
#include "intake/TInboxWatch.h"

#include "common/Exception.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vmr::intake {

TInboxWatch::TInboxWatch(const QString& inbox, const TProcessFolders& folders, QObject* parent)
    : QObject(parent),
      FInbox(QDir::cleanPath(inbox)),
      FFolders(folders),
      FLock(std::make_unique<TInboxLock>(FInbox, folders.Temp))
{
    FPoll.setInterval(PollMs);
    connect(&FPoll, &QTimer::timeout, this, &TInboxWatch::Scan);
    connect(&FWatcher, &QFileSystemWatcher::directoryChanged, this, &TInboxWatch::Scan);
    FClock.start();
}

TInboxWatch::~TInboxWatch() = default;

const QString TInboxWatch::FailedSummary = QStringLiteral("Attachment not processed");

QString TInboxWatch::ProcessedText(const QString& attachment, const TProcessResult& result)
{
    QString text = QStringLiteral("Attachment %1 processed: %2 report(s) unpacked.")
                       .arg(QFileInfo(attachment).fileName())
                       .arg(result.Reports.size());
    for (const QString& note : result.Notes)
        text += QLatin1Char(' ') + note;
    return text;
}

QString TInboxWatch::FailedText(const QString& attachment, const QString& message)
{
    QString reason = message.trimmed();
    if (!reason.endsWith(QLatin1Char('.')))
        reason += QLatin1Char('.');
    return QStringLiteral("Attachment %1 was not processed: %2 It stays in the inbox and is tried again "
                          "when it changes.")
        .arg(QFileInfo(attachment).fileName(), reason);
}

void TInboxWatch::Start()
{
    QDir().mkpath(FInbox);
    // Runs killed on this machine leave their work folders: they go before the first file.
    RemoveOrphanedWorkFiles(FFolders);
    FWatcher.addPath(FInbox);
    FPoll.start();
    Scan();
}

void TInboxWatch::Stop()
{
    FPoll.stop();
    if (!FWatcher.directories().isEmpty())
        FWatcher.removePaths(FWatcher.directories());
    FLock.reset();
}

// Walks the descriptors of the processes whose /proc folder can be read and compares device and
// inode instead of names, so a writer that opened the file through a link or under another name is
// found too. False as well when the file or /proc cannot be read; Scan then goes by the settle
// time alone.
bool TInboxWatch::OpenForWriting(const QString& path)
{
    struct stat target { };
    if (::stat(QFile::encodeName(path).constData(), &target) != 0)
        return false;
    DIR* processes = ::opendir("/proc");
    if (!processes)
        return false;
    bool writing = false;
    while (const dirent* process = ::readdir(processes)) {
        // Process folders start with a digit from 1 to 9; this passes over entries such as "self",
        // which would show this process twice.
        if (process->d_name[0] < '1' || process->d_name[0] > '9')
            continue;
        const QByteArray base = QByteArray("/proc/") + process->d_name;
        DIR* fds = ::opendir((base + "/fd").constData());
        if (!fds)
            continue; // another user's process: not ours to see
        while (const dirent* fd = ::readdir(fds)) {
            if (fd->d_name[0] == '.')
                continue;
            struct stat opened { };
            if (::stat((base + "/fd/" + fd->d_name).constData(), &opened) != 0
                || opened.st_ino != target.st_ino || opened.st_dev != target.st_dev)
                continue;
            QFile info(QString::fromLatin1(base + "/fdinfo/" + fd->d_name));
            if (!info.open(QIODevice::ReadOnly))
                continue;
            for (const QByteArray& line : info.readAll().split('\n'))
                if (line.startsWith("flags:")) {
                    // The flags are octal: "0100001" leaves 1 under O_ACCMODE, which is O_WRONLY,
                    // so the file counts as being written.
                    const int flags = int(line.mid(6).trimmed().toUInt(nullptr, 8));
                    writing = (flags & O_ACCMODE) != O_RDONLY;
                }
            if (writing)
                break;
        }
        ::closedir(fds);
        if (writing)
            break;
    }
    ::closedir(processes);
    return writing;
}

void TInboxWatch::Scan()
{
    // Processing lets events run (the status window): a look started meanwhile waits.
    if (FScanning || Stopping())
        return;
    // A look refused by this flag is not queued; the next poll makes up for it.
    FScanning = true;
    const qint64 now = FClock.elapsed();
    QHash<QString, TSeen> seen;
    QStringList complete;
    const QFileInfoList entries = QDir(FInbox).entryInfoList(QDir::Files | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.suffix().compare(QLatin1String("bfe"), Qt::CaseInsensitive) != 0)
            continue;
        struct stat state { };
        if (::stat(QFile::encodeName(entry.filePath()).constData(), &state) != 0 || !S_ISREG(state.st_mode))
            continue;
        // Starts as a file first seen now; only an identical size, time and inode take over the
        // older start and the failure mark. A file first seen at 5000 ms and left alone is due
        // from 7000 ms on, while a change seen at 6000 ms moves that to 8000 ms.
        TSeen now_{qint64(state.st_size), qint64(state.st_mtim.tv_sec) * 1000000000 + state.st_mtim.tv_nsec,
            quint64(state.st_ino), now, false};
        const auto before = FSeen.constFind(entry.filePath());
        if (before != FSeen.constEnd() && before->Size == now_.Size && before->ModifiedNs == now_.ModifiedNs
            && before->Inode == now_.Inode) {
            now_.UnchangedSinceMs = before->UnchangedSinceMs;
            now_.Failed = before->Failed;
        }
        seen.insert(entry.filePath(), now_);
        if (!now_.Failed && now - now_.UnchangedSinceMs >= SettleMs)
            complete.append(entry.filePath());
    }
    // Replacing the whole table forgets files that have left the inbox.
    FSeen = seen;
    for (const QString& attachment : std::as_const(complete)) {
        if (Stopping())
            break;
        // Asked last because it walks the whole process table. A file still being written keeps
        // its record, so the next look asks again without a new settle time.
        if (OpenForWriting(attachment))
            continue;
        try {
            const TProcessResult result = ProcessAttachment(attachment, FFolders, TExistingReport::KeepBoth);
            // A file found under this name later has to settle from the start.
            FSeen.remove(attachment);
            emit Processed(attachment, result);
        } catch (const common::Exception& e) {
            // Kept as it was when it failed: it is tried again only when it changes.
            if (QFileInfo::exists(attachment))
                FSeen[attachment].Failed = true;
            else
                FSeen.remove(attachment);
            emit Failed(attachment, e.Message());
        }
    }
    FScanning = false;
}

} // namespace vmr::intake
