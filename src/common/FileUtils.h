#pragma once

#include "common/TFileSearch.h"

#include <QChar>
#include <QString>
#include <QStringList>

class QFile;

// File and path helpers used everywhere instead of the platform's own calls. The quiet
// forms return a Boolean, a code or an empty text; the forms ending in "Ex" raise
// vmr::common::Exception with a fixed message instead.
//
// Error codes are the numbers the callers test, whatever the platform: 2 file not found,
// 3 path not found, 5 access denied, 13 invalid data, 32 sharing violation.
// A file is read-only when its owner may not write it; hidden when its name starts with ".".
// Texts written to files are UTF-8.
namespace vmr::common {

#ifdef Q_OS_WIN
inline constexpr QChar PathDelimiter = QLatin1Char('\\');
#else
inline constexpr QChar PathDelimiter = QLatin1Char('/');
#endif

// File time stamps: milliseconds since 1970-01-01 UTC; -1 for a missing file.
using TFileStamp = qint64;

// The code of a failed call with this errno on this path (ENOENT gives 3 when the folder
// of the path is missing).
int ErrorCodeFromErrno(int error, const QString& path);

// Path text; no file-system access except FindOnSearchPath.
QString AddBackslash(const QString& path);
QString RemoveBackslash(const QString& path);
QString AddSlash(const QString& address);
QString FileNameOnly(const QString& path);
QString DirectoryOf(const QString& path);
QString UpperExtension(const QString& name);
QString RemoveExtension(const QString& name);
QString ShortenPath(const QString& path);
QString RootFromBinPath(const QString& path);
// Program folder, current folder, /etc/velmora/, then $PATH; the full path or empty.
QString FindOnSearchPath(const QString& fileName);

// Queries.
QString FindFirstName(const QString& pattern, TFileSearch& search, bool includeHidden);
QString FindNextName(TFileSearch& search);
// The existence test: a plain, non-hidden file matches the path or pattern.
bool FileFound(const QString& pattern);
qint64 FileSizeOf(const QString& path);
bool FileInUse(const QString& path);
// True when the file is still in use after count one-second waits (at least one).
bool WaitWhileInUse(const QString& path, int count);
bool IsReadOnly(const QString& path);
void ClearReadOnly(const QString& path);
TFileStamp GetFileAge(const QString& path);
bool SetFileAge(const QString& path, TFileStamp stamp);
QString FileDateText(const QString& path);
QString FileDateTimeText(const QString& path);

// Fills list with the matching plain files of folder, sorted without regard to case: by
// name for the key "NAME", else by last-write time as "yyyymmddhh:mm:ss;name".
void ListFiles(const QString& folder, const QString& pattern, const QString& sortKey, bool includeHidden,
    QStringList& list);

// Erasing.
int EraseFileCode(const QString& path);
bool EraseFile(const QString& pathOrPattern);
bool EraseFiles(const QString& folder, const QString& pattern);
void EraseFilesEx(const QString& folder, const QString& pattern);
// Erases the matching files whose last-write date is more than keepDays calendar days
// back (every match for 0); errors of single files are ignored.
void DeleteOldFiles(const QString& folder, const QString& pattern, int keepDays);

// Copying and renaming. A copy replaces an existing target only when it is complete.
bool CopyFileChecked(const QString& source, const QString& target);
void CopyFileEx(const QString& source, const QString& target);
bool CopyFileOrn(const QString& source, const QString& target);
// A rename never replaces an existing file.
bool RenameOneFile(const QString& oldPath, const QString& newPath);
void RenameFileEx(const QString& oldPath, const QString& newPath);
void RenameFiles(const QString& folder, const QString& oldBase, const QString& newBase);

// Directories.
bool EnsureDirectory(const QString& folder);
void EnsureDirectoryEx(const QString& folder);
bool ChangeDirectory(const QString& folder);
void ChangeDirectoryEx(const QString& folder);
void SaveCurrentDirectory();
void RestoreCurrentDirectory();

// Opening files; the caller closes them. Text files read with CR LF or LF line ends.
void OpenForRead(QFile& file, const QString& path);
void OpenForWrite(QFile& file, const QString& path);
void OpenForAppend(QFile& file, const QString& path);
void OpenBlockRead(QFile& file, const QString& path);
void OpenBlockWrite(QFile& file, const QString& path);
// The retrying open of shared text files for appending; created tells whether the file
// is new.
void OpenTextFile(
    const QString& folder, const QString& fileName, QFile& file, bool eraseFirst, bool& created);
// Appends one line (CR LF), with "mm/dd/yyyy hh:mm:ss " in front when stamp is set; the
// line is dropped when the file stays in use for 10 seconds.
void AppendLine(const QString& path, const QString& line, bool stamp);

// Waits ticks of 1/18 second in slices of at most 250 ms, letting pending events run.
void WaitTicks(int ticks);

} // namespace vmr::common
