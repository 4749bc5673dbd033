#pragma once

#include <QString>

// Temporary files and work folders that the program writes. Each name carries the host and
// the process id of its writer, so that what a killed run left behind can be told from
// what another run is still working on: such leftovers are removed only when their process
// no longer exists on this machine, never by age.
namespace vmr::common {

// ".vmr-<host>-<pid>-<random>.tmp" for a file, "vmr-<host>-<pid>-<random>" for a folder.
QString TemporaryFileName();
QString WorkFolderName();

// True for a name made above on this host by a process that no longer exists.
bool IsOrphanedTemporary(const QString& name);

// Removes the orphaned temporary files and work folders directly inside folder; links are
// removed, never followed.
void RemoveOrphanedTemporaries(const QString& folder);

// Writes data under a temporary name beside path, syncs it and renames it over path, so
// that path never holds a partial file. Raises Exception "Cannot write " + path + reason.
void WriteFileWhole(const QString& path, const QByteArray& data);

// fsync of a file or folder; false with errno set when it fails.
bool SyncPath(const QString& path);

// The text of an errno value ("No space left on device").
QString ErrnoText(int error);

} // namespace vmr::common
