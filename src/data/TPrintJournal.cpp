/*
 * Records file events and print deliveries in two SQL tables, kept in a SQLite file of the user or
 * on a PostgreSQL server, and reads both back as one list of rows. The statements run inside
 * Guard: the first failure is shown to the user once and turns the journal off, and later calls
 * then return empty results. A delivery starts with BeginDelivery, whose id SetQueued and
 * EndDelivery need to update the same row, while FollowUpUnfinished settles rows left by processes
 * that are gone. For reading, ViewSql builds the query and its bind values, and RowOf turns each
 * result row into text for Rows and ExportCsv.
 */
#include "data/TPrintJournal.h"

#include "common/Exception.h"
#include "common/MachineInfo.h"
#include "common/StartupSettings.h"
#include "common/TIniFile.h"
#include "common/TUserInterface.h"
#include "data/AdsErrorCodes.h"
#include "data/SqlErrors.h"
#include "data/TAdsConnection.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>
#include <cerrno>
#include <csignal>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace vmr::data {

namespace {

// A plain pointer that owns nothing. It changes only in SetPrintJournal, together with the journal
// sink, so the two refer to the same object.
TPrintJournal* gPrintJournal = nullptr;

// One table serves both directions of the translation. The names are stored in the state column
// and are also spelled out in the SQL of PreviousPrint and FollowUpUnfinished, so a changed name
// must be changed there too, and rows already written keep the old one.
struct TStateName {
    TDeliveryState State;
    const char* Name;
};

constexpr TStateName StateNames[] = {
    {TDeliveryState::Sending, "sending"},
    {TDeliveryState::Queued, "queued"},
    {TDeliveryState::Printed, "printed"},
    {TDeliveryState::Failed, "failed"},
    {TDeliveryState::Pending, "pending"},
    {TDeliveryState::Unknown, "unknown"},
};

// Gives the text stored in the kind column. Failed leaves the switch, so the last return also
// covers a value outside the listed ones. No kind here may be called "print", because RowOf
// recognises deliveries by that word.
const char* KindName(common::TJournalKind kind)
{
    switch (kind) {
    case common::TJournalKind::AttachmentReceived:
        return "received";
    case common::TJournalKind::Decrypted:
        return "decrypted";
    case common::TJournalKind::Extracted:
        return "extracted";
    case common::TJournalKind::AttachmentErased:
        return "erased";
    case common::TJournalKind::Previewed:
        return "previewed";
    case common::TJournalKind::Edited:
        return "edited";
    case common::TJournalKind::MovedToBackup:
        return "backup";
    case common::TJournalKind::Deleted:
        return "deleted";
    case common::TJournalKind::Failed:
        break;
    }
    return "failed";
}

// Qt keeps connections by name for the whole process, and adding a name twice replaces the first
// connection, so each local journal needs its own. The counter returns its old value, hence the +
// 1: the first name ends in 1, the next in 2.
QString NextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("vmr-journal-%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}

qint64 NowMs()
{
    return QDateTime::currentMSecsSinceEpoch();
}

// Jobs 12 and 15 become "12 15". An empty list gives an empty text, which is also what
// BeginDelivery stores before the jobs are known.
QString JobsText(const QList<int>& jobIds)
{
    QStringList ids;
    for (int id : jobIds)
        ids.append(QString::number(id));
    return ids.join(QLatin1Char(' '));
}

// Skipping empty parts matters for a delivery without jobs: its empty text must give an empty
// list, not a list holding job 0.
QList<int> JobsFromText(const QString& text)
{
    QList<int> ids;
    for (const QString& part : text.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        ids.append(part.toInt());
    return ids;
}

// Signal 0 sends nothing and only tests whether the process exists; EPERM means it exists but
// belongs to another user. The test for a positive pid comes first because kill takes 0 and
// negative numbers as process groups, and FollowUpUnfinished stores 0 for rows it has taken over.
bool ProcessRunning(qint64 pid)
{
    return pid > 0 && (::kill(pid_t(pid), 0) == 0 || errno == EPERM);
}

// The table holds 0 for a time that has not come yet, which gives an empty text here. Other values
// are shown in local time.
QString TimeText(qint64 ms)
{
    return ms > 0 ? QDateTime::fromMSecsSinceEpoch(ms).toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                  : QString();
}

// A text with a comma, a quote or a line break is put in quotes, and its own quotes are doubled:
// say "hi" becomes "say ""hi""". Other texts pass unchanged.
QString CsvField(const QString& text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"'))
        && !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The columns every part of the view gives, in this order.
enum TViewColumn {
    // RowOf reads by these positions, not by column names, so both SELECT lists in ViewSql must
    // follow exactly this order. A new column has to go into the enum and both lists at the same
    // place.
    ColAt,
    ColKind,
    ColName,
    ColPath,
    ColHash,
    ColHashAfter,
    ColPrinter,
    ColState,
    ColMessage,
    ColSize,
    ColTray1,
    ColTray2,
    ColCopies,
    ColJobs,
    ColPages,
    ColQueued,
    ColEnded,
    ColHost
};

// The query must stand on a row of ViewSql's result. Columns without a field of their own are
// gathered in Detail: a delivery with no trays named, 2 copies, jobs 12 and 15 and 3 pages gives
// "trays first / first; copies 2; jobs 12 15; pages 3", followed by the times and the message
// where there are some.
TJournalRow RowOf(const QSqlQuery& query)
{
    TJournalRow row;
    row.At = QDateTime::fromMSecsSinceEpoch(query.value(ColAt).toLongLong());
    row.Kind = query.value(ColKind).toString();
    row.Name = query.value(ColName).toString();
    row.Path = query.value(ColPath).toString();
    row.Hash = query.value(ColHash).toString();
    row.Printer = query.value(ColPrinter).toString();
    row.State = query.value(ColState).toString();
    row.Host = query.value(ColHost).toString();
    QStringList detail;
    if (row.Kind == QLatin1String("print")) {
        const QString tray1 = query.value(ColTray1).toString();
        const QString tray2 = query.value(ColTray2).toString();
        // Both trays go into one arg call, which replaces the two marks in a single pass. With two
        // chained calls, a tray name containing "%2" would itself be filled in.
        detail << QStringLiteral("trays %1 / %2")
                      .arg(tray1.isEmpty() ? QStringLiteral("first") : tray1,
                          tray2.isEmpty() ? QStringLiteral("first") : tray2)
               << QStringLiteral("copies %1").arg(query.value(ColCopies).toInt());
        const QString jobs = query.value(ColJobs).toString();
        if (!jobs.isEmpty())
            detail << QStringLiteral("jobs ") + jobs;
        if (query.value(ColPages).toInt() > 0)
            detail << QStringLiteral("pages %1").arg(query.value(ColPages).toInt());
        if (const qint64 queued = query.value(ColQueued).toLongLong(); queued > 0)
            detail << QStringLiteral("queued ") + TimeText(queued);
        // The state serves as the label of the end time, so a failed delivery reads "failed" and
        // then the time.
        if (const qint64 ended = query.value(ColEnded).toLongLong(); ended > 0)
            detail << row.State + QLatin1Char(' ') + TimeText(ended);
    } else {
        // A NULL size reads as 0 through toLongLong, so the isNull test is what separates an
        // unknown size from a file that really has 0 bytes.
        if (const qint64 size = query.value(ColSize).toLongLong();
            size >= 0 && !query.value(ColSize).isNull())
            detail << QStringLiteral("%1 bytes").arg(size);
        if (const QString after = query.value(ColHashAfter).toString(); !after.isEmpty())
            detail << QStringLiteral("hash after ") + after;
    }
    if (const QString message = query.value(ColMessage).toString(); !message.isEmpty())
        detail << message;
    row.Detail = detail.join(QStringLiteral("; "));
    return row;
}

} // namespace

QString DeliveryStateName(TDeliveryState state)
{
    for (const TStateName& entry : StateNames)
        if (entry.State == state)
            return QString::fromLatin1(entry.Name);
    return QStringLiteral("unknown");
}

// The comparison is exact, including case. A text that is not in the table, an empty one included,
// becomes Unknown.
TDeliveryState DeliveryStateFromName(const QString& name)
{
    for (const TStateName& entry : StateNames)
        if (name == QLatin1String(entry.Name))
            return entry.State;
    return TDeliveryState::Unknown;
}

// Opens nothing; the Open functions do that. With a server the connection name stays unused, and
// without one it names the Qt connection that Database looks up.
TPrintJournal::TPrintJournal(QString connectionName, bool postgres, std::unique_ptr<TAdsConnection> server)
    : FConnectionName(std::move(connectionName)), FPostgres(postgres), FServer(std::move(server))
{
}

// The global pointer and the sink are cleared first, so that no event can reach the journal while
// its connection is being closed.
TPrintJournal::~TPrintJournal()
{
    if (gPrintJournal == this)
        SetPrintJournal(nullptr);
    if (FServer) {
        FServer->Disconnect();
    } else if (QSqlDatabase::contains(FConnectionName)) {
        {
            // The inner block ends this handle before removeDatabase runs, since Qt requires that
            // no QSqlDatabase object still uses a connection being removed. The contains test
            // above covers a journal that failed before its connection was added.
            QSqlDatabase db = QSqlDatabase::database(FConnectionName, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(FConnectionName);
    }
}

// Returns an object even when opening fails: Guard then marks it unavailable, and callers can go
// on using it without a check.
std::unique_ptr<TPrintJournal> TPrintJournal::OpenLocal(const QString& folder)
{
    const QString name = NextConnectionName();
    std::unique_ptr<TPrintJournal> journal(new TPrintJournal(name, false, nullptr));
    journal->Guard([&] {
        // The journal names reports, which may name patients: only the user may look in.
        if (!QDir().mkpath(folder) || ::chmod(QFile::encodeName(folder).constData(), S_IRWXU) != 0)
            RaiseAdsError(AdsErrorCodes::TableReadOnly,
                QStringLiteral("The journal folder %1 cannot be made").arg(QDir::toNativeSeparators(folder)));
        // The folder is closed to other users before the database file is created in it, so the
        // file is already out of their reach before its own mode is set.
        const QString file = QDir(folder).absoluteFilePath(QStringLiteral("journal.db"));
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        db.setDatabaseName(file);
        // Several processes may write to the same file. SQLite then waits up to 5000 ms for
        // another's lock instead of failing at once, which matters because one failure turns the
        // journal off for good.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open())
            RaiseAdsError(AdsErrorCodes::TableReadOnly, db.lastError().text());
        ::chmod(QFile::encodeName(file).constData(), S_IRUSR | S_IWUSR);
        QSqlQuery pragma(db);
        // WAL with full syncs: a record is whole on the disk once its call returns, even when
        // the process is killed next.
        pragma.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        pragma.exec(QStringLiteral("PRAGMA synchronous=FULL"));
        journal->CreateTables();
    });
    return journal;
}

std::unique_ptr<TPrintJournal> TPrintJournal::OpenShared(const TDatabaseSettings& settings)
{
    auto server = std::make_unique<TAdsConnection>(settings, TAdsServerType::Remote);
    // Taken before the server is moved into the journal. The pointer stays valid because the
    // journal keeps the object alive.
    TAdsConnection* connection = server.get();
    std::unique_ptr<TPrintJournal> journal(new TPrintJournal(QString(), true, std::move(server)));
    journal->Guard([&] {
        connection->Connect();
        // CREATE ... IF NOT EXISTS makes PostgreSQL send a notice for each table and index already
        // there. This setting silences them for the session and must come before CreateTables.
        QSqlQuery quiet(connection->Database());
        quiet.exec(QStringLiteral("SET client_min_messages TO WARNING"));
        journal->CreateTables();
    });
    return journal;
}

// The shared journal needs the user's setting, a known path in gAdsIniPath and settings that use a
// server; if one is lacking, the local file is used. A server that is chosen but cannot be reached
// does not lead to the local file: the result is then an unavailable journal.
std::unique_ptr<TPrintJournal> TPrintJournal::OpenForUser()
{
    bool shared = false;
    // User settings that cannot be read count as not shared, so a problem there does not keep the
    // journal from opening.
    try {
        if (!common::gUserIni)
            common::OpenUserIni();
        shared = common::gUserIni->ReadBool(QStringLiteral("journal"), QStringLiteral("Shared"), false);
    } catch (const common::Exception&) {
        shared = false;
    }
    if (shared && !common::gAdsIniPath.isEmpty()) {
        const common::TIniFile ads(common::gAdsIniPath);
        const TDatabaseSettings settings
            = TDatabaseSettings::Read(ads, QFileInfo(common::gAdsIniPath).absolutePath());
        if (settings.UsesServer())
            return OpenShared(settings);
    }
    QString folder;
    try {
        folder = common::AppDataFolder(QStringLiteral("velmora")) + QStringLiteral("journal");
    } catch (const common::Exception& error) {
        // Without a folder there is nothing to open, so the journal is returned already failed.
        // The user gets the usual warning and callers still have an object.
        std::unique_ptr<TPrintJournal> journal(new TPrintJournal(NextConnectionName(), false, nullptr));
        journal->Fail(error.Message());
        return journal;
    }
    return OpenLocal(folder);
}

// The false keeps Qt from opening a closed connection on its own; opening belongs to OpenLocal.
QSqlDatabase TPrintJournal::Database() const
{
    return FServer ? FServer->Database() : QSqlDatabase::database(FConnectionName, false);
}

// Returns true when the work ended without an exception, which includes an early return inside it.
// What the work had already changed stays as it is, whether rows in the database or captured
// results, because no transaction is opened here.
bool TPrintJournal::Guard(const std::function<void()>& work)
{
    if (FUnavailable)
        return false;
    try {
        work();
        return true;
    } catch (const common::Exception& error) {
        Fail(error.Message());
    } catch (const std::exception& error) {
        Fail(QString::fromLocal8Bit(error.what()));
    }
    return false;
}

// Only the first reason is kept and shown. The flag is set before the message box, so an event
// recorded while the box is open is turned away by Guard instead of raising a second warning.
void TPrintJournal::Fail(const QString& reason)
{
    if (FUnavailable)
        return;
    FUnavailable = true;
    FFault = reason;
    common::UI().MessageBox(common::TMessageType::Warning,
        QStringLiteral("The print journal is unavailable: %1|Printing goes on, but it is not recorded "
                       "until the program is started again.")
            .arg(reason));
}

namespace {

// Expects a prepared query with its values bound. Qt reports errors by returning false; the
// exception raised here is what carries them to Guard.
void Exec(QSqlQuery& query, bool postgres)
{
    if (!query.exec())
        RaiseAdsError(AdsCodeOf(query.lastError(), postgres), query.lastError().text());
}

// The values are bound by position, so their number and order must match the question marks in the
// statement.
void Exec(const QSqlDatabase& db, const QString& sql, const QList<QVariant>& values, bool postgres)
{
    QSqlQuery query(db);
    // PostgreSQL prepares no schema statements.
    if (values.isEmpty()) {
        if (!query.exec(sql))
            RaiseAdsError(AdsCodeOf(query.lastError(), postgres), query.lastError().text());
        return;
    }
    if (!query.prepare(sql))
        RaiseAdsError(AdsCodeOf(query.lastError(), postgres), query.lastError().text());
    for (const QVariant& value : values)
        query.addBindValue(value);
    Exec(query, postgres);
}

QVariant Text(const QString& text)
{
    return text.isNull() ? QVariant(QString()) : QVariant(text);
}

} // namespace

// Runs at every opening, and existing tables and indexes are left as they are. A column added to
// these texts therefore does not appear in a table created earlier. The id column differs because
// each database has its own way of numbering rows; both start at 1, which leaves 0 free to mean
// "no delivery".
void TPrintJournal::CreateTables()
{
    const QString id = FPostgres ? QStringLiteral("BIGSERIAL PRIMARY KEY")
                                 : QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    const QStringList statements{
        QStringLiteral("CREATE TABLE IF NOT EXISTS journal_event (id %1, at BIGINT NOT NULL, kind TEXT, "
                       "name TEXT, path TEXT, size BIGINT, hash TEXT, "
                       "hash_after TEXT, state TEXT, message TEXT, "
                       "host TEXT, account TEXT)")
            .arg(id),
        QStringLiteral("CREATE TABLE IF NOT EXISTS journal_delivery (id %1, at BIGINT NOT NULL, "
                       "report TEXT, path TEXT, hash TEXT, printer TEXT, "
                       "tray1 TEXT, tray2 TEXT, copies INTEGER, "
                       "jobs TEXT, pages INTEGER, state TEXT, "
                       "queued_at BIGINT NOT NULL, ended_at BIGINT NOT NULL, reason TEXT, "
                       "host TEXT, account TEXT, pid BIGINT)")
            .arg(id),
        QStringLiteral("CREATE INDEX IF NOT EXISTS journal_event_at ON journal_event (at)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS journal_event_state ON journal_event (state, at)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS journal_event_hash ON journal_event (hash)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS journal_delivery_at ON journal_delivery (at)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS journal_delivery_state ON journal_delivery (state, at)"),
        QStringLiteral("CREATE INDEX IF NOT EXISTS journal_delivery_hash ON journal_delivery (hash, at)"),
        QStringLiteral(
            "CREATE INDEX IF NOT EXISTS journal_delivery_printer ON journal_delivery (printer, at)"),
    };
    QSqlDatabase db = Database();
    for (const QString& sql : statements)
        Exec(db, sql, {}, FPostgres);
}

// The state is "failed" for a failure and empty for other events, so a filter on that state finds
// failed events and failed deliveries alike.
void TPrintJournal::Record(const common::TJournalEvent& event)
{
    Guard([&] {
        // A negative size means unknown and is stored as a typed NULL, while 0 is kept as the size
        // of an empty file.
        Exec(Database(),
            QStringLiteral("INSERT INTO journal_event (at, kind, name, path, size, hash, hash_after, state, "
                           "message, host, account) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {NowMs(), QString::fromLatin1(KindName(event.Kind)), Text(event.Name), Text(event.Path),
                event.Size >= 0 ? QVariant(event.Size) : QVariant(QMetaType(QMetaType::LongLong)),
                QString::fromLatin1(event.Hash), QString::fromLatin1(event.HashAfter),
                event.Kind == common::TJournalKind::Failed ? QStringLiteral("failed") : QString(),
                Text(event.Message), common::ComputerName(), Text(qEnvironmentVariable("USER"))},
            FPostgres);
    });
}

// Returns the id of the new row, or 0 when the journal is unavailable. SetQueued and EndDelivery
// ignore 0, so a print can go on without the caller testing it.
qint64 TPrintJournal::BeginDelivery(const TDelivery& delivery)
{
    qint64 id = 0;
    Guard([&] {
        QSqlQuery query(Database());
        // RETURNING hands back the new id in the same statement, for SQLite and PostgreSQL alike.
        // Jobs, pages, both times and the reason start as fixed empty values; the 12 marks take
        // the values listed below in column order. Host and pid let later calls tell whether the
        // sending process still runs.
        query.prepare(QStringLiteral("INSERT INTO journal_delivery (at, report, path, hash, printer, tray1, "
                                     "tray2, copies, jobs, pages, "
                                     "state, queued_at, ended_at, reason, host, account, pid) VALUES (?, ?, "
                                     "?, ?, ?, ?, ?, ?, '', 0, ?, "
                                     "0, 0, '', ?, ?, ?) RETURNING id"));
        for (const QVariant& value : QList<QVariant>{NowMs(), Text(delivery.Report), Text(delivery.Path),
                 QString::fromLatin1(delivery.Hash), Text(delivery.Printer), Text(delivery.Tray1),
                 Text(delivery.Tray2), delivery.Copies, DeliveryStateName(TDeliveryState::Sending),
                 common::ComputerName(), Text(qEnvironmentVariable("USER")), qint64(::getpid())})
            query.addBindValue(value);
        Exec(query, FPostgres);
        if (query.next())
            id = query.value(0).toLongLong();
    });
    return id;
}

// Once job ids are stored, PreviousPrint judges the delivery by its jobs and no longer by the
// sending process.
void TPrintJournal::SetQueued(qint64 delivery, const QList<int>& jobIds, int pages)
{
    if (delivery <= 0)
        return;
    Guard([&] {
        Exec(Database(),
            QStringLiteral(
                "UPDATE journal_delivery SET jobs = ?, pages = ?, state = ?, queued_at = ? WHERE id = ?"),
            {JobsText(jobIds), pages, DeliveryStateName(TDeliveryState::Queued), NowMs(), delivery},
            FPostgres);
    });
}

// The state is written as given, and a second call overwrites the time and reason of the first.
// For a printed delivery, ended_at is the time PreviousPrint reports.
void TPrintJournal::EndDelivery(qint64 delivery, TDeliveryState state, const QString& reason)
{
    if (delivery <= 0)
        return;
    Guard([&] {
        Exec(Database(),
            QStringLiteral("UPDATE journal_delivery SET state = ?, ended_at = ?, reason = ? WHERE id = ?"),
            {DeliveryStateName(state), NowMs(), Text(reason), delivery}, FPostgres);
    });
}

// Looks for an earlier delivery of the same content. A live one counts on whatever printer it went
// to and comes before a finished print, which counts only on the given printer. If the newest row
// is printed on A and an older one still has a live job on B, asking for A gives Live with B.
TPreviousPrint TPrintJournal::PreviousPrint(
    const QByteArray& hash, const QString& printer, const std::function<bool(const QList<int>&)>& jobsLive)
{
    TPreviousPrint found;
    Guard([&] {
        QSqlQuery query(Database());
        query.setForwardOnly(true);
        query.prepare(
            QStringLiteral("SELECT state, printer, jobs, ended_at, host, pid FROM journal_delivery "
                           "WHERE hash = ? AND state IN ('printed', 'queued', 'pending', 'sending') "
                           "ORDER BY at DESC"));
        query.addBindValue(QString::fromLatin1(hash));
        Exec(query, FPostgres);
        const QString thisHost = common::ComputerName();
        TPreviousPrint printed;
        while (query.next()) {
            const TDeliveryState state = DeliveryStateFromName(query.value(0).toString());
            const QString to = query.value(1).toString();
            if (state == TDeliveryState::Printed) {
                // Rows come newest first, so the first match is the latest print and later ones
                // must not replace it. The loop goes on because an older row may still be live.
                if (printed.Kind == TPreviousPrint::TKind::None
                    && to.compare(printer, Qt::CaseInsensitive) == 0)
                    printed = {TPreviousPrint::TKind::Printed,
                        QDateTime::fromMSecsSinceEpoch(query.value(3).toLongLong()), to};
                continue;
            }
            // With job ids, jobsLive decides, and without that function the row is not live.
            // Without ids, only a row in the sending state can be live; this process's own pid is
            // left out so that a delivery just begun here does not count as an earlier one.
            const QList<int> jobs = JobsFromText(query.value(2).toString());
            // A delivery still being sent by a live process of this computer is live as well.
            const bool live = jobs.isEmpty() ? state == TDeliveryState::Sending
                    && query.value(4).toString() == thisHost && query.value(5).toLongLong() != ::getpid()
                    && ProcessRunning(query.value(5).toLongLong())
                                             : jobsLive && jobsLive(jobs);
            if (live) {
                found = {TPreviousPrint::TKind::Live, QDateTime(), to};
                // Leaves only the lambda and skips the assignment after the loop, which would
                // replace the live result with the finished print.
                return;
            }
        }
        found = printed;
    });
    return found;
}

// Unknown can be a stored state as well as the default, so found is what tells whether a row
// exists. It also stays false when the journal is unavailable.
TDeliveryState TPrintJournal::LatestState(const QByteArray& hash, bool& found)
{
    found = false;
    TDeliveryState state = TDeliveryState::Unknown;
    Guard([&] {
        QSqlQuery query(Database());
        query.setForwardOnly(true);
        query.prepare(
            QStringLiteral("SELECT state FROM journal_delivery WHERE hash = ? ORDER BY at DESC LIMIT 1"));
        query.addBindValue(QString::fromLatin1(hash));
        Exec(query, FPostgres);
        if (query.next()) {
            found = true;
            state = DeliveryStateFromName(query.value(0).toString());
        }
    });
    return state;
}

// Takes over this computer's unfinished deliveries whose process no longer runs, and returns how
// many it found, settled or not. Each is first marked unknown with pid 0, then jobState is asked.
// A row queued with jobs 12 and 15 becomes printed if the answer is Printed; if it is Unknown, the
// row stays as marked and the next call finds it again.
int TPrintJournal::FollowUpUnfinished(const std::function<TDeliveryState(const QList<int>&)>& jobState)
{
    struct TOpen {
        qint64 Id;
        QList<int> Jobs;
    };
    QList<TOpen> open;
    Guard([&] {
        QSqlQuery query(Database());
        query.setForwardOnly(true);
        query.prepare(QStringLiteral("SELECT id, jobs, pid FROM journal_delivery WHERE state IN ('sending', "
                                     "'queued', 'unknown') AND host = ?"));
        query.addBindValue(common::ComputerName());
        Exec(query, FPostgres);
        while (query.next()) {
            const qint64 pid = query.value(2).toLongLong();
            if (pid != ::getpid() && !ProcessRunning(pid))
                open.append({query.value(0).toLongLong(), JobsFromText(query.value(1).toString())});
        }
        // The rows were collected first, so no update runs while the SELECT is still being read.
        for (const TOpen& delivery : std::as_const(open))
            Exec(Database(), QStringLiteral("UPDATE journal_delivery SET state = ?, pid = 0 WHERE id = ?"),
                {DeliveryStateName(TDeliveryState::Unknown), delivery.Id}, FPostgres);
    });
    // Runs outside Guard, since EndDelivery has its own. An exception from jobState thus reaches
    // the caller and does not turn the journal off.
    for (const TOpen& delivery : std::as_const(open)) {
        if (delivery.Jobs.isEmpty() || !jobState)
            continue;
        const TDeliveryState state = jobState(delivery.Jobs);
        if (state != TDeliveryState::Unknown)
            EndDelivery(delivery.Id, state, QStringLiteral("followed up at start"));
    }
    return int(open.size());
}

// Builds the query over both tables and appends to values what its question marks need, in the
// order they appear; the caller must bind them in that order. From is included and To is not, so
// adjoining periods never show a row twice. An invalid From or To leaves that side open.
QString TPrintJournal::ViewSql(const TJournalFilter& filter, bool newestFirst, QList<QVariant>& values) const
{
    QString where = QStringLiteral(" WHERE at >= ? AND at < ?");
    QList<QVariant> common;
    common << (filter.From.isValid() ? filter.From.toMSecsSinceEpoch() : qint64(0))
           << (filter.To.isValid() ? filter.To.toMSecsSinceEpoch() : std::numeric_limits<qint64>::max());
    if (!filter.State.isEmpty()) {
        where += QStringLiteral(" AND state = ?");
        common << filter.State;
    }
    QString nameCondition;
    QVariant pattern;
    if (!filter.Name.isEmpty()) {
        // The name is matched as plain text anywhere in the column, so LIKE's own signs are
        // escaped: 50%_a becomes %50\%\_a%. The backslash must be replaced first, or the
        // backslashes added for the other two would be doubled.
        QString escaped = filter.Name.toLower();
        escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
        escaped.replace(QLatin1Char('%'), QStringLiteral("\\%"));
        escaped.replace(QLatin1Char('_'), QStringLiteral("\\_"));
        pattern = QLatin1Char('%') + escaped + QLatin1Char('%');
    }
    // Fill the columns one table lacks. The casts give them types that fit the other half of the
    // UNION, as PostgreSQL demands.
    const QString nullText = QStringLiteral("CAST(NULL AS TEXT)");
    const QString nullNumber = QStringLiteral("CAST(NULL AS BIGINT)");
    QStringList parts;
    // Events have no printer, so a printer filter drops their half of the query altogether.
    if (filter.Printer.isEmpty()) {
        QString sql
            = QStringLiteral("SELECT at, kind, name, path, hash, hash_after, '' AS printer, state, message, "
                             "size, %1, %1, %2, %1, %2, %2, %2, host FROM journal_event")
                  .arg(nullText, nullNumber)
            + where;
        values << common;
        if (pattern.isValid()) {
            sql += QStringLiteral(" AND LOWER(name) LIKE ? ESCAPE '\\'");
            values << pattern;
        }
        parts << sql;
    }
    // The word 'print' in the second column is what RowOf tests to tell deliveries from events.
    QString sql
        = QStringLiteral("SELECT at, 'print', report, path, hash, '', printer, state, reason, %1, tray1, "
                         "tray2, copies, jobs, pages, queued_at, ended_at, host FROM journal_delivery")
              .arg(nullNumber)
        + where;
    // The WHERE text appears in each half, so its values are needed again. With a state and a name
    // set, each half takes from, to, state and pattern, 8 values in all; with a printer as well,
    // only this half remains and takes 5.
    values << common;
    if (pattern.isValid()) {
        sql += QStringLiteral(" AND LOWER(report) LIKE ? ESCAPE '\\'");
        values << pattern;
    }
    if (!filter.Printer.isEmpty()) {
        sql += QStringLiteral(" AND printer = ?");
        values << filter.Printer;
    }
    parts << sql;
    QString view = parts.join(QStringLiteral(" UNION ALL "));
    // The order and the limit apply to the whole union, and 1 is the time column. With newestFirst
    // a limit keeps the latest rows, otherwise the earliest; 0 or less means no limit.
    view += newestFirst ? QStringLiteral(" ORDER BY 1 DESC") : QStringLiteral(" ORDER BY 1");
    if (filter.Limit > 0)
        view += QStringLiteral(" LIMIT %1").arg(filter.Limit);
    return view;
}

QList<TJournalRow> TPrintJournal::Rows(const TJournalFilter& filter)
{
    QList<TJournalRow> rows;
    Guard([&] {
        QList<QVariant> values;
        QSqlQuery query(Database());
        query.setForwardOnly(true);
        // ViewSql fills values during this call, so the binding loop has to follow it.
        query.prepare(ViewSql(filter, true, values));
        for (const QVariant& value : std::as_const(values))
            query.addBindValue(value);
        Exec(query, FPostgres);
        while (query.next())
            rows.append(RowOf(query));
    });
    return rows;
}

// Writes the rows oldest first and returns their number without the header line. With no matching
// rows the header is still written; with an unavailable journal nothing is. The device must
// already be open for writing.
qint64 TPrintJournal::ExportCsv(const TJournalFilter& filter, QIODevice& out)
{
    qint64 count = 0;
    Guard([&] {
        QList<QVariant> values;
        QSqlQuery query(Database());
        query.setForwardOnly(true);
        query.prepare(ViewSql(filter, false, values));
        for (const QVariant& value : std::as_const(values))
            query.addBindValue(value);
        Exec(query, FPostgres);
        // These names must stay in the order of the fields list below, which differs from that of
        // TViewColumn.
        QByteArray buffer = "time,kind,name,printer,state,detail,hash,host,path\r\n";
        while (query.next()) {
            const TJournalRow row = RowOf(query);
            const QStringList fields{row.At.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), row.Kind,
                row.Name, row.Printer, row.State, row.Detail, row.Hash, row.Host, row.Path};
            QString line;
            for (qsizetype i = 0; i < fields.size(); ++i)
                line += (i ? QStringLiteral(",") : QString()) + CsvField(fields.at(i));
            buffer += line.toUtf8() + "\r\n";
            ++count;
            // Passing the text on whenever it exceeds 65536 bytes keeps memory use small for a
            // long journal. The write after the loop sends the rest.
            if (buffer.size() > (1 << 16)) {
                out.write(buffer);
                buffer.clear();
            }
        }
        out.write(buffer);
    });
    return count;
}

// The names come back as they were stored, so each can be used as the printer filter, which
// ViewSql compares for exact equality.
QStringList TPrintJournal::Printers()
{
    QStringList printers;
    Guard([&] {
        QSqlQuery query(Database());
        query.setForwardOnly(true);
        query.prepare(QStringLiteral("SELECT DISTINCT printer FROM journal_delivery ORDER BY printer"));
        Exec(query, FPostgres);
        while (query.next())
            printers.append(query.value(0).toString());
    });
    return printers;
}

TPrintJournal* PrintJournal()
{
    return gPrintJournal;
}

// Takes no ownership: the caller must keep the journal alive while it is set. The previous one is
// returned so that it can be put back, and null turns recording off.
TPrintJournal* SetPrintJournal(TPrintJournal* journal)
{
    TPrintJournal* previous = gPrintJournal;
    gPrintJournal = journal;
    common::SetJournalSink(journal);
    return previous;
}

} // namespace vmr::data
