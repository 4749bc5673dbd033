#pragma once

#include <QString>

namespace vmr::common {

// Moves a report into the backup folder (made when missing) under its own name, replacing
// a file of that name there, and journals "moved to backup". The copy is written under a
// temporary name, synced and renamed, and the folder synced, before the report is erased;
// a report replaced while it was copied is left where it is. Raises EVmrError "Error
// copying PATH to Backup folder" (with ": REASON" where one is known), journaled as a
// failure; the report stays then.
// Returns the path in the backup folder.
QString MoveToBackupFolder(const QString& path, const QString& backupFolder);

} // namespace vmr::common
