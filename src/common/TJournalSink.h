#pragma once

#include <QByteArray>
#include <QString>

namespace vmr::common {

// What happened to an attachment or a report, for the print journal. Names and content
// hashes only: a journal never holds report text.
enum class TJournalKind {
    AttachmentReceived,
    Decrypted,
    Extracted, // one event per report unpacked
    AttachmentErased,
    Previewed,
    Edited, // Hash before, HashAfter after
    MovedToBackup,
    Deleted,
    Failed, // Message says what failed
};

struct TJournalEvent {
    TJournalKind Kind = TJournalKind::Failed;
    QString Name; // the file name, without its folder
    QString Path;
    qint64 Size = -1;
    QByteArray Hash; // SHA-256, hexadecimal
    QByteArray HashAfter;
    QString Message;
};

// Where the lower layers report journal events; the data layer's journal installs itself.
// A sink never raises: a journal fault must not stop the work it records.
class TJournalSink {
public:
    virtual ~TJournalSink() = default;
    virtual void Record(const TJournalEvent& event) = 0;
};

// The installed sink, or nullptr; SetJournalSink returns the previous one.
TJournalSink* JournalSink();
TJournalSink* SetJournalSink(TJournalSink* sink);
// Records when a sink is installed, else does nothing.
void RecordJournalEvent(const TJournalEvent& event);
// The event with the file's name and path filled in.
TJournalEvent FileEvent(TJournalKind kind, const QString& path);

// Records that the work on the file failed, with the message the user is given.
void RecordJournalFailure(const QString& path, const QString& message);

// SHA-256 of the file's content as hexadecimal; empty when it cannot be read.
QByteArray FileSha256(const QString& path);

} // namespace vmr::common
