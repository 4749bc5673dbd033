#pragma once

#include <QHash>
#include <QString>
#include <QtGlobal>

struct zip;

namespace vmr::intake {

class TArchiverEvents;

// Extracts a ZIP archive into a target folder with libzip. libzip checks neither names nor
// sizes, so this class does: an entry lands only inside the target folder, a link, a
// repeated or empty name is refused, the bytes written are counted against the declared
// size and the size limit, and a file is written under a temporary name and renamed into
// place only when it is complete. Refused and damaged entries are reported to the events
// and skipped; the other entries are extracted. Every file is synced before its rename.
// Mac resource data (__MACOSX/, ._name) is skipped and a name starting with "." is unpacked
// without its leading dots, both with a note to the events.
class TZipArchiver {
public:
    // Codes of the failures found here; libzip's own codes are small numbers.
    enum class TFailure : int {
        UnsafeName = 1001, // absolute, drive, ".." or a path leaving the target folder
        SymbolicLink,
        DuplicateName,
        EmptyName,
        TooLarge, // beyond its declared size or the size limit
        Damaged, // fewer bytes than declared
        WriteFailed,
        ControlCharacter, // a NUL or other control character in the name
    };

    TZipArchiver();
    ~TZipArchiver();
    TZipArchiver(const TZipArchiver&) = delete;
    TZipArchiver& operator=(const TZipArchiver&) = delete;

    // With no file at the archive path nothing is opened and an extraction finds nothing.
    // Raises EZipError with libzip's own text for a file that is not a readable archive.
    void Open(const QString& archivePath, const QString& targetFolder);
    void Close();
    bool IsOpen() const { return FArchive != nullptr; }
    const QString& ArchivePath() const { return FArchivePath; }
    const QString& TargetFolder() const { return FTargetFolder; }

    // Bytes one extraction may write in all (ArchiveSizeLimit by default).
    qint64 SizeLimit() const { return FSizeLimit; }
    void SetSizeLimit(qint64 bytes) { FSizeLimit = bytes; }

    // Extracts every entry, creating missing folders and replacing existing files.
    // Raises EZipError only when the target folder cannot be made.
    void ExtractAll(TArchiverEvents& events);

private:
    struct TRun;
    // False when the events asked to stop.
    bool ExtractEntry(TRun& run, quint64 index);
    bool WriteEntry(
        TRun& run, quint64 index, const QString& name, const QString& path, qint64 declared, qint64 modified);

    zip* FArchive = nullptr;
    // Indices of the entries whose stored name holds a control character, which libzip
    // cuts off at a NUL or turns into printable characters.
    QHash<quint64, QString> FControlNames; // index: the name with such characters shown as \xNN
    QString FArchivePath;
    QString FTargetFolder;
    qint64 FSizeLimit;
};

} // namespace vmr::intake
