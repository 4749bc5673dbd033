#pragma once

#include "intake/ProcessAttachment.h"
#include "intake/TInboxLock.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QFileSystemWatcher>
#include <QHash>
#include <QObject>
#include <QTimer>
#include <functional>
#include <memory>

namespace vmr::intake {

// Processes every attachment (".bfe") that arrives in an inbox once it is complete: its
// size and modification time unchanged for two seconds and no process of this machine
// holding it open for writing. The folder's change notifications start a look at once;
// a poll once a second covers folders that give none (network folders). An attachment
// that failed is tried again only when its file changes; a name clash keeps both reports.
class TInboxWatch : public QObject {
    Q_OBJECT

public:
    static constexpr int SettleMs = 2000;
    static constexpr int PollMs = 1000;

    // Takes the inbox's lock at once: raises common::EVmrError naming the process that
    // watches it already. Nothing is looked at before Start.
    TInboxWatch(const QString& inbox, const TProcessFolders& folders, QObject* parent = nullptr);
    ~TInboxWatch() override;

    void Start();
    // Ends the watch and gives up the inbox's lock at once; also from a slot connected to
    // Processed or Failed, where the object must then be deleted later.
    void Stop();
    // Asked between two attachments; true ends the current look early.
    void SetStopCheck(std::function<bool()> stop) { FStopCheck = std::move(stop); }

    const QString& Inbox() const { return FInbox; }

    // What the window and the headless watch tell a person.
    static QString ProcessedText(const QString& attachment, const TProcessResult& result);
    static QString FailedText(const QString& attachment, const QString& message);
    static const QString FailedSummary;

    // True when a process of this machine has the file open for writing.
    static bool OpenForWriting(const QString& path);

public slots:
    // Looks at the inbox now and processes what is complete.
    void Scan();

signals:
    void Processed(const QString& attachment, const vmr::intake::TProcessResult& result);
    void Failed(const QString& attachment, const QString& message);

private:
    struct TSeen {
        qint64 Size = -1;
        qint64 ModifiedNs = 0;
        quint64 Inode = 0;
        qint64 UnchangedSinceMs = 0;
        bool Failed = false; // at this very size, time and inode
    };

    bool Stopping() const { return !FLock || (FStopCheck && FStopCheck()); }

    QString FInbox;
    TProcessFolders FFolders;
    std::unique_ptr<TInboxLock> FLock;
    QFileSystemWatcher FWatcher;
    QTimer FPoll;
    QElapsedTimer FClock;
    QHash<QString, TSeen> FSeen;
    std::function<bool()> FStopCheck;
    bool FScanning = false;
};

} // namespace vmr::intake
