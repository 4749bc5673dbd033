#pragma once

#include "common/TJournalSink.h"
#include "data/TDatabaseSettings.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <memory>

class QIODevice;

namespace vmr::data {

class TAdsConnection;

enum class TDeliveryState {
    Sending, // the print began; no job is queued yet
    Queued, // CUPS holds the jobs and the program follows them
    Printed, // every job completed
    Failed, // a job failed or was cancelled, or the jobs could not be sent
    Pending, // jobs left queued, not confirmed
    Unknown, // the program ended while following the jobs and CUPS could not tell since
};

QString DeliveryStateName(TDeliveryState state);
// Unknown for a name that is none of the states.
TDeliveryState DeliveryStateFromName(const QString& name);

// One print of one report to one printer.
struct TDelivery {
    QString Report; // the file name
    QString Path;
    QByteArray Hash;
    QString Printer;
    QString Tray1; // tray names as the printer shows them; empty: the printer's first
    QString Tray2;
    int Copies = 1;
};

// One line of the journal's view: an event or a delivery.
struct TJournalRow {
    QDateTime At;
    QString Kind; // "received", "decrypted", "extracted", "erased", "previewed", "edited",
                  // "backup", "deleted", "failed" or "print"
    QString Name;
    QString Path;
    QString Hash;
    QString Printer; // deliveries only
    QString State; // a delivery's state; "failed" for a failure event, else empty
    QString Detail; // size, trays, copies, jobs, pages, times, reason or message
    QString Host;
};

struct TJournalFilter {
    QDateTime From; // inclusive; invalid: from the start
    QDateTime To; // exclusive; invalid: up to now
    QString Name; // part of the name, in any letter case
    QString State; // a state as DeliveryStateName gives it ("failed" also finds failure events)
    QString Printer; // only the deliveries to this printer
    int Limit = 0; // 0: every row
};

// What an earlier print of the same content means for a new one.
struct TPreviousPrint {
    enum class TKind { None, Printed, Live } Kind = TKind::None;
    QDateTime At; // when it completed (Printed)
    QString Printer;
};

// The print journal: every attachment and report the program handled, and every delivery
// with its CUPS jobs and their outcome. Its own tables, in a per-user SQLite file or in the
// office's PostgreSQL database; never the product's tables. Every call catches the
// journal's own database errors: the first one is told to the user once and the journal is
// then off for the rest of the run, since printing must go on without it.
class TPrintJournal : public common::TJournalSink {
public:
    // The per-user journal file "journal.db" in folder (made with mode 0700).
    static std::unique_ptr<TPrintJournal> OpenLocal(const QString& folder);
    // The journal in the database the settings name.
    static std::unique_ptr<TPrintJournal> OpenShared(const TDatabaseSettings& settings);
    // As the user's settings say: [journal] Shared=1 in velmora4.ini with [database] Host
    // set in ads.ini gives the shared journal, else the local one in
    // <AppData>/velmora/journal/.
    static std::unique_ptr<TPrintJournal> OpenForUser();
    ~TPrintJournal() override;
    TPrintJournal(const TPrintJournal&) = delete;
    TPrintJournal& operator=(const TPrintJournal&) = delete;

    bool Available() const { return !FUnavailable; }
    // The reason the journal went off; empty while it works.
    const QString& FaultText() const { return FFault; }

    void Record(const common::TJournalEvent& event) override;

    // A new delivery in the state Sending; 0 when the journal is off.
    qint64 BeginDelivery(const TDelivery& delivery);
    void SetQueued(qint64 delivery, const QList<int>& jobIds, int pages);
    void EndDelivery(qint64 delivery, TDeliveryState state, const QString& reason);

    // The newest print of this content that still has live jobs (any printer), else the
    // newest one completed to this printer. jobsLive tells whether CUPS still holds jobs.
    TPreviousPrint PreviousPrint(const QByteArray& hash, const QString& printer,
        const std::function<bool(const QList<int>&)>& jobsLive);
    // The state of the newest delivery of this content; Unknown with found false when none.
    TDeliveryState LatestState(const QByteArray& hash, bool& found);

    // Deliveries of this computer left Sending or Queued by a process that has ended: each
    // becomes Unknown, then takes the state jobState gives for its jobs (Unknown when CUPS
    // cannot tell). Returns how many were found.
    int FollowUpUnfinished(const std::function<TDeliveryState(const QList<int>&)>& jobState);

    // The view, newest first.
    QList<TJournalRow> Rows(const TJournalFilter& filter);
    // The view oldest first as CSV (a header line, then one line a row); the row count.
    qint64 ExportCsv(const TJournalFilter& filter, QIODevice& out);
    // The printers deliveries went to, for the filters.
    QStringList Printers();

private:
    TPrintJournal(QString connectionName, bool postgres, std::unique_ptr<TAdsConnection> server);
    QSqlDatabase Database() const;
    void CreateTables();
    // Runs work; a database error turns the journal off (told once) and gives false.
    bool Guard(const std::function<void()>& work);
    void Fail(const QString& reason);
    QString ViewSql(const TJournalFilter& filter, bool newestFirst, QList<QVariant>& values) const;

    QString FConnectionName;
    bool FPostgres;
    std::unique_ptr<TAdsConnection> FServer;
    bool FUnavailable = false;
    QString FFault;
};

// The process's journal, or nullptr when none is open.
TPrintJournal* PrintJournal();
// Installs the journal as the process's journal and as the events' sink (nullptr removes
// it); returns the previous one.
TPrintJournal* SetPrintJournal(TPrintJournal* journal);

} // namespace vmr::data
