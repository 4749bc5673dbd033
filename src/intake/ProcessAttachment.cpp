/*
 * Turns one encrypted attachment into files in the reports folder and then erases it.
 * ProcessAttachment wraps the run in journal events; ProcessWithoutJournal locks the attachment,
 * decrypts it into a private work folder, unpacks the archive there and hands the files one by one
 * to TPlacement. The order matters: nothing reaches the reports folder before the whole archive
 * has been unpacked without a failure, and the attachment is erased last, after the folders are
 * synced. Failures travel as exceptions, and the destructors of the work folder and the lock clean
 * up after success and failure alike.
 */
#include "intake/ProcessAttachment.h"

#include "common/TJournalSink.h"

#include "common/Exception.h"
#include "common/Messages.h"
#include "common/TUserInterface.h"
#include "common/TemporaryFiles.h"
#include "intake/Cipher.h"
#include "intake/IntakeErrors.h"
#include "intake/IntakeSettings.h"
#include "intake/TArchiveExtractor.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QSysInfo>
#include <algorithm>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vmr::intake {

namespace {

using common::ErrnoText;
using common::EVmrError;

// Empty until SetProcessHook is called, and Step then does nothing.
TProcessHook gProcessHook;

QString Quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

// System calls get the same encoded bytes that Qt uses for file names, so both reach the same
// file. The bytes live in a temporary: use constData() only within the calling expression.
QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

void Step(TProcessStep step, const QString& workFolder)
{
    // A copy: the hook may replace itself.
    if (const TProcessHook hook = gProcessHook)
        hook(step, workFolder);
}

// Tries a write lock and returns at once when another holds it. The lock belongs to the open file
// description, so a second open of the same file conflicts even within one process, and closing
// the descriptor releases it. The descriptor must be open for writing.
bool LockWhole(int fd)
{
    // Zeroed on purpose: l_start and l_len of 0 cover the file to its end however it grows, and
    // this kind of lock requires l_pid to be 0.
    struct flock lock { };
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

// The attachment, opened once: it is read, locked and finally erased through what was
// opened here, never again by its name alone.
class TLockedAttachment {
public:
    // The destructor does not run when a constructor throws, so each throw below first closes by
    // hand what is open by then.
    TLockedAttachment(const QString& path, const QString& tempFolder) : FPath(path)
    {
        FFd = ::open(Native(path).constData(), O_RDWR | O_CLOEXEC);
        const bool writable = FFd >= 0;
        // Only a refusal of write access is retried for reading. Other errors, such as a missing
        // file, go straight to the message with their own errno.
        if (!writable && (errno == EACCES || errno == EROFS || errno == EPERM))
            FFd = ::open(Native(path).constData(), O_RDONLY | O_CLOEXEC);
        if (FFd < 0)
            throw ECipherException(
                QStringLiteral("Decryption error- ") + path + QStringLiteral(": ") + ErrnoText(errno));
        // FOpened is filled here, before any reading, and is what EraseIfUnchanged compares with
        // at the end.
        if (::fstat(FFd, &FOpened) != 0 || !S_ISREG(FOpened.st_mode)) {
            ::close(FFd);
            throw ECipherException(
                QStringLiteral("Decryption error- ") + path + QStringLiteral(" is not a file"));
        }
        // The lock file also covers an attachment this user may only read, and names the
        // holder for the message of a second run.
        FLockPath = QDir(tempFolder).filePath(QFileInfo(path).fileName() + QStringLiteral(".lock"));
        // Another round is needed only after a link was removed or when the locked file turns out
        // to have lost its name. A busy lock or another open error ends the search at once.
        for (int attempt = 0; attempt < 8 && FLockFd < 0; ++attempt) {
            const int fd
                = ::open(Native(FLockPath).constData(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
            // A link planted at the lock file's place is taken away, never followed.
            if (fd < 0 && errno == ELOOP && ::unlink(Native(FLockPath).constData()) == 0)
                continue;
            if (fd < 0)
                break;
            struct stat opened { };
            struct stat named { };
            // An attachment open for reading only cannot take a write lock, so there the lock file
            // alone keeps a second run out. In a later round FFd is locked again without conflict,
            // as it is the same open file description.
            if (!LockWhole(fd) || (writable && !LockWhole(FFd))) {
                QFile holder;
                // The text is empty when the holder has locked the file but not yet written its
                // name; the message then leaves out the "by" part.
                const QString who = holder.open(fd, QIODevice::ReadOnly)
                    ? QString::fromUtf8(holder.readAll()).trimmed()
                    : QString();
                // QFile does not own an adopted descriptor by default, so fd still has to be
                // closed afterwards. The lock file itself stays, because it belongs to the other
                // run.
                holder.close();
                ::close(fd);
                ::close(FFd);
                throw EVmrError(QStringLiteral(
                    "The attachment %1 is busy: it is being processed%2. Try again when that has finished.")
                                    .arg(FileName(),
                                        who.isEmpty() ? QString() : QStringLiteral(" by ") + who));
            }
            // A lock file removed by the run that held it must not be locked again.
            if (::fstat(fd, &opened) == 0 && ::stat(Native(FLockPath).constData(), &named) == 0
                && opened.st_ino == named.st_ino && opened.st_dev == named.st_dev)
                FLockFd = fd;
            else
                ::close(fd);
        }
        if (FLockFd < 0) {
            // Kept before close, which may change errno.
            const int error = errno;
            ::close(FFd);
            throw EVmrError(
                QStringLiteral("The lock file %1 cannot be made: %2").arg(FLockPath, ErrnoText(error)));
        }
        const QByteArray holder
            = QStringLiteral("process %1 on %2\n").arg(::getpid()).arg(QSysInfo::machineHostName()).toUtf8();
        // Emptied first, since a killed run may have left a longer text whose end would show
        // behind the new one.
        if (::ftruncate(FLockFd, 0) != 0 || ::write(FLockFd, holder.constData(), size_t(holder.size())) < 0) {
            // Only the message of a second run misses the holder's name.
        }
    }
    // The name goes while the lock is still held. Were the lock released first, another run could
    // take it and then lose the name of its lock file to this unlink.
    ~TLockedAttachment()
    {
        ::unlink(Native(FLockPath).constData());
        ::close(FLockFd);
        ::close(FFd);
    }
    TLockedAttachment(const TLockedAttachment&) = delete;
    TLockedAttachment& operator=(const TLockedAttachment&) = delete;

    // Lent, not given: the descriptor carries the lock and is needed again for erasing, so callers
    // must not close it.
    int Handle() const { return FFd; }
    QString FileName() const { return QFileInfo(FPath).fileName(); }

    // Erases the attachment when its name still leads to the file that was opened,
    // unchanged since; false otherwise (a newer copy saved under the same name stays).
    bool EraseIfUnchanged()
    {
        // Two looks are needed: "now" shows whether the opened file was written to, "named"
        // whether the name leads to another file. A new copy renamed over the old one leaves "now"
        // equal but gives "named" another inode, so the result is false.
        struct stat now { };
        struct stat named { };
        if (::fstat(FFd, &now) != 0 || ::stat(Native(FPath).constData(), &named) != 0)
            return false;
        const auto same = [this](const struct stat& other) {
            return other.st_dev == FOpened.st_dev && other.st_ino == FOpened.st_ino
                && other.st_size == FOpened.st_size && other.st_mtim.tv_sec == FOpened.st_mtim.tv_sec
                && other.st_mtim.tv_nsec == FOpened.st_mtim.tv_nsec;
        };
        if (!same(now) || !same(named))
            return false;
        if (::unlink(Native(FPath).constData()) != 0)
            throw EVmrError(
                QStringLiteral("The reports were unpacked, but the attachment %1 could not be erased: %2")
                    .arg(FPath, ErrnoText(errno)));
        common::SyncPath(QFileInfo(FPath).absolutePath());
        return true;
    }

private:
    QString FPath;
    QString FLockPath;
    int FFd = -1;
    int FLockFd = -1;
    struct stat FOpened { };
};

// The run's private folder, removed with everything in it when the run ends: decrypted
// patient data does not stay on disk.
class TWorkFolder {
public:
    explicit TWorkFolder(const QString& tempFolder)
    {
        // Only a name already taken is worth another try, up to 16 in all; other errors are raised
        // at once. mkdir never adopts an existing folder, so the destructor deletes only what this
        // run created.
        for (int attempt = 0; attempt < 16 && FPath.isEmpty(); ++attempt) {
            const QString path = QDir(tempFolder).filePath(common::WorkFolderName());
            if (::mkdir(Native(path).constData(), 0700) == 0)
                FPath = path;
            else if (errno != EEXIST)
                throw EVmrError(
                    QStringLiteral("Unable to create directory: %1: %2").arg(path, ErrnoText(errno)));
        }
        if (FPath.isEmpty())
            throw EVmrError(QStringLiteral("Unable to create directory in ") + tempFolder);
    }
    ~TWorkFolder() { QDir(FPath).removeRecursively(); }
    TWorkFolder(const TWorkFolder&) = delete;
    TWorkFolder& operator=(const TWorkFolder&) = delete;

    QString FilePath(const QString& name) const { return FPath + QLatin1Char('/') + name; }
    const QString& Path() const { return FPath; }

private:
    QString FPath;
};

// Writes to a file descriptor and keeps the system's reason of a failure ("No space left
// on device"), which QFile reports as an unknown error for an adopted descriptor.
class TDescriptorOutput : public QIODevice {
public:
    // Takes over fd and closes it in the destructor. Unbuffered, so each write reaches the system
    // at once and a full disk shows up in the write that hit it.
    explicit TDescriptorOutput(int fd) : FFd(fd) { open(QIODevice::WriteOnly | QIODevice::Unbuffered); }
    ~TDescriptorOutput() override { ::close(FFd); }
    TDescriptorOutput(const TDescriptorOutput&) = delete;
    TDescriptorOutput& operator=(const TDescriptorOutput&) = delete;
    bool Failed() const { return FFailed; }

protected:
    qint64 readData(char* /*data*/, qint64 /*size*/) override { return -1; }
    qint64 writeData(const char* data, qint64 size) override
    {
        qint64 done = 0;
        // The system may accept only part of a block, so the rest is offered again, and an
        // interrupted call is repeated. Of 100 bytes with 60 accepted, the next call starts at
        // data + 60.
        while (done < size) {
            const ssize_t count = ::write(FFd, data + done, size_t(size - done));
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0) {
                FFailed = true;
                setErrorString(ErrnoText(count < 0 ? errno : ENOSPC));
                // Reports the bytes that did get out, or -1 when there were none; a short count
                // therefore also means failure, and Failed() tells it apart.
                return done > 0 ? done : -1;
            }
            done += count;
        }
        return done;
    }

private:
    int FFd;
    bool FFailed = false;
};

QString DamagedOrOtherKey(const QString& reason, const QString& attachment)
{
    return reason
        + QStringLiteral(". The attachment %1 is damaged or was made with another key: check the "
                         "attachment key of this installation, or ask the sender to send it again.")
              .arg(attachment);
}

// Writes the decrypted archive to archivePath, which must not exist yet. The output is closed on
// return, before OpenZip reads the file; what a failure leaves behind goes with the work folder.
void Decrypt(const TLockedAttachment& attachment, const QString& archivePath, const QString& workFolder)
{
    const QString prefix = QStringLiteral("Decryption error- ");
    const int out
        = ::open(Native(archivePath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0)
        throw ECipherException(prefix + archivePath + QStringLiteral(": ") + ErrnoText(errno));
    TDescriptorOutput output(out);
    QFile input;
    try {
        const TCipherKey key = AttachmentKey();
        // DontCloseHandle leaves the descriptor, and the lock on it, with TLockedAttachment. The
        // seek makes reading begin at the first byte wherever the shared position stands.
        if (!input.open(attachment.Handle(), QIODevice::ReadOnly | QIODevice::Unbuffered,
                QFileDevice::DontCloseHandle)
            || !input.seek(0))
            throw ECipherException(input.errorString());
        CipherStream(input, output, key, false);
    } catch (const common::Exception& e) {
        QString reason = e.Message();
        // Recognised by its exact text, so a change of that message must be made here too.
        if (reason == QLatin1String("Invalid file format"))
            reason = DamagedOrOtherKey(reason, attachment.FileName());
        else if (output.Failed())
            reason += QStringLiteral(" (writing in ") + workFolder + QLatin1Char(')');
        throw ECipherException(prefix + reason);
    }
}

// The extraction's failures, each naming its entry, and what to do.
QString ExtractionFailure(const TArchiveExtractor& extractor, const QString& attachment)
{
    // A copy, because the texts are extended below. Entry a.rtf with the text "bad data" becomes:
    // bad data in entry "a.rtf"; a text that already quotes the name stays as it is.
    QList<TArchiveExtractor::TEntryFailure> failures = extractor.Failures();
    for (TArchiveExtractor::TEntryFailure& failure : failures)
        if (!failure.Entry.isEmpty() && !failure.Text.contains(Quoted(failure.Entry)))
            failure.Text += QStringLiteral(" in entry ") + Quoted(failure.Entry);
    // Advice about the local disk is given only when every failure is a failed write. One entry
    // failing for another reason is enough to point to the sender. The list must not be empty, as
    // all_of would then be true.
    const bool ours = std::all_of(failures.begin(), failures.end(),
        [](const auto& failure) { return failure.Code == int(TZipArchiver::TFailure::WriteFailed); });
    return TArchiveExtractor::ArchiveErrorText(failures)
        + QStringLiteral(". No report of %1 was unpacked and the attachment stays; %2.")
              .arg(attachment,
                  ours ? QStringLiteral("make room on the disk or mend the folder, then process it again")
                       : QStringLiteral("ask the sender to send it again"));
}

// A file that cannot be opened counts as different, so its report goes through the user's choice
// instead of being dropped as a duplicate.
bool SameContent(const QString& first, const QString& second)
{
    QFile a(first);
    QFile b(second);
    if (!a.open(QIODevice::ReadOnly) || !b.open(QIODevice::ReadOnly) || a.size() != b.size())
        return false;
    while (!a.atEnd()) {
        // Blocks of 65536 bytes keep memory use small: files of 100000 bytes are compared as 65536
        // and then 34464 bytes.
        const QByteArray block = a.read(1 << 16);
        if (block != b.read(block.size()))
            return false;
    }
    return true;
}

// "name (n).ext" in the folder of path.
QString NumberedName(const QString& path, int n)
{
    const QFileInfo info(path);
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    const QString base = suffix.isEmpty() ? info.fileName() : info.fileName().chopped(suffix.size());
    return info.dir().filePath(QStringLiteral("%1 (%2)%3").arg(base).arg(n).arg(suffix));
}

// Puts the unpacked reports into the reports folder: new names by a link that never
// replaces a file, existing names as the user or the caller chose.
class TPlacement {
public:
    TPlacement(const QString& reportsFolder, TExistingReport existing, TProcessResult& result)
        : FReports(reportsFolder), FExisting(existing), FResult(result)
    {
    }

    // Tries the plain name first, then looks for identical content, and only then asks for a
    // choice. An identical file adds neither a report nor a note, so processing an attachment
    // again after a late failure passes quietly over what is already there.
    void Place(const QString& unpacked, const QString& relative)
    {
        const QString target = QDir(FReports).filePath(relative);
        const QString folder = QFileInfo(target).absolutePath();
        if (!QDir().mkpath(folder))
            throw EVmrError(QStringLiteral("Unable to create directory: ") + folder);
        // Noted before the outcome is known, so the folder is synced even if its report was
        // already in place from a run that stopped earlier.
        FFolders.insert(folder);
        if (LinkNew(unpacked, target))
            return;
        if (SameContent(unpacked, target))
            return;
        switch (Choice(relative)) {
        case TExistingReport::Replace:
            // rename swaps the name in one step: a reader finds the old report or the new one,
            // never a gap.
            if (::rename(Native(unpacked).constData(), Native(target).constData()) != 0)
                throw EVmrError(QStringLiteral("Cannot write %1: %2").arg(Quoted(target), ErrnoText(errno)));
            FResult.Reports.append(target);
            FResult.Notes.append(QStringLiteral("Report %1 replaced").arg(Quoted(relative)));
            return;
        case TExistingReport::Skip:
            FResult.Notes.append(
                QStringLiteral("Report %1 skipped: the reports folder holds another of that name")
                    .arg(Quoted(relative)));
            return;
        default:
            // KeepBoth ends here; Choice never returns Ask. With differing lab.rtf and "lab
            // (2).rtf" in place the new report becomes "lab (3).rtf", and the search also stops at
            // a numbered copy with identical content.
            for (int n = 2;; ++n) {
                const QString numbered = NumberedName(target, n);
                if (LinkNew(unpacked, numbered)) {
                    FResult.Notes.append(QStringLiteral("Report %1 kept as %2")
                                             .arg(Quoted(relative), Quoted(QFileInfo(numbered).fileName())));
                    return;
                }
                if (SameContent(unpacked, numbered))
                    return;
            }
        }
    }

    // Call after the last Place and before the attachment is erased; a failure raises, which keeps
    // the attachment.
    void Sync()
    {
        for (const QString& folder : std::as_const(FFolders))
            if (!common::SyncPath(folder))
                throw EVmrError(QStringLiteral("The reports folder %1 cannot be synced: %2")
                                    .arg(folder, ErrnoText(errno)));
    }

private:
    // False when the name is taken.
    bool LinkNew(const QString& unpacked, const QString& target)
    {
        // link fails on an existing name instead of replacing it, so there is no gap between check
        // and creation. It needs both folders on one file system; otherwise the error below is
        // raised. The work folder's own name for the file disappears later without harming the
        // report.
        if (::link(Native(unpacked).constData(), Native(target).constData()) == 0) {
            FResult.Reports.append(target);
            return true;
        }
        if (errno == EEXIST)
            return false;
        throw EVmrError(QStringLiteral("Cannot write %1: %2").arg(Quoted(target), ErrnoText(errno)));
    }

    TExistingReport Choice(const QString& relative)
    {
        if (FExisting != TExistingReport::Ask)
            return FExisting;
        // In the order of the buttons below, since the answer is used as an index.
        static const QList<TExistingReport> answers{
            TExistingReport::Replace, TExistingReport::KeepBoth, TExistingReport::Skip};
        bool applyToAll = false;
        const int answer = common::AskChoice(
            QStringLiteral("The reports folder already holds a different report %1.|Replace it, keep both "
                           "(the new one under a numbered name), or skip the new one?")
                .arg(Quoted(relative)),
            {QStringLiteral("Replace"), QStringLiteral("Keep both"), QStringLiteral("Skip")}, applyToAll);
        // Closing the question loses nothing.
        const TExistingReport chosen
            = answer >= 0 && answer < answers.size() ? answers.at(answer) : TExistingReport::KeepBoth;
        // Later calls then return at the first test. The choice lasts for this TPlacement only,
        // which is one run.
        if (applyToAll)
            FExisting = chosen;
        return chosen;
    }

    QString FReports;
    TExistingReport FExisting;
    // Filled while placing; the result must outlive this object.
    TProcessResult& FResult;
    QSet<QString> FFolders;
};

} // namespace

void SetProcessHook(TProcessHook hook)
{
    gProcessHook = std::move(hook);
}

void RemoveOrphanedWorkFiles(const TProcessFolders& folders)
{
    common::RemoveOrphanedTemporaries(folders.Temp);
    common::RemoveOrphanedTemporaries(folders.Reports);
}

namespace {

TProcessResult ProcessWithoutJournal(
    const QString& attachmentPath, const TProcessFolders& given, TExistingReport existing)
{
    // Absolute, so that what is unpacked maps onto the reports folder whatever the current folder.
    const TProcessFolders folders{
        QFileInfo(given.Temp).absoluteFilePath(), QFileInfo(given.Reports).absoluteFilePath()};
    for (const QString& folder : {folders.Temp, folders.Reports})
        if (!QDir().mkpath(folder))
            throw EVmrError(QStringLiteral("Unable to create directory: ") + folder);
    RemoveOrphanedWorkFiles(folders);

    // Declared before the work folder and therefore destroyed after it: the decrypted files are
    // gone before the lock is released.
    TLockedAttachment attachment(attachmentPath, folders.Temp);
    const TWorkFolder work(folders.Temp);
    const QString archive = work.FilePath(QStringLiteral("archive.zip"));
    Decrypt(attachment, archive, work.Path());
    common::RecordJournalEvent(common::FileEvent(common::TJournalKind::Decrypted, attachmentPath));
    Step(TProcessStep::Decrypted, work.Path());

    const QString unpacked = work.FilePath(QStringLiteral("reports"));
    TArchiveExtractor extractor;
    try {
        extractor.OpenZip(archive, unpacked, false);
    } catch (const EZipError& e) {
        throw EZipError(DamagedOrOtherKey(e.Message(), attachment.FileName()));
    }
    try {
        extractor.ExtractAll();
    } catch (const EZipError& e) {
        // A cancel, or an error of the archive as a whole, keeps its own message; only recorded
        // entry failures get the longer text with advice.
        if (extractor.Cancelled() || extractor.Failures().isEmpty())
            throw;
        throw EZipError(ExtractionFailure(extractor, attachment.FileName()));
    }
    Step(TProcessStep::Extracted, work.Path());

    TProcessResult result;
    result.Notes = extractor.Notes();
    TPlacement placement(folders.Reports, existing, result);
    QStringList files;
    // Hidden and system entries are included because an unlisted file would vanish with the work
    // folder while the attachment is erased.
    QDirIterator it(unpacked, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        files.append(QDir(unpacked).relativeFilePath(it.next()));
    // A fixed order makes questions, notes and numbering the same from run to run.
    files.sort();
    for (const QString& relative : std::as_const(files))
        placement.Place(QDir(unpacked).filePath(relative), relative);
    // Must come before the erase: until the reports are synced, the attachment is the copy to fall
    // back on.
    placement.Sync();

    if (!attachment.EraseIfUnchanged())
        throw EVmrError(
            QStringLiteral("The reports were unpacked, but the attachment %1 changed while it was "
                           "processed and was not erased. Process it again.")
                .arg(attachmentPath));
    common::RecordJournalEvent(common::FileEvent(common::TJournalKind::AttachmentErased, attachmentPath));
    return result;
}

} // namespace

TProcessResult ProcessAttachment(
    const QString& attachmentPath, const TProcessFolders& folders, TExistingReport existing)
{
    // Size and hash are taken first, because a successful run leaves no attachment to read.
    if (common::JournalSink()) {
        common::TJournalEvent received
            = common::FileEvent(common::TJournalKind::AttachmentReceived, attachmentPath);
        received.Size = QFileInfo(attachmentPath).size();
        received.Hash = common::FileSha256(attachmentPath);
        common::RecordJournalEvent(received);
    }
    TProcessResult result;
    // The failure is journalled and passed on unchanged, so callers still see the original
    // exception type.
    try {
        result = ProcessWithoutJournal(attachmentPath, folders, existing);
    } catch (const common::Exception& error) {
        common::RecordJournalFailure(attachmentPath, error.Message());
        throw;
    }
    // Covers only files this run put in place, not identical or skipped ones. These events follow
    // AttachmentErased, as they are recorded after the run has succeeded.
    for (const QString& report : std::as_const(result.Reports)) {
        common::TJournalEvent extracted = common::FileEvent(common::TJournalKind::Extracted, report);
        extracted.Size = QFileInfo(report).size();
        extracted.Hash = common::FileSha256(report);
        extracted.Message = QStringLiteral("from ") + QFileInfo(attachmentPath).fileName();
        common::RecordJournalEvent(extracted);
    }
    return result;
}

} // namespace vmr::intake
