#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace vmr::intake {

// What Process does with a report whose name is already taken in the reports folder by a
// file with other content (identical content is always skipped without a word).
enum class TExistingReport {
    Ask, // once per Process, with "Apply to all"
    Replace,
    KeepBoth, // the new one as "name (2).rtf", "name (3).rtf", ...
    Skip,
};

struct TProcessFolders {
    QString Temp; // email/temp: each run works in a private folder below it
    QString Reports; // email/reports
};

struct TProcessResult {
    QStringList Reports; // the files written into the reports folder
    QStringList Notes; // entries renamed or skipped, reports kept as copies or skipped
};

// Decrypts the attachment, unpacks its archive and moves the reports into the reports
// folder, then erases the attachment. The run works in a folder of its own below the temp
// folder, removed when it ends whatever happens, and holds a lock on the attachment (a
// second run of it is refused as busy). Reports enter the reports folder only when every
// entry is sound, and are synced with their folder before the attachment is erased; the
// attachment is erased only when it is still the very file that was decrypted. Raises
// ECipherException ("Decryption error- "), EZipError ("Archive error: ", "Cancelled by
// user.") or common::EVmrError; the attachment then stays.
TProcessResult ProcessAttachment(
    const QString& attachment, const TProcessFolders& folders, TExistingReport existing);

// Removes what runs killed on this machine left behind in the temp and reports folders.
void RemoveOrphanedWorkFiles(const TProcessFolders& folders);

// The points where a test may step in, with the run's work folder.
enum class TProcessStep { Decrypted, Extracted };
using TProcessHook = std::function<void(TProcessStep, const QString& workFolder)>;
void SetProcessHook(TProcessHook hook);

} // namespace vmr::intake
