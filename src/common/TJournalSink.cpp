/*
 * Holds one process-wide sink pointer and forwards events to it, so callers can report whether or
 * not a journal is installed. The pointer is neither owned nor locked: whoever installs a sink
 * keeps it alive until another value is set.
 */
#include "common/TJournalSink.h"

#include <QCryptographicHash>
#include <QFile>
#include <QFileInfo>

namespace vmr::common {

namespace {
TJournalSink* gJournalSink = nullptr;
}

TJournalSink* JournalSink()
{
    return gJournalSink;
}

TJournalSink* SetJournalSink(TJournalSink* sink)
{
    TJournalSink* previous = gJournalSink;
    gJournalSink = sink;
    return previous;
}

void RecordJournalEvent(const TJournalEvent& event)
{
    if (gJournalSink)
        gJournalSink->Record(event);
}

TJournalEvent FileEvent(TJournalKind kind, const QString& path)
{
    TJournalEvent event;
    event.Kind = kind;
    event.Path = path;
    event.Name = QFileInfo(path).fileName();
    return event;
}

void RecordJournalFailure(const QString& path, const QString& message)
{
    TJournalEvent failed = FileEvent(TJournalKind::Failed, path);
    failed.Message = message;
    RecordJournalEvent(failed);
}

QByteArray FileSha256(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // A readable file with no content still gives a 64-digit hash, so an empty result means a
    // failed open or read.
    QCryptographicHash hash(QCryptographicHash::Sha256);
    if (!hash.addData(&file))
        return {};
    return hash.result().toHex();
}

} // namespace vmr::common
