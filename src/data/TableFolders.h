#pragma once

#include <QString>

// SQLite shares a file only between processes of one machine: a table folder on a network
// filesystem is refused rather than risk a corrupted table.
namespace vmr::data {

// "NFS", "SMB" or "CIFS" for the filesystem type number of statfs(2), else empty.
QString NetworkFilesystemName(long long filesystemType);
// The network filesystem holding folder, or empty (also when it cannot be examined).
QString NetworkFilesystemOf(const QString& folder);
// Raises EADSDatabaseError (NetworkFolder) that names PostgreSQL as the way to share tables.
void CheckLocalTableFolder(const QString& folder);

} // namespace vmr::data
