/*
 * Wraps the system's file calls for path texts, searching, copying, erasing, renaming, opening and
 * waiting. Low-level helpers return small numeric codes, 0 for success, which are made from errno
 * in one place; the public functions turn them into a bool or an Exception, and callers branch on
 * a few of them, such as file not found against path not found. Long listings and waits let user
 * interface events run, so other code of the program may act in the middle of a call. The
 * process's current directory and one remembered directory are the state shared between calls.
 */
#include "common/FileUtils.h"

#include "common/DateUtils.h"
#include "common/Exception.h"
#include "common/TUserInterface.h"
#include "common/TemporaryFiles.h"
#include "common/TextUtils.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vmr::common {

namespace {

constexpr int CodeFileNotFound = 2;
constexpr int CodePathNotFound = 3;
constexpr int CodeAccessDenied = 5;
constexpr int CodeInvalidData = 13;
constexpr int CodeSharingViolation = 32;
constexpr int CodeLockViolation = 163;
// ChangeTo alone gives this code, for a path that names a file.
constexpr int CodeInvalidDirectory = 267;

// Names listed, and below files pruned, between two rounds of pending events.
constexpr int ListYieldSteps = 201;
constexpr int PruneYieldFiles = 101;
constexpr int BlockCopySize = 32768;
// WaitTicks counts 18 ticks to the second, so this is 1000 ms.
constexpr int OneSecondTicks = 18;

// One slot only: a second save replaces the first. Empty means nothing was saved, and restoring
// then does nothing.
QString gSavedDirectory;

QByteArray Native(const QString& path)
{
    return QFile::encodeName(path);
}

// Uses lstat, so a link whose target is gone still exists here. st is filled only when the result
// is true.
bool LinkExists(const QString& path, struct stat& st)
{
    return ::lstat(Native(path).constData(), &st) == 0;
}

// Follows links, so a link to a folder counts as a folder.
bool IsFolder(const QString& path)
{
    return !path.isEmpty() && QFileInfo(path).isDir();
}

// Only plain files count as read-only; the write bit of a folder has another meaning and is not
// judged here.
bool OwnerMayNotWrite(const struct stat& st)
{
    return S_ISREG(st.st_mode) && (st.st_mode & S_IWUSR) == 0;
}

// Opens a descriptor with the codes of the platform notes: a file without the owner's write
// bit is read-only even for a privileged user, and a folder cannot be opened as a file.
int OpenDescriptor(const QString& path, int flags, int& code)
{
    code = 0;
    // O_RDONLY has no bit of its own, so writing is found by testing for the two other modes.
    const bool writing = (flags & (O_WRONLY | O_RDWR)) != 0;
    struct stat st { };
    // If stat fails the file may just not exist yet; the open below then decides, and creates it
    // when O_CREAT is given.
    if (writing && ::stat(Native(path).constData(), &st) == 0 && OwnerMayNotWrite(st)) {
        code = CodeAccessDenied;
        return -1;
    }
    int fd;
    do {
        fd = ::open(Native(path).constData(), flags | O_CLOEXEC, 0666);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        code = ErrorCodeFromErrno(errno, path);
        return -1;
    }
    // The system lets a folder be opened for reading, so the kind is checked on the open
    // descriptor.
    if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
        ::close(fd);
        code = CodeAccessDenied;
        return -1;
    }
    return fd;
}

// Takes over fd: the QFile closes it later, or it is closed here before raising. Callers must not
// close it in either case.
void AttachDescriptor(QFile& file, const QString& path, int fd, QIODevice::OpenMode mode)
{
    file.setFileName(path);
    if (!file.open(fd, mode, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        throw Exception(QStringLiteral("Error opening file: %1 (%2)").arg(path, file.errorString()));
    }
}

// Closes the file first, so one QFile can be used for several paths in turn. With O_TRUNC in flags
// the old content is gone once this returns.
void OpenOrRaise(QFile& file, const QString& path, int flags, QIODevice::OpenMode mode, const QString& what)
{
    if (file.isOpen())
        file.close();
    int code = 0;
    const int fd = OpenDescriptor(path, flags, code);
    if (fd < 0)
        throw Exception(QStringLiteral("Error %1 opening file for %2: %3").arg(code).arg(what, path));
    AttachDescriptor(file, path, fd, mode);
}

[[noreturn]] void RaiseIoError(int code, const QString& action, const QString& path)
{
    throw Exception(QStringLiteral("I/O error %1 %2: %3").arg(code).arg(action, path));
}

// An empty path stays empty, so that joining it with a name gives a relative name and not one in
// the root.
QString AddTrailing(const QString& path, QChar delimiter)
{
    QString result = TrimRightText(path);
    if (!result.isEmpty() && !result.endsWith(delimiter))
        result.append(delimiter);
    return result;
}

// Creates a folder with its missing parents; the code of the first failure, else 0.
int MakePath(const QString& folder)
{
    const QString path = RemoveBackslash(folder);
    if (path.isEmpty() || IsFolder(path))
        return 0;
    // Works upwards until a folder exists or no parent is left: for "a/b/c" it first makes "a",
    // then "a/b", then "a/b/c".
    const QString parent = RemoveBackslash(DirectoryOf(path));
    if (!parent.isEmpty() && parent != path) {
        if (const int code = MakePath(parent))
            return code;
    }
    // Another process may make the folder between the test above and this call; that counts as
    // success.
    if (::mkdir(Native(path).constData(), 0777) == 0 || (errno == EEXIST && IsFolder(path)))
        return 0;
    return ErrorCodeFromErrno(errno, path);
}

int ChangeTo(const QString& folder)
{
    // Removing the delimiter turns the root "/" into an empty text, so it is put back. A blank
    // folder stays empty, and chdir then fails as a missing path.
    QString path = RemoveBackslash(folder);
    if (path.isEmpty() && !TrimRightText(folder).isEmpty())
        path = PathDelimiter;
    if (::chdir(Native(path).constData()) == 0)
        return 0;
    // A missing folder is a missing path; a file in its place is no folder name.
    if (errno == ENOENT)
        return CodePathNotFound;
    // When a parent is the file, the path itself does not exist and the general mapping below
    // gives path not found instead.
    if (errno == ENOTDIR && QFileInfo::exists(path))
        return CodeInvalidDirectory;
    return ErrorCodeFromErrno(errno, path);
}

// Goes on after partial writes until all bytes are out; a size of 0 succeeds at once. On false,
// part of the data may already be in the file.
bool WriteAll(int fd, const char* data, qint64 size)
{
    while (size > 0) {
        const ssize_t written = ::write(fd, data, static_cast<size_t>(size));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

// Returns the bytes read, 0 at the end of the file, or -1 with errno set; fewer bytes than asked
// for is no error.
ssize_t ReadSome(int fd, char* buffer, size_t size)
{
    ssize_t got;
    do {
        got = ::read(fd, buffer, size);
    } while (got < 0 && errno == EINTR);
    return got;
}

// The whole-file copy: the data, permissions and last-write time go to a hidden file
// beside the target, which then replaces the target in one step, so that the target is
// either the old file or the complete copy. Returns a code, 0 on success.
int CopyWholeFile(const QString& source, const QString& target)
{
    int code = 0;
    const int in = OpenDescriptor(source, O_RDONLY, code);
    if (in < 0)
        return code;
    struct stat sourceStat { };
    struct stat targetStat { };
    if (::fstat(in, &sourceStat) != 0) {
        code = ErrorCodeFromErrno(errno, source);
        ::close(in);
        return code;
    }
    // The rename at the end needs rights on the folder only and would replace a read-only target,
    // so that case is refused here, before anything is written.
    if (LinkExists(target, targetStat) && (S_ISDIR(targetStat.st_mode) || OwnerMayNotWrite(targetStat))) {
        ::close(in);
        return CodeAccessDenied;
    }
    // Named after this process, so that a copy cut short by a kill can be told from one in progress.
    const QByteArray temp = Native(DirectoryOf(target) + TemporaryFileName());
    // O_EXCL refuses a name already taken, and mode 0600 keeps the data from other users until the
    // source's permissions are set below.
    const int out = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (out < 0) {
        code = ErrorCodeFromErrno(errno, target);
        ::close(in);
        return code;
    }
    QByteArray buffer(64 * 1024, Qt::Uninitialized);
    for (;;) {
        const ssize_t got = ReadSome(in, buffer.data(), static_cast<size_t>(buffer.size()));
        if (got < 0) {
            code = ErrorCodeFromErrno(errno, source);
            break;
        }
        if (got == 0)
            break;
        if (!WriteAll(out, buffer.constData(), got)) {
            code = ErrorCodeFromErrno(errno, target);
            break;
        }
    }
    // Times are set after the last write, since each write would move the last-write time again.
    // The sync comes before the rename, so the target's name never goes to data that failed to
    // reach the disk.
    if (code == 0) {
        const struct timespec times[2] = {sourceStat.st_atim, sourceStat.st_mtim};
        if (::fchmod(out, sourceStat.st_mode & 07777) != 0 || ::futimens(out, times) != 0
            || ::fsync(out) != 0)
            code = ErrorCodeFromErrno(errno, target);
    }
    ::close(in);
    // A close can still report a failed write; an earlier code is kept, as it names the first
    // cause.
    if (::close(out) != 0 && code == 0)
        code = ErrorCodeFromErrno(errno, target);
    if (code == 0 && ::rename(temp.constData(), Native(target).constData()) != 0)
        code = ErrorCodeFromErrno(errno, target);
    // Reached with a code also when the rename failed, so no hidden file is left behind by an
    // error.
    if (code != 0)
        ::unlink(temp.constData());
    return code;
}

// Compares device and inode, so two paths that reach one file through links are the same. False
// when either cannot be found, as with a target not yet made.
bool SameFile(const QString& a, const QString& b)
{
    struct stat sa { };
    struct stat sb { };
    return ::stat(Native(a).constData(), &sa) == 0 && ::stat(Native(b).constData(), &sb) == 0
        && sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

QString ProgramFolder()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationDirPath();
    // Before the application object exists, the folder comes from the running program's own link:
    // "/opt/app/bin/prog" gives "/opt/app/bin".
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
}

// The last-write time of the first entry of any kind that matches the path, hidden ones too.
QDateTime LastWriteOf(const QString& path)
{
    TFileSearch search;
    const QString name = search.First(path, true, TFileSearch::TKinds::Everything);
    // The invalid time returned here becomes an empty text in the two date functions below.
    if (name.isEmpty())
        return QDateTime();
    return QFileInfo(DirectoryOf(path) + name).lastModified();
}

// The pause of 1 ms gives up the processor between rounds of a long loop.
void PumpEvents()
{
    UI().ProcessEvents();
    QThread::msleep(1);
}

} // namespace

// Call it right after the failure, before another call changes errno. The path is used only to
// tell a missing file from a missing folder, by looking at the disk now.
int ErrorCodeFromErrno(int error, const QString& path)
{
    switch (error) {
    case 0:
        return 0;
    case ENOENT: {
        // For "/data/x.txt" the code is 2 while "/data" exists and 3 when it does not. The append
        // functions create a file only on 2, and EraseFileCode takes 2 as already erased.
        const QString folder = DirectoryOf(path);
        return folder.isEmpty() || IsFolder(folder) ? CodeFileNotFound : CodePathNotFound;
    }
    case ENOTDIR:
        return CodePathNotFound;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
        return CodeAccessDenied;
    case EBUSY:
    case ETXTBSY:
        return CodeSharingViolation;
    case EMFILE:
    case ENFILE:
        return 4;
    case EXDEV:
        return 17;
    case EINVAL:
        return 87;
    case ENOSPC:
    case EDQUOT:
        return 112;
    case ENOTEMPTY:
        return 145;
    case EEXIST:
        return 183;
    case ENAMETOOLONG:
        return 206;
    default:
        return 31; // a general failure
    }
}

QString AddBackslash(const QString& path)
{
    return AddTrailing(path, PathDelimiter);
}

// Takes off one delimiter at most: "a/b/" gives "a/b", and "/" gives an empty text, which callers
// must expect for the root.
QString RemoveBackslash(const QString& path)
{
    QString result = TrimRightText(path);
    if (result.endsWith(PathDelimiter))
        result.chop(1);
    return result;
}

QString AddSlash(const QString& address)
{
    return AddTrailing(address, QLatin1Char('/'));
}

QString FileNameOnly(const QString& path)
{
    // Without a delimiter the index is -1 and the whole text is the name; a path that ends in one
    // gives an empty name.
    qsizetype at = path.lastIndexOf(PathDelimiter);
#ifdef Q_OS_WIN
    at = std::max(at, path.lastIndexOf(QLatin1Char(':')));
#endif
    return path.mid(at + 1).left(255);
}

// Keeps the final delimiter, so a name can be appended directly: "/a/b.txt" gives "/a/", and
// "b.txt" gives an empty text.
QString DirectoryOf(const QString& path)
{
    const QString trimmed = TrimRightText(path);
    const qsizetype at = trimmed.lastIndexOf(PathDelimiter);
    if (at >= 0)
        return trimmed.left(at + 1);
#ifdef Q_OS_WIN
    const qsizetype drive = trimmed.lastIndexOf(QLatin1Char(':'));
    if (drive >= 0)
        return trimmed.left(drive + 1) + PathDelimiter;
#endif
    return QString();
}

// Takes what follows the last dot, in capitals: "data.tar.gz" gives "GZ". A name with no dot, or
// with the dot at its end, gives an empty text.
QString UpperExtension(const QString& name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot < 0 || dot == name.size() - 1)
        return QString();
    return TrimRightText(name.mid(dot + 1).left(99).toUpper());
}

QString RemoveExtension(const QString& name)
{
    for (qsizetype i = name.size() - 1; i >= 0; --i) {
        // Stopping at the delimiter keeps a dot in a folder name from being taken for an
        // extension: "/a.b/c" comes back whole.
        if (name.at(i) == PathDelimiter)
            return name;
        if (name.at(i) == QLatin1Char('.'))
            return name.left(i);
    }
    return name;
}

QString ShortenPath(const QString& path)
{
    if (!path.contains(PathDelimiter))
        return path + PathDelimiter;
    // Counts delimiters from the end and cuts at the third: "/x/a/b/c.txt" gives ".../a/b/c.txt".
    // With fewer than three the path comes back unchanged.
    int found = 0;
    for (qsizetype i = path.size() - 1; i >= 0; --i) {
        if (path.at(i) == PathDelimiter && ++found == 3)
            return QStringLiteral("...") + path.mid(i);
    }
    return path;
}

QString RootFromBinPath(const QString& path)
{
    // The first match counts, in any letter case: "/opt/app/bin/tool" gives "/opt/app/". Without a
    // match the path is returned as it is.
    const qsizetype at = path.indexOf(QString(PathDelimiter) + QStringLiteral("BIN"), 0, Qt::CaseInsensitive);
    return at < 0 ? path : path.left(at) + PathDelimiter;
}

QString FindOnSearchPath(const QString& fileName)
{
    const QString name = TrimRightText(fileName);
    if (name.isEmpty())
        return QString();
    // The order is the priority: the first folder that holds a file of this name wins, and PATH
    // comes last.
    QStringList folders{ProgramFolder(), QDir::currentPath(), QStringLiteral("/etc/velmora")};
    folders += QString::fromLocal8Bit(qgetenv("PATH")).split(QLatin1Char(':'), Qt::SkipEmptyParts);
    for (const QString& folder : folders) {
        const QFileInfo candidate(AddBackslash(folder) + name);
        if (!folder.isEmpty() && candidate.isFile())
            return candidate.absoluteFilePath();
    }
    return QString();
}

QString FindFirstName(const QString& pattern, TFileSearch& search, bool includeHidden)
{
    return search.First(pattern, includeHidden);
}

QString FindNextName(TFileSearch& search)
{
    return search.Next();
}

bool FileFound(const QString& pattern)
{
    TFileSearch search;
    return !search.First(pattern, false).isEmpty();
}

// Returns -1 for a file that cannot be opened for reading and for a folder, so 0 surely means an
// empty file.
qint64 FileSizeOf(const QString& path)
{
    int code = 0;
    const int fd = OpenDescriptor(path, O_RDONLY, code);
    if (fd < 0)
        return -1;
    struct stat st { };
    const qint64 size = ::fstat(fd, &st) == 0 ? static_cast<qint64>(st.st_size) : -1;
    ::close(fd);
    return size;
}

// Tests by opening for reading and writing, without O_TRUNC, so the content stays. A read-only
// file counts as in use, because it gives access denied; a missing one does not.
bool FileInUse(const QString& path)
{
    if (IsBlank(path))
        return false;
    int code = 0;
    const int fd = OpenDescriptor(path, O_RDWR, code);
    if (fd >= 0) {
        ::close(fd);
        return false;
    }
    return code == CodeAccessDenied || code == CodeSharingViolation || code == CodeLockViolation;
}

bool WaitWhileInUse(const QString& path, int count)
{
    if (!FileFound(path))
        return false;
    // Each check that finds the file in use is followed by a wait of one second. The count is held
    // between 1 and 255, so 0 still checks once and waits once. True comes after the last wait,
    // without another check.
    const int waits = std::max(1, std::min(count, 255));
    for (int waited = 0; waited < waits; ++waited) {
        if (!FileInUse(path))
            return false;
        WaitTicks(OneSecondTicks);
    }
    return true;
}

bool IsReadOnly(const QString& path)
{
    struct stat st { };
    return ::stat(Native(path).constData(), &st) == 0 && (st.st_mode & S_IWUSR) == 0;
}

// Adds only the owner's write bit, so 0444 becomes 0644. A failure is not reported; the erase that
// follows in the callers then fails and tells.
void ClearReadOnly(const QString& path)
{
    struct stat st { };
    if (::stat(Native(path).constData(), &st) == 0)
        ::chmod(Native(path).constData(), (st.st_mode & 07777) | S_IWUSR);
}

// Milliseconds since 1970, or -1 when the path does not exist; SetFileAge takes the same unit.
TFileStamp GetFileAge(const QString& path)
{
    const QFileInfo info(path);
    return info.exists() ? info.lastModified().toMSecsSinceEpoch() : -1;
}

bool SetFileAge(const QString& path, TFileStamp stamp)
{
    int code = 0;
    const int fd = OpenDescriptor(path, O_WRONLY, code);
    if (fd < 0)
        return false;
    const QDateTime when = QDateTime::fromMSecsSinceEpoch(stamp, Qt::UTC);
    // The access time is left alone through UTIME_OMIT. The stamp is split into seconds and
    // nanoseconds: 1500 becomes 1 s and 500000000 ns.
    struct timespec times[2]{};
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = static_cast<time_t>(when.toSecsSinceEpoch());
    times[1].tv_nsec = static_cast<long>(when.time().msec()) * 1000000L;
    const bool done = ::futimens(fd, times) == 0;
    ::close(fd);
    return done;
}

QString FileDateText(const QString& path)
{
    const QDateTime when = LastWriteOf(path);
    return when.isValid() ? when.toString(QStringLiteral("MM/dd/yyyy")) : QString();
}

QString FileDateTimeText(const QString& path)
{
    const QDateTime when = LastWriteOf(path);
    return when.isValid() ? when.toString(QStringLiteral("MM/dd/yyyy HH:mm:ss")) : QString();
}

void ListFiles(const QString& folder, const QString& pattern, const QString& sortKey, bool includeHidden,
    QStringList& list)
{
    // Any key other than NAME, in either letter case, sorts by last-write time and changes what
    // the list holds: the entries then start with the time, not the name.
    QString key = sortKey.toUpper();
    if (key.isEmpty())
        key = QStringLiteral("NAME");
    const QString dir = AddBackslash(folder);
    list.clear();
    TFileSearch search;
    int steps = 0;
    for (QString name = FindFirstName(dir + pattern, search, includeHidden); !name.isEmpty();
         name = FindNextName(search)) {
        if (key == QLatin1String("NAME")) {
            list.append(name);
        } else {
            const QString stamp = FileDateTimeText(dir + name);
            const QString date = stamp.section(QLatin1Char(' '), 0, 0);
            const QString time = stamp.section(QLatin1Char(' '), 1, 1);
            // Year first makes text order the order of time: "03/09/2024 14:05:00" becomes
            // "2024030914:05:00;" and the name. Callers must cut at the semicolon to get the name.
            list.append(date.mid(6, 4) + date.left(2) + date.mid(3, 2) + time + QLatin1Char(';') + name);
        }
        if (++steps >= ListYieldSteps) {
            PumpEvents();
            steps = 0;
        }
    }
    search.Close();
    // Names that differ only in letter case are put in order by the exact comparison, so the
    // result does not depend on the order of the search.
    std::sort(list.begin(), list.end(), [](const QString& a, const QString& b) {
        const int order = a.compare(b, Qt::CaseInsensitive);
        return order != 0 ? order < 0 : a < b;
    });
}

// A file that is already gone counts as erased, but a missing folder keeps its code. A link is
// erased itself, never its target, and a read-only file is refused although unlink would take it.
int EraseFileCode(const QString& path)
{
    struct stat st { };
    int code;
    if (!LinkExists(path, st))
        code = ErrorCodeFromErrno(errno, path);
    else if (S_ISDIR(st.st_mode) || OwnerMayNotWrite(st))
        code = CodeAccessDenied;
    else
        code = ::unlink(Native(path).constData()) == 0 ? 0 : ErrorCodeFromErrno(errno, path);
    return code == CodeFileNotFound ? 0 : code;
}

bool EraseFile(const QString& pathOrPattern)
{
    // A name that exists as written is one file even when it holds "*" or "?".
    struct stat st { };
    if (!TFileSearch::HasWildcards(FileNameOnly(pathOrPattern)) || LinkExists(pathOrPattern, st))
        return EraseFileCode(pathOrPattern) == 0;
    const QString folder = AddBackslash(DirectoryOf(pathOrPattern));
    // A failure does not end the loop; the other matches are still tried. Hidden files are not
    // matched by a pattern here, unlike in EraseFiles.
    bool allErased = true;
    TFileSearch search;
    for (QString name = search.First(pathOrPattern, false); !name.isEmpty(); name = search.Next()) {
        if (EraseFileCode(folder + name) > 0)
            allErased = false;
    }
    return allErased;
}

bool EraseFiles(const QString& folder, const QString& pattern)
{
    const QString dir = AddBackslash(folder);
    QStringList names;
    // The names are gathered before the first erase, so the search does not run over a folder that
    // is changing.
    ListFiles(dir, pattern, QStringLiteral("NAME"), true, names);
    bool allErased = true;
    for (const QString& name : std::as_const(names)) {
        // The bit must be cleared first, since EraseFileCode refuses read-only files.
        if (IsReadOnly(dir + name))
            ClearReadOnly(dir + name);
        if (!EraseFile(dir + name))
            allErased = false;
    }
    return allErased;
}

void EraseFilesEx(const QString& folder, const QString& pattern)
{
    const QString dir = AddBackslash(folder);
    QStringList names;
    ListFiles(dir, pattern, QStringLiteral("NAME"), true, names);
    for (const QString& name : std::as_const(names)) {
        if (IsReadOnly(dir + name))
            ClearReadOnly(dir + name);
        // The first failure raises and ends the loop; files erased before it stay erased.
        const int code = EraseFileCode(dir + name);
        if (code > 0) {
            throw Exception(
                QStringLiteral("EraseFilesEx failed.  Path=%1 File=%2 Error=%3").arg(dir, name).arg(code));
        }
    }
}

void DeleteOldFiles(const QString& folder, const QString& pattern, int keepDays)
{
    const QString mask = pattern.isEmpty() ? QStringLiteral("*.*") : pattern;
    // The search runs in the folder itself: the process's current directory stays as it is,
    // since events that run meanwhile may rely on it.
    if (!folder.isEmpty() && !IsFolder(folder))
        return;
    const QString dir = AddBackslash(folder);
    // Taken once, so that a run past midnight judges all files by the same day.
    const QString today = TodayText();
    TFileSearch search;
    int done = 0;
    for (QString name = search.First(dir + mask, false); !name.isEmpty(); name = search.Next()) {
        try {
            // With 0 every match goes, whatever its date. With 7, a file 7 days old stays and one
            // 8 days old goes. A date that cannot be read gives a difference of 0, so a positive
            // keepDays keeps the file.
            if (keepDays == 0 || DaysBetween(today, FileDateText(dir + name)) > keepDays)
                EraseFile(dir + name);
        } catch (...) {
            // One file that cannot be judged or erased does not stop the pruning.
        }
        if (++done >= PruneYieldFiles) {
            PumpEvents();
            done = 0;
        }
    }
}

bool CopyFileChecked(const QString& source, const QString& target)
{
    if (!FileFound(source))
        return false;
    // An empty source only creates or empties the target, and its times and permissions are not
    // carried over. OpenForWrite raises on failure, so this function can raise as well as return
    // false.
    if (FileSizeOf(source) == 0) {
        QFile file;
        OpenForWrite(file, target);
        file.close();
        return true;
    }
    const int code = CopyWholeFile(source, target);
    if (code == CodeInvalidData)
        return CopyFileOrn(source, target);
    return code == 0;
}

// A missing source is passed over in silence; other failures raise. Missing folders of the target
// are made first.
void CopyFileEx(const QString& source, const QString& target)
{
    if (!FileFound(source))
        return;
    const QString folder = DirectoryOf(target);
    if (!folder.isEmpty() && !IsFolder(folder)) {
        if (const int code = MakePath(folder))
            throw Exception(QStringLiteral("New directory add failed with error : %1").arg(code));
    }
    if (FileSizeOf(source) == 0) {
        QFile file;
        OpenForWrite(file, target);
        file.close();
        return;
    }
    if (const int code = CopyWholeFile(source, target)) {
        throw Exception(
            QStringLiteral("CopyFileEx failed. Source=%1 Target=%2 Error=%3").arg(source, target).arg(code));
    }
}

// Writes straight into the target, which is emptied first, so an error midway leaves it
// incomplete; CopyWholeFile leaves the old file instead. A target that exists keeps its own
// permissions.
bool CopyFileOrn(const QString& source, const QString& target)
{
    QFile in;
    QFile out;
    OpenBlockRead(in, source);
    // Opening the target would empty the source itself.
    if (SameFile(source, target))
        return true;
    OpenBlockWrite(out, target);
    QByteArray buffer(BlockCopySize, Qt::Uninitialized);
    for (int block = 1;; ++block) {
        // Every sixth block, after 5 blocks or 163840 bytes at first, a short sleep lets other
        // work run.
        if (block % 6 == 0)
            QThread::msleep(1);
        // Reads and writes go through the descriptors and pass by QFile's buffers, so QFile's own
        // read and write must not be mixed in.
        const ssize_t got = ReadSome(in.handle(), buffer.data(), BlockCopySize);
        if (got < 0) {
            throw Exception(QStringLiteral("I/O error reading ASource file (CopyFileOrn). Error=%1")
                                .arg(ErrorCodeFromErrno(errno, source)));
        }
        if (got == 0)
            break;
        if (!WriteAll(out.handle(), buffer.constData(), got))
            throw Exception(QStringLiteral("Error writing to destination file (CopyFileOrn)"));
    }
    // Both files are closed before the time is set, so no later write can change it again.
    in.close();
    out.close();
    SetFileAge(target, GetFileAge(source));
    return true;
}

bool RenameOneFile(const QString& oldPath, const QString& newPath)
{
    const QByteArray from = Native(oldPath);
    const QByteArray to = Native(newPath);
    // The flag makes the test for an existing target and the rename one step; a taken name gives
    // false and both files stay.
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    // File systems without the no-replace flag: test first.
    struct stat st { };
    return !LinkExists(newPath, st) && ::rename(from.constData(), to.constData()) == 0;
}

void RenameFileEx(const QString& oldPath, const QString& newPath)
{
    if (!RenameOneFile(oldPath, newPath))
        throw Exception(QStringLiteral("Unable to rename %1 to %2").arg(oldPath, newPath));
}

void RenameFiles(const QString& folder, const QString& oldBase, const QString& newBase)
{
    const QString dir = AddBackslash(folder);
    QStringList names;
    // The list is complete before the first rename, so a file under its new name cannot be met
    // again.
    ListFiles(dir, oldBase + QStringLiteral(".*"), QStringLiteral("NAME"), false, names);
    if (names.isEmpty())
        throw Exception(QStringLiteral("RenameFiles: No files that have Name of ") + oldBase);
    for (const QString& name : std::as_const(names)) {
        // The extension comes back in capitals and only its last part is kept: with the new base
        // "new", "old.txt" becomes "new.TXT". If a later rename raises, the earlier ones stay
        // done.
        QString ext = UpperExtension(name);
        if (!ext.isEmpty())
            ext.prepend(QLatin1Char('.'));
        RenameFileEx(dir + name, dir + newBase + ext);
    }
}

// A blank folder means the current one and counts as present.
bool EnsureDirectory(const QString& folder)
{
    const QString path = TrimRightText(folder);
    return path.isEmpty() || IsFolder(path) || MakePath(path) == 0;
}

void EnsureDirectoryEx(const QString& folder)
{
    if (!EnsureDirectory(folder))
        throw Exception(QStringLiteral("Unable to create directory: ") + folder);
}

bool ChangeDirectory(const QString& folder)
{
    const int code = ChangeTo(folder);
    if (code == 0)
        return true;
    // Only a missing path is worth creating. If the folder was made but still cannot be entered,
    // this raises instead of returning false.
    if (code != CodePathNotFound || !EnsureDirectory(folder))
        return false;
    if (const int again = ChangeTo(folder))
        RaiseIoError(again, QStringLiteral("changing to directory"), folder);
    return true;
}

void ChangeDirectoryEx(const QString& folder)
{
    const int code = ChangeTo(folder);
    if (code == 0)
        return;
    if (code != CodePathNotFound)
        throw Exception(QStringLiteral("Unable to change to directory: ") + folder);
    if (!EnsureDirectory(folder))
        throw Exception(QStringLiteral("Unable to create directory: ") + folder);
    if (const int again = ChangeTo(folder))
        RaiseIoError(again, QStringLiteral("changing to directory"), folder);
}

void SaveCurrentDirectory()
{
    gSavedDirectory = QDir::currentPath();
}

void RestoreCurrentDirectory()
{
    // Goes through ChangeDirectory, so a saved folder that has vanished meanwhile is made again.
    if (!gSavedDirectory.isEmpty())
        ChangeDirectory(gSavedDirectory);
}

void OpenForRead(QFile& file, const QString& path)
{
    // Text mode turns "\r\n" into "\n" while reading; OpenBlockRead gives the bytes unchanged.
    OpenOrRaise(file, path, O_RDONLY, QIODevice::ReadOnly | QIODevice::Text, QStringLiteral("read"));
}

void OpenForWrite(QFile& file, const QString& path)
{
    OpenOrRaise(file, path, O_WRONLY | O_CREAT | O_TRUNC, QIODevice::WriteOnly, QStringLiteral("write"));
}

void OpenForAppend(QFile& file, const QString& path)
{
    if (file.isOpen())
        file.close();
    int code = 0;
    // Opens without O_CREAT first and creates only when the file itself is missing; a missing
    // folder raises. O_APPEND puts each write at the current end of the file.
    int fd = OpenDescriptor(path, O_WRONLY | O_APPEND, code);
    if (fd < 0 && code == CodeFileNotFound)
        fd = OpenDescriptor(path, O_WRONLY | O_APPEND | O_CREAT, code);
    if (fd < 0)
        throw Exception(QStringLiteral("Error %1 opening file for append: %2").arg(code).arg(path));
    AttachDescriptor(file, path, fd, QIODevice::WriteOnly | QIODevice::Append);
}

void OpenBlockRead(QFile& file, const QString& path)
{
    OpenOrRaise(file, path, O_RDONLY, QIODevice::ReadOnly, QStringLiteral("read"));
}

void OpenBlockWrite(QFile& file, const QString& path)
{
    OpenOrRaise(file, path, O_WRONLY | O_CREAT | O_TRUNC, QIODevice::WriteOnly, QStringLiteral("write"));
}

void OpenTextFile(const QString& folder, const QString& fileName, QFile& file, bool eraseFirst, bool& created)
{
    constexpr int OpenAttempts = 5;
    constexpr int InUseChecks = 20;
    constexpr int RetryTicks = 5;
    created = false;
    const QString dir = AddBackslash(folder);
    if (!IsFolder(dir) && !EnsureDirectory(dir))
        throw Exception(QStringLiteral("OpenTextFile: Could not create directory- ") + dir);
    const QString path = dir + fileName;
    // Can hold the caller for about 20 seconds, with events running meanwhile. A file that does
    // not exist passes at once.
    if (WaitWhileInUse(path, InUseChecks)) {
        throw Exception(
            QStringLiteral("OpenTextFile: File %1 in-use after %2 attempts").arg(path).arg(InUseChecks));
    }
    if (eraseFirst) {
        // A second try follows after one second; that sleep lets no events run.
        if (EraseFileCode(path) != 0) {
            QThread::msleep(1000);
            if (EraseFileCode(path) != 0)
                throw Exception(QStringLiteral("OpenTextFile: Could not erase file ") + path);
        }
        // Set although the file is made only below, since whatever gets opened then is new.
        created = true;
    }
    if (file.isOpen())
        file.close();
    for (int attempt = 0; attempt < OpenAttempts; ++attempt) {
        int code = 0;
        int fd = OpenDescriptor(path, O_WRONLY | O_APPEND, code);
        if (fd < 0 && code == CodeFileNotFound) {
            fd = OpenDescriptor(path, O_WRONLY | O_APPEND | O_CREAT, code);
            if (fd < 0)
                RaiseIoError(code, QStringLiteral("creating file"), path);
            created = true;
        }
        if (fd >= 0) {
            AttachDescriptor(file, path, fd, QIODevice::WriteOnly | QIODevice::Append);
            return;
        }
        // The folder may have been removed since the check above; it is made again, and the next
        // attempt can then create the file.
        if (code == CodePathNotFound)
            EnsureDirectory(dir);
        WaitTicks(RetryTicks);
    }
    throw Exception(
        QStringLiteral("OpenTextFile: Unable to open %1 after %2 attempts").arg(path).arg(OpenAttempts));
}

void AppendLine(const QString& path, const QString& line, bool stamp)
{
    constexpr int InUseChecks = 10;
    // A file still in use after ten checks means the line is dropped without an error, so the
    // caller cannot rely on it being written.
    if (WaitWhileInUse(path, InUseChecks))
        return;
    QFile file;
    OpenForAppend(file, path);
    const QString text
        = stamp ? TodayText() + QLatin1Char(' ') + NowTimeText() + QLatin1Char(' ') + line : line;
    // Line and line end go out as one block of bytes.
    const QByteArray bytes = (text + QStringLiteral("\r\n")).toUtf8();
    // The flush brings a write error to light here, because close returns no result.
    const bool written = file.write(bytes) == bytes.size() && file.flush();
    file.close();
    if (!written)
        throw Exception(QStringLiteral("Error writing to file: ") + path);
}

void WaitTicks(int ticks)
{
    constexpr qint64 MaxSlice = 250;
    const qint64 total = qRound64(ticks / 18.0 * 1000.0);
    if (total <= 0)
        return;
    const qint64 slice = std::min(MaxSlice, total);
    // Sleeps in whole slices with events after each, so the wait can run over: 18 ticks are 1000
    // ms in four slices of 250, while 5 ticks are 278 ms and take two slices, 500 ms. Time spent
    // in event handlers comes on top.
    for (qint64 waited = 0; waited < total; waited += slice) {
        QThread::msleep(static_cast<unsigned long>(slice));
        UI().ProcessEvents();
    }
}

} // namespace vmr::common
