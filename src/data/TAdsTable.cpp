/*
 * Implements one table cursor over two engines: a relation in a PostgreSQL schema, or an SQLite
 * file holding a single table with its own metadata. Open picks the engine, loads field and index
 * definitions and claims the table, after which navigation, seeks and edits work on one row held
 * in memory. Movement ends in Fetch, which builds a one-row SELECT from the current index, filter
 * and deleted mark, and stores the row through SetRow. Index keys are bytes computed here and
 * stored in extra columns beside the fields, so Post, AddIndex and Seek must derive them from the
 * same expressions. Edit and Delete lock the record first, and Post, Cancel and Close release the
 * locks. Errors leave through Fail, which records the code and raises.
 */
#include "data/TAdsTable.h"

#include "data/AdsErrorCodes.h"
#include "data/EADSDatabaseError.h"
#include "data/Identifiers.h"
#include "data/SqlErrors.h"
#include "data/TAdsConnection.h"
#include "data/TAdsSettings.h"
#include "data/TFilterExpression.h"
#include "data/TableFolders.h"

#include <QAtomicInt>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlRecord>
#include <QSysInfo>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vmr::data {

namespace {

// Relation name inside an SQLite file, where one file is one table; on the server the relation
// carries the table's own name instead.
const QString kDataTable = QStringLiteral("data");
// Record number, the primary key on both engines. Numbering starts at 1, so 0 is free to mean that
// there is no record.
const QString kRecNo = QStringLiteral("_recno");
// Deleted mark, set by Delete for tables that are not ADT; rows of ADT tables are removed
// outright.
const QString kDeleted = QStringLiteral("_deleted");

// Builds a name from prefix, process id and a counter shared by all prefixes, for example
// "table-4711-3". The id separates processes on one machine and the atomic counter separates calls
// within one, so the result can name a Qt connection, a temporary file or a lock owner.
QString NextName(const char* prefix)
{
    static QAtomicInt counter;
    return QStringLiteral("%1-%2-%3")
        .arg(QLatin1String(prefix))
        .arg(QCoreApplication::applicationPid())
        .arg(counter.fetchAndAddRelaxed(1) + 1);
}

QString HostName()
{
    // The lock rows store this name, and LockRecord compares it to decide whether a stored process
    // id means anything on this machine.
    return QSysInfo::machineHostName();
}

// Tells LockRecord whether the process that left a lock row still runs; the id has a meaning on
// the local machine only.
bool ProcessAlive(qint64 pid)
{
    // Zero and negative ids address process groups in kill, so they would give an answer about
    // something else.
    if (pid <= 0) {
        return false;
    }
    // Signal 0 delivers nothing and just tests for existence. EPERM means that the process exists
    // but belongs to another user, so it counts as alive.
    return ::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
}

// A stable number for a name, the same in every process (advisory lock keys).
qint32 StableHash(const QString& text)
{
    // FNV-1a over the UTF-8 bytes: xor, then multiply, in unsigned arithmetic whose wraparound is
    // well defined. Changing any step changes the lock keys, and programs with the old and the new
    // hash would no longer see each other's locks.
    quint32 hash = 2166136261u;
    for (const char byte : text.toUtf8()) {
        hash ^= static_cast<quint8>(byte);
        hash *= 16777619u;
    }
    // The two-key advisory lock functions of PostgreSQL take signed 32-bit integers.
    return static_cast<qint32>(hash);
}

// Column type for a field on either engine. SQLite has no date or boolean types, so dates and
// timestamps are kept as text and logicals as integers; FromStored turns column values back into
// field values when a row is read.
QString SqlType(const TFieldDef& field, bool postgres)
{
    switch (field.Type) {
    case TFieldType::AutoInc:
    case TFieldType::Integer:
        return postgres ? QStringLiteral("bigint") : QStringLiteral("INTEGER");
    case TFieldType::Binary:
        return postgres ? QStringLiteral("bytea") : QStringLiteral("BLOB");
    case TFieldType::Char:
    case TFieldType::Memo:
        return postgres ? QStringLiteral("text") : QStringLiteral("TEXT");
    case TFieldType::Date:
        return postgres ? QStringLiteral("date") : QStringLiteral("TEXT");
    case TFieldType::Double:
        return postgres ? QStringLiteral("double precision") : QStringLiteral("REAL");
    case TFieldType::Logical:
        return postgres ? QStringLiteral("boolean") : QStringLiteral("INTEGER");
    case TFieldType::Numeric:
        if (postgres) {
            // Decimals are capped at the length: length 5 with 8 decimals gives numeric(5,5). A
            // length of 0 gives numeric without limits.
            return field.Length > 0 ? QStringLiteral("numeric(%1,%2)")
                                          .arg(field.Length)
                                          .arg(std::min(field.Decimals, field.Length))
                                    : QStringLiteral("numeric");
        }
        return QStringLiteral("NUMERIC");
    case TFieldType::TimeStamp:
        return postgres ? QStringLiteral("timestamp") : QStringLiteral("TEXT");
    }
    return {};
}

// Writes the field list as "name,type,length,decimals" entries joined by semicolons. The text is
// stored under 'fields' in vmr_meta and parsed again by TFieldDef::ParseList in LoadDefinitions,
// so both sides must agree on the format.
QString DefinitionText(const QList<TFieldDef>& fields)
{
    QStringList entries;
    for (const TFieldDef& field : fields) {
        entries << QStringLiteral("%1,%2,%3,%4")
                       .arg(field.Name, TFieldDef::TypeName(field.Type))
                       .arg(field.Length)
                       .arg(field.Decimals);
    }
    return entries.join(QLatin1Char(';'));
}

// True when the owner's write bit is off or this process may not write. The mode bit is tested
// separately because access succeeds for root even on a file marked read-only. A path that cannot
// be examined gives false and is left to the other checks.
bool ReadOnlyFile(const QString& path)
{
    struct stat info { };
    const QByteArray native = QFile::encodeName(path);
    if (::stat(native.constData(), &info) != 0) {
        return false;
    }
    return (info.st_mode & S_IWUSR) == 0 || ::access(native.constData(), W_OK) != 0;
}

} // namespace

// The owner name, such as "cursor-4711-1@host", identifies this one object in vmr_locks. Two table
// objects in the same process therefore exclude each other from a record in an SQLite file.
TAdsTable::TAdsTable(QString componentName)
    : FName(std::move(componentName)), FOwner(NextName("cursor") + QLatin1Char('@') + HostName())
{
}

// An open server table still asks its connection for the session while closing, so the connection
// object has to outlive the table or be closed after it.
TAdsTable::~TAdsTable()
{
    try {
        Close();
    } catch (...) {
        // Closing a table whose server is gone must not end the process.
    }
}

bool TAdsTable::UsesServer() const
{
    return FConnection != nullptr && FConnection->UsesServer();
}

// Keeps a plain pointer without taking ownership. Passing null leaves FWasOnServer as it was, so
// Open on a table that used to be on the server raises ConnectionLost instead of falling back to a
// local file.
void TAdsTable::SetConnectionObject(TAdsConnection* connection)
{
    FConnection = connection;
    if (connection != nullptr) {
        FWasOnServer = connection->UsesServer();
    }
}

// Common exit for errors: it stores code and text for later queries, then raises. Callers such as
// Expression go on to use a result that would be invalid after a failure, so this must not return.
void TAdsTable::Fail(int code, const QString& text) const
{
    FLastErrorCode = code;
    FLastErrorText = AdsErrorText(code, text);
    RaiseAdsError(code, text, DatabaseName, TableName);
}

// Prefers the database's own message and takes the driver's when that is empty, then maps the SQL
// error to an Ads code for the engine in use.
void TAdsTable::FailSql(const QSqlError& error, const QString& what) const
{
    QString detail = error.databaseText().trimmed();
    if (detail.isEmpty()) {
        detail = error.driverText().trimmed();
    }
    Fail(AdsCodeOf(error, UsesServer()), what + QStringLiteral(" (") + detail + QLatin1Char(')'));
}

void TAdsTable::CheckActiveState(const char* routine) const
{
    if (!Active()) {
        Fail(AdsErrorCodes::NotPositioned,
            QStringLiteral("%1: the table %2 is not open").arg(QLatin1String(routine), TableName));
    }
}

// Reduces TableName to a bare name: "sub/Orders.ADT" gives "Orders". Only the adt and dbf suffixes
// are cut, in any case; another suffix stays in the name for CheckIdentifier to judge. The letter
// case is kept, so callers that need the stored form lower it themselves.
QString TAdsTable::BaseName() const
{
    QString name = QFileInfo(TableName.trimmed()).fileName();
    const QString suffix = QFileInfo(name).suffix().toLower();
    if (suffix == QLatin1String("adt") || suffix == QLatin1String("dbf")) {
        name.chop(suffix.size() + 1);
    }
    // The name ends up inside SQL text, where it cannot be bound as a value.
    CheckIdentifier(name, QStringLiteral("table"));
    return name;
}

// Derives the schema from DatabaseName, which may be a plain name or a folder path:
// "/srv/data/Orders/" becomes "orders".
QString TAdsTable::SchemaName() const
{
    QString name = DatabaseName.trimmed();
    // Trailing separators go first, because the last section of "data/orders/" would otherwise be
    // empty. The size test leaves a lone "/" in place.
    while (name.size() > 1 && (name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\')))) {
        name.chop(1);
    }
    if (!IsValidIdentifier(name)) {
        name = name.section(QRegularExpression(QStringLiteral("[/\\\\]")), -1);
    }
    CheckIdentifier(name.toLower(), QStringLiteral("table folder"));
    return name.toLower();
}

// Full name of the table: "schema.table" in lower case on the server, a file path otherwise.
// LockKey hashes this text, so the lowering makes clients that spell the name differently arrive
// at the same advisory lock.
QString TAdsTable::Location() const
{
    if (UsesServer()) {
        return SchemaName() + QLatin1Char('.') + BaseName().toLower();
    }
    const QString base = BaseName();
    QString file = QFileInfo(TableName.trimmed()).fileName();
    // The names are equal when TableName carried no known suffix, so one is added by table type:
    // "Orders" becomes "Orders.adt" or "Orders.dbf". A suffix that was given keeps its spelling.
    if (file == base) {
        file += IsAdt() ? QStringLiteral(".adt") : QStringLiteral(".dbf");
    }
    // Folders written in TableName are dropped; DatabaseName alone decides where the file lies.
    return QDir(DatabaseName).filePath(file);
}

// The relation as it goes into SQL text, already quoted and, on the server, with its schema.
QString TAdsTable::DataTable() const
{
    return UsesServer()
        ? QuoteIdentifier(SchemaName()) + QLatin1Char('.') + QuoteIdentifier(BaseName().toLower())
        : kDataTable;
}

// The name goes in without quotes, so pass fixed lower-case names such as vmr_meta. On the server
// the tables of a schema share these, which is why their rows are keyed by tablename.
QString TAdsTable::MetaTable(const QString& name) const
{
    return UsesServer() ? QuoteIdentifier(SchemaName()) + QLatin1Char('.') + name : name;
}

QString TAdsTable::MetaWhere() const
{
    return QStringLiteral("tablename = ?");
}

// Gives a fresh query on the session in use. The false argument keeps Qt from reopening a closed
// SQLite connection behind the table's back. Forward-only results are not cached, so rows must be
// read once, front to back.
QSqlQuery TAdsTable::Query() const
{
    QSqlDatabase db
        = UsesServer() ? FConnection->Database() : QSqlDatabase::database(FSqliteConnection, false);
    QSqlQuery query(db);
    query.setForwardOnly(true);
    return query;
}

void TAdsTable::Exec(QSqlQuery& query, const QString& what) const
{
    if (!query.exec()) {
        FailSql(query.lastError(), what);
    }
}

// Runs one statement whose result rows are not wanted. Values fill the question marks in order,
// and a failure raises through FailSql with the given text in front.
void TAdsTable::ExecSql(const QString& sql, const QString& what, const QList<QVariant>& values)
{
    QSqlQuery query = Query();
    if (values.isEmpty()) {
        // Statements such as DDL cannot be prepared on every engine.
        if (!query.exec(sql)) {
            FailSql(query.lastError(), what);
        }
        return;
    }
    if (!query.prepare(sql)) {
        FailSql(query.lastError(), what);
    }
    for (const QVariant& value : values) {
        query.addBindValue(value);
    }
    Exec(query, what);
}

// Cache of prepared statements keyed by their full SQL text. The returned reference stays valid
// while other statements are added, but not after FPrepared.clear(), which must run before the
// connection is removed or the table's columns change. Callers that read rows should call finish,
// since an SQLite statement left mid-result keeps its read lock.
QSqlQuery& TAdsTable::Prepared(const QString& sql)
{
    auto found = FPrepared.find(sql);
    if (found == FPrepared.end()) {
        QSqlQuery query = Query();
        if (!query.prepare(sql)) {
            FailSql(query.lastError(), QStringLiteral("Cannot read table %1").arg(TableName));
        }
        found = FPrepared.emplace(sql, std::move(query)).first;
    }
    return found->second;
}

// Answers whether the table is there without opening it. On the server this may establish the
// connection first.
bool TAdsTable::Exists() const
{
    if (!UsesServer()) {
        return QFileInfo(Location()).isFile();
    }
    if (!FConnection->IsConnected()) {
        FConnection->Connect();
    }
    QSqlQuery query = Query();
    query.prepare(
        QStringLiteral("SELECT 1 FROM information_schema.tables WHERE table_schema = ? AND table_name = ?"));
    // These are compared as data, not parsed as identifiers, so they are bound unquoted and in the
    // lower case under which the tables are created.
    query.addBindValue(SchemaName());
    query.addBindValue(BaseName().toLower());
    Exec(query, QStringLiteral("Cannot look for table %1").arg(TableName));
    return query.next();
}

// Collects the statements for either engine first, then runs them as one unit: a transaction on
// the server, a separate new file for SQLite. The table is left closed; Open is a separate call.
void TAdsTable::CreateTable(const QString& fieldDefinitions)
{
    if (Active()) {
        Fail(AdsErrorCodes::TableInUse,
            QStringLiteral("The table %1 is open; close it before creating it").arg(TableName));
    }
    // Parsed before anything is written, so a bad definition leaves no trace.
    const QList<TFieldDef> fields = TFieldDef::ParseList(fieldDefinitions);
    const bool postgres = UsesServer();
    const QString base = BaseName().toLower();
    // Column type for the two flags isunique and descending in vmr_indexes.
    const QString lockFree = postgres ? QStringLiteral("boolean") : QStringLiteral("INTEGER");
    QStringList statements;
    if (postgres) {
        statements << QStringLiteral("CREATE SCHEMA IF NOT EXISTS %1").arg(QuoteIdentifier(SchemaName()));
    }
    // IF NOT EXISTS matters on the server, where an earlier table of the same schema has already
    // created the shared metadata tables.
    statements << QStringLiteral(
        "CREATE TABLE IF NOT EXISTS %1 (tablename text NOT NULL, name text NOT NULL, "
        "value text, PRIMARY KEY (tablename, name))")
                      .arg(MetaTable(QStringLiteral("vmr_meta")));
    statements << QStringLiteral(
        "CREATE TABLE IF NOT EXISTS %1 (tablename text NOT NULL, name text NOT NULL, "
        "expression text NOT NULL, condition text, isunique %2 NOT NULL, descending %2 "
        "NOT NULL, pos integer NOT NULL, PRIMARY KEY (tablename, name))")
                      .arg(MetaTable(QStringLiteral("vmr_indexes")), lockFree);
    if (!postgres) {
        // Record locks of an SQLite table are rows here, and the primary key on recno admits one
        // holder per record. The server uses advisory locks and needs no such table.
        statements << QStringLiteral(
            "CREATE TABLE vmr_locks (recno INTEGER PRIMARY KEY, host TEXT, pid INTEGER, owner TEXT)");
    }
    statements << DataTableStatement(fields, DataTable());
    // After the data table, because the triggers refer to it.
    statements << AutoIncStatements(fields);
    const QString definition = DefinitionText(fields);
    const QString tableType = IsAdt() ? QStringLiteral("ADT") : QStringLiteral("DBF");

    if (postgres) {
        // Gives a clear error in the ordinary case. Should another client create the table just
        // after this, the CREATE TABLE below fails by itself, having no IF NOT EXISTS, and the
        // transaction is rolled back.
        if (Exists()) {
            Fail(AdsErrorCodes::TableInUse, QStringLiteral("The table %1 already exists").arg(Location()));
        }
        QSqlDatabase db = FConnection->Database();
        // PostgreSQL can roll back DDL, so a failure halfway leaves neither a schema nor a table
        // without its field list.
        db.transaction();
        try {
            for (const QString& sql : std::as_const(statements)) {
                ExecSql(sql, QStringLiteral("Cannot create table %1").arg(TableName));
            }
            ExecSql(QStringLiteral(
                        "INSERT INTO %1 (tablename, name, value) VALUES (?, 'fields', ?), (?, 'type', ?)")
                        .arg(MetaTable(QStringLiteral("vmr_meta"))),
                QStringLiteral("Cannot create table %1").arg(TableName), {base, definition, base, tableType});
        } catch (...) {
            db.rollback();
            throw;
        }
        if (!db.commit()) {
            FailSql(db.lastError(), QStringLiteral("Cannot create table %1").arg(TableName));
        }
        return;
    }

    // The file is built under a name of its own and renamed into place only when complete,
    // never over an existing table.
    const QString target = Location();
    CheckLocalTableFolder(QFileInfo(target).absolutePath());
    if (QFileInfo::exists(target)) {
        Fail(AdsErrorCodes::TableInUse, QStringLiteral("The table file %1 already exists").arg(target));
    }
    // The temporary file lies beside the target, so the rename stays within one folder.
    const QString building = target + QStringLiteral(".") + NextName("new");
    const QString connection = NextName("create");
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connection);
        db.setDatabaseName(building);
        bool done = db.open();
        QString error = db.lastError().text();
        if (done) {
            QSqlQuery query(db);
            done = query.exec(QStringLiteral("BEGIN"));
            for (const QString& sql : std::as_const(statements)) {
                // Once a step fails the rest are skipped, which keeps the first error in the query
                // for the message below.
                done = done && query.exec(sql);
            }
            done = done
                && query.prepare(QStringLiteral(
                    "INSERT INTO vmr_meta (tablename, name, value) VALUES (?, 'fields', ?), (?, 'type', ?)"));
            query.addBindValue(base);
            query.addBindValue(definition);
            query.addBindValue(base);
            query.addBindValue(tableType);
            done = done && query.exec() && query.exec(QStringLiteral("COMMIT"));
            if (!done) {
                error = query.lastError().text();
            }
        }
        // Closed before the rename, so the engine has no file open under the old name.
        db.close();
        // QFile::rename refuses to replace an existing file, so a table created in the meantime
        // survives and this call reports failure.
        if (done && !QFile::rename(building, target)) {
            done = false;
            error = QStringLiteral("cannot rename the new file into place");
        }
        if (!done) {
            QFile::remove(building);
            QSqlDatabase::removeDatabase(connection);
            Fail(
                AdsErrorCodes::EngineError, QStringLiteral("Cannot create table %1 (%2)").arg(target, error));
        }
    }
    // The database handle and its query have gone out of scope by here; Qt expects none to remain
    // when a connection is removed.
    QSqlDatabase::removeDatabase(connection);
}

// The relation is a parameter so that Rebuild can create the new shape under another name in
// SQLite. Definitions are also used by Rebuild to copy rows with their old record numbers, which
// BY DEFAULT permits on the server; GENERATED ALWAYS would reject them.
QString TAdsTable::DataTableStatement(const QList<TFieldDef>& fields, const QString& relation) const
{
    const bool postgres = UsesServer();
    QStringList columns;
    columns << (postgres ? QStringLiteral("_recno bigint GENERATED BY DEFAULT AS IDENTITY PRIMARY KEY")
                         : QStringLiteral("_recno INTEGER PRIMARY KEY AUTOINCREMENT"));
    columns << (postgres ? QStringLiteral("_deleted boolean NOT NULL DEFAULT false")
                         : QStringLiteral("_deleted INTEGER NOT NULL DEFAULT 0"));
    for (const TFieldDef& field : fields) {
        columns << QuoteIdentifier(field.Name) + QLatin1Char(' ') + SqlType(field, postgres);
    }
    return QStringLiteral("CREATE TABLE %1 (%2)").arg(relation, columns.join(QStringLiteral(", ")));
}

// Builds the triggers that copy the record number into AutoInc fields. The statements name the
// final data table, so that table must exist under its final name when they run.
QStringList TAdsTable::AutoIncStatements(const QList<TFieldDef>& fields) const
{
    QStringList statements;
    for (const TFieldDef& field : fields) {
        if (field.Type != TFieldType::AutoInc) {
            continue;
        }
        // An AutoInc field holds the record number, given by the engine as the row is written.
        const QString column = QuoteIdentifier(field.Name);
        if (UsesServer()) {
            // Functions live in the schema, not in the table, so the table name is part of theirs:
            // "orders_autoinc_id". OR REPLACE lets Rebuild create the function again after the old
            // table and its trigger are gone.
            const QString function = QuoteIdentifier(SchemaName()) + QLatin1Char('.')
                + QuoteIdentifier(BaseName().toLower() + QStringLiteral("_autoinc_") + field.Name.toLower());
            statements << QStringLiteral(
                "CREATE OR REPLACE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $f$ "
                "BEGIN NEW.%2 := NEW._recno; RETURN NEW; END $f$")
                              .arg(function, column);
            statements << QStringLiteral(
                "CREATE TRIGGER %1 BEFORE INSERT ON %2 FOR EACH ROW EXECUTE FUNCTION %3()")
                              .arg(QuoteIdentifier(QStringLiteral("autoinc_") + field.Name.toLower()),
                                  DataTable(), function);
        } else {
            // An SQLite trigger cannot assign to NEW, so the row is updated just after it has been
            // inserted.
            statements << QStringLiteral("CREATE TRIGGER %1 AFTER INSERT ON data BEGIN UPDATE data SET %2 = "
                                         "NEW._recno WHERE _recno = NEW._recno; END")
                              .arg(QuoteIdentifier(QStringLiteral("autoinc_") + field.Name), column);
        }
    }
    return statements;
}

// Where Rebuild keeps the old contents: "Orders.adt" gives "Orders_saved.adt" beside it, or the
// table orders_saved in the same schema.
QString TAdsTable::SavedLocation() const
{
    if (UsesServer()) {
        return SchemaName() + QLatin1Char('.') + BaseName().toLower() + QStringLiteral("_saved");
    }
    const QFileInfo file(Location());
    return file.dir().filePath(file.completeBaseName() + QStringLiteral("_saved.") + file.suffix());
}

bool TAdsTable::SavedCopyExists() const
{
    if (!UsesServer()) {
        return QFileInfo::exists(SavedLocation());
    }
    QSqlQuery query = Query();
    query.prepare(
        QStringLiteral("SELECT 1 FROM information_schema.tables WHERE table_schema = ? AND table_name = ?"));
    query.addBindValue(SchemaName());
    query.addBindValue(BaseName().toLower() + QStringLiteral("_saved"));
    Exec(query, QStringLiteral("Cannot look for table %1").arg(SavedLocation()));
    return query.next();
}

void TAdsTable::RemoveSavedCopy()
{
    if (UsesServer()) {
        ExecSql(QStringLiteral("DROP TABLE IF EXISTS %1.%2")
                    .arg(QuoteIdentifier(SchemaName()),
                        QuoteIdentifier(BaseName().toLower() + QStringLiteral("_saved"))),
            QStringLiteral("Cannot remove %1").arg(SavedLocation()));
        return;
    }
    // SQLite may have left its journal files next to the copy if someone opened it. Removing a
    // file that is not there fails quietly.
    for (const QString& suffix : {QString(), QStringLiteral("-wal"), QStringLiteral("-shm")}) {
        QFile::remove(SavedLocation() + suffix);
    }
}

// Copies the records into a table of the new shape and swaps it in, all in one transaction. Fields
// are matched by name: missing ones are dropped and new ones stay null, except AutoInc. The
// indexes are gone afterwards and have to be added again. Progress gets a percentage and stops the
// work by returning true.
void TAdsTable::Rebuild(const QString& fieldDefinitions, const std::function<bool(int percent)>& progress)
{
    CheckActiveState("Rebuild");
    FinishPendingEdit();
    // Under an exclusive open no other cursor can hold the table while its data table is replaced.
    if (!Exclusive) {
        Fail(AdsErrorCodes::TableInUse,
            QStringLiteral("Table %1 must be open exclusively to be rebuilt").arg(TableName));
    }
    const QList<TFieldDef> fields = TFieldDef::ParseList(fieldDefinitions);
    const bool postgres = UsesServer();
    const QString what = QStringLiteral("Cannot rebuild table %1").arg(TableName);
    // Cached statements refer to the table about to be dropped, and one still active could block
    // the drop.
    FPrepared.clear();
    if (!postgres) {
        // A consistent copy of everything committed, the journal's records included.
        ExecSql(QStringLiteral("VACUUM INTO ?"), what, {SavedLocation()});
    }
    const QString base = BaseName().toLower();
    const QString saved = postgres
        ? QuoteIdentifier(SchemaName()) + QLatin1Char('.') + QuoteIdentifier(base + QStringLiteral("_saved"))
        : QStringLiteral("data");
    const QString target = postgres ? DataTable() : QStringLiteral("data_new");
    // Two parallel lists: the value at a position in sourceValues fills the column at the same
    // position in targetColumns, so add to both or to neither.
    QStringList targetColumns{kRecNo, kDeleted};
    QStringList sourceValues{kRecNo, kDeleted};
    for (const TFieldDef& field : fields) {
        const int old = FieldIndex(field.Name);
        const QString column = QuoteIdentifier(field.Name);
        if (field.Type == TFieldType::AutoInc) {
            // A new AutoInc field numbers the records as their record numbers do.
            targetColumns << column;
            // A field that was already there keeps its old values, whatever its type was.
            sourceValues << (old < 0 ? kRecNo : column);
            continue;
        }
        if (old < 0) {
            continue;
        }
        targetColumns << column;
        if (field.Type == TFieldType::Char) {
            // Text is cut to the new length in the copy: a Char field of length 10 takes the first
            // ten characters of a longer value.
            sourceValues << (postgres ? QStringLiteral("left(CAST(%1 AS text), %2)")
                                      : QStringLiteral("substr(%1, 1, %2)"))
                                .arg(column)
                                .arg(field.Length);
        } else if (postgres && FFields[old].Type != field.Type) {
            // PostgreSQL does not convert between arbitrary types on insert. SQLite stores the
            // value under the column's affinity, so the plain column is enough there.
            sourceValues << QStringLiteral("CAST(%1 AS %2)").arg(column, SqlType(field, true));
        } else {
            sourceValues << column;
        }
    }
    // IMMEDIATE takes SQLite's write lock now, so a competing writer shows up before the copying
    // starts rather than in the middle.
    ExecSql(postgres ? QStringLiteral("BEGIN") : QStringLiteral("BEGIN IMMEDIATE"), what);
    try {
        if (postgres) {
            ExecSql(QStringLiteral("ALTER TABLE %1 RENAME TO %2")
                        .arg(DataTable(), QuoteIdentifier(base + QStringLiteral("_saved"))),
                what);
        }
        ExecSql(DataTableStatement(fields, target), what);
        QSqlQuery range = Query();
        range.prepare(QStringLiteral("SELECT min(_recno), max(_recno) FROM %1").arg(saved));
        Exec(range, what);
        // The aggregate yields one row even for an empty table, with nulls that convert to 0;
        // next() must come before value(1) is read.
        const qint64 first = range.next() ? range.value(0).toLongLong() : 0;
        const qint64 last = range.value(1).toLongLong();
        range.finish();
        constexpr qint64 chunk = 1000;
        const QString copy
            = QStringLiteral("INSERT INTO %1 (%2) SELECT %3 FROM %4 WHERE _recno >= ? AND _recno < ?")
                  .arg(target, targetColumns.join(QStringLiteral(", ")),
                      sourceValues.join(QStringLiteral(", ")), saved);
        // Steps through windows of record numbers, not counts of rows, so gaps do no harm. With
        // records 5 to 2300 the windows start at 5, 1005 and 2005, reporting 43, 87 and 100
        // percent. An empty table has first 0 and skips the loop.
        for (qint64 from = first; first > 0 && from <= last; from += chunk) {
            ExecSql(copy, what, {from, from + chunk});
            // A single record makes last equal to first, and the test avoids dividing by zero.
            const int percent = last > first
                ? static_cast<int>(100 * (std::min(from + chunk, last) - first) / (last - first))
                : 100;
            if (progress && progress(percent)) {
                // Raising here leads through the catch block, so stopping undoes the whole
                // rebuild.
                Fail(AdsErrorCodes::EngineError,
                    QStringLiteral("Rebuilding table %1 was stopped").arg(TableName));
            }
        }
        if (postgres) {
            ExecSql(QStringLiteral("DROP TABLE %1").arg(saved), what);
            // Rows copied with explicit numbers do not advance the identity sequence. After a last
            // record 2300 the next number is 2301; for an empty table the third argument is false,
            // so the next number is 1. The sequence lookup parses its first argument as an
            // identifier, hence the quoted form.
            ExecSql(QStringLiteral("SELECT setval(pg_get_serial_sequence(?, '_recno'), ?, ?)"), what,
                {DataTable(), std::max<qint64>(last, 1), last > 0});
        } else {
            ExecSql(QStringLiteral("DROP TABLE data"), what);
            ExecSql(QStringLiteral("ALTER TABLE data_new RENAME TO data"), what);
        }
        // Created after the copy, since an insert trigger would have replaced the AutoInc values
        // carried over from the old table.
        for (const QString& statement : AutoIncStatements(fields)) {
            ExecSql(statement, what);
        }
        ExecSql(QStringLiteral("UPDATE %1 SET value = ? WHERE tablename = ? AND name = 'fields'")
                    .arg(MetaTable(QStringLiteral("vmr_meta"))),
            what, {DefinitionText(fields), base});
        // The key columns went with the old data table, so the definitions must go in the same
        // transaction or LoadDefinitions would report them missing.
        ExecSql(QStringLiteral("DELETE FROM %1 WHERE tablename = ?")
                    .arg(MetaTable(QStringLiteral("vmr_indexes"))),
            what, {base});
        ExecSql(QStringLiteral("COMMIT"), what);
    } catch (...) {
        QSqlQuery rollback = Query();
        // The result is ignored so that the original error is the one that reaches the caller.
        rollback.exec(QStringLiteral("ROLLBACK"));
        throw;
    }
    // The state in memory changes only after the commit; on a failure it still describes the table
    // as it was.
    FFields = fields;
    FIndexDefs.clear();
    FExpressions.clear();
    FIndexName.clear();
    First();
}

// Brings up the engine, reads the definitions, claims the table and moves to the first record in
// record number order. Calling it on an open table does nothing.
void TAdsTable::Open()
{
    if (Active()) {
        return;
    }
    if (FConnection == nullptr && FWasOnServer) {
        Fail(AdsErrorCodes::ConnectionLost,
            QStringLiteral("The table %1 has no connection to its database server").arg(TableName));
    }
    if (UsesServer()) {
        OpenServer();
    } else {
        OpenSqlite();
    }
    try {
        LoadDefinitions();
        ClaimOpen();
    } catch (...) {
        // Statements hold the connection, so they go before it is closed and removed. The table is
        // then back in its closed state and Open may be tried again.
        FPrepared.clear();
        if (!FSqliteConnection.isEmpty()) {
            QSqlDatabase::database(FSqliteConnection, false).close();
            QSqlDatabase::removeDatabase(FSqliteConnection);
            FSqliteConnection.clear();
        }
        throw;
    }
    // Set before First, which refuses to run on a table that is not active.
    FState = TDataSetState::Browse;
    FIndexName.clear();
    First();
}

// Opens the file under a connection of its own and checks that it is a whole table file before
// anything is written to it. Failures are gathered in code and failure and raised at the end,
// after the handles inside the block are gone.
void TAdsTable::OpenSqlite()
{
    const QString path = Location();
    const QFileInfo info(path);
    if (!info.isFile()) {
        Fail(AdsErrorCodes::TableNotFound, QStringLiteral("The table file %1 does not exist").arg(path));
    }
    CheckLocalTableFolder(info.absolutePath());
    if (ReadOnlyFile(path)) {
        Fail(AdsErrorCodes::TableReadOnly, QStringLiteral("The table file %1 is read-only").arg(path));
    }
    if (::access(QFile::encodeName(info.absolutePath()).constData(), W_OK) != 0) {
        Fail(AdsErrorCodes::TableReadOnly,
            QStringLiteral(
                "The folder of table file %1 cannot be written (the engine keeps its journal there)")
                .arg(path));
    }
    FSqliteConnection = NextName("table");
    QString failure;
    int code = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FSqliteConnection);
        // mode=rw: a table that vanished is reported, never created empty.
        db.setDatabaseName(QStringLiteral("file:")
            + QString::fromLatin1(QUrl::fromLocalFile(info.absoluteFilePath()).toEncoded(QUrl::RemoveScheme))
            + QStringLiteral("?mode=rw"));
        // The busy timeout makes SQLite wait up to 5000 milliseconds for another process's lock
        // before it reports an error. The URI option is what makes mode=rw in the name take
        // effect; the path is percent-encoded so that a question mark in it is not taken as the
        // start of parameters.
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000;QSQLITE_OPEN_URI"));
        if (!db.open()) {
            code = AdsCodeOf(db.lastError(), false);
            failure = db.lastError().text();
        } else {
            // Checks read only: a file that is not a table stays exactly as it was.
            QSqlQuery query(db);
            if (!query.exec(QStringLiteral("PRAGMA quick_check"))) {
                code = AdsCodeOf(query.lastError(), false);
                failure = query.lastError().text();
            } else if (!query.next() || query.value(0).toString() != QLatin1String("ok")) {
                code = AdsErrorCodes::IndexOrIntegrity;
                failure = QStringLiteral("the file fails its integrity check: ") + query.value(0).toString();
            } else if (!query.exec(QStringLiteral(
                           "SELECT count(*) FROM sqlite_master WHERE type = 'table' AND name IN "
                           "('data', 'vmr_meta', 'vmr_indexes', 'vmr_locks')"))
                || !query.next() || query.value(0).toInt() != 4) {
                code = AdsErrorCodes::IndexOrIntegrity;
                failure = QStringLiteral("the file is not a table file of this program");
            } else if (!query.exec(QStringLiteral("PRAGMA journal_mode=WAL"))) {
                code = AdsCodeOf(query.lastError(), false);
                failure = query.lastError().text();
            }
        }
    }
    if (code != 0) {
        QSqlDatabase::database(FSqliteConnection, false).close();
        QSqlDatabase::removeDatabase(FSqliteConnection);
        FSqliteConnection.clear();
        // A general engine error at this point means that the file could not be used as a table,
        // and is reported as an integrity problem.
        if (code == AdsErrorCodes::EngineError) {
            code = AdsErrorCodes::IndexOrIntegrity;
        }
        Fail(code, QStringLiteral("Cannot open table file %1 (%2)").arg(path, failure));
    }
}

void TAdsTable::OpenServer()
{
    if (!FConnection->IsConnected()) {
        FConnection->Connect();
    }
    // Remembers which session the locks will belong to. UnlockRecords and ReleaseOpen compare it,
    // since advisory locks end with their session.
    FServerGeneration = FConnection->Generation();
    if (!Exists()) {
        Fail(AdsErrorCodes::TableNotFound, QStringLiteral("The table %1 does not exist").arg(Location()));
    }
}

// Reads fields, then indexes, then compares both with the real columns. Index expressions are
// built against FFields, so the fields must be in place first.
void TAdsTable::LoadDefinitions()
{
    const QString base = BaseName().toLower();
    QSqlQuery query = Query();
    query.prepare(QStringLiteral("SELECT value FROM %1 WHERE tablename = ? AND name = 'fields'")
                      .arg(MetaTable(QStringLiteral("vmr_meta"))));
    query.addBindValue(base);
    Exec(query, QStringLiteral("Cannot read the fields of table %1").arg(TableName));
    if (!query.next()) {
        Fail(AdsErrorCodes::IndexOrIntegrity,
            QStringLiteral("The table %1 has no field list").arg(Location()));
    }
    FFields = TFieldDef::ParseList(query.value(0).toString());
    FIndexDefs.clear();
    FExpressions.clear();
    // The order by pos gives FIndexDefs the order in which the indexes were added. KeysOf and Post
    // pair keys with indexes by that position.
    query.prepare(QStringLiteral(
        "SELECT name, expression, condition, isunique, descending FROM %1 WHERE tablename = ? ORDER BY pos")
                      .arg(MetaTable(QStringLiteral("vmr_indexes"))));
    query.addBindValue(base);
    Exec(query, QStringLiteral("Cannot read the indexes of table %1").arg(TableName));
    while (query.next()) {
        TIndexDef index;
        index.Name = query.value(0).toString();
        index.Expression = query.value(1).toString();
        index.Condition = query.value(2).toString();
        index.Unique = query.value(3).toBool();
        index.Descending = query.value(4).toBool();
        FExpressions.emplace(index.Name, TIndexExpression(index.Expression, FFields, IsAdt()));
        FIndexDefs.append(index);
    }
    // Every declared field and index key must be a column of the table.
    query.prepare(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(DataTable()));
    Exec(query, QStringLiteral("Cannot read table %1").arg(TableName));
    const QSqlRecord record = query.record();
    for (const TFieldDef& field : std::as_const(FFields)) {
        if (record.indexOf(field.Name) < 0) {
            Fail(AdsErrorCodes::IndexOrIntegrity,
                QStringLiteral("The table %1 has lost its field %2").arg(Location(), field.Name));
        }
    }
    if (FMaintenanceOpen) {
        // A maintenance open tolerates an index without its key column by leaving it out in
        // memory. DropIndexes reads the stored names again, so it can still clear such an entry.
        FIndexDefs.removeIf(
            [&](const TIndexDef& index) { return record.indexOf(QStringLiteral("_k_") + index.Name) < 0; });
    }
    for (const TIndexDef& index : std::as_const(FIndexDefs)) {
        if (record.indexOf(QStringLiteral("_k_") + index.Name) < 0) {
            Fail(AdsErrorCodes::IndexOrIntegrity,
                QStringLiteral("The index %1 of table %2 is missing").arg(index.Name, Location()));
        }
    }
}

qint32 TAdsTable::LockKey() const
{
    // First key of the advisory locks. The second is 0 for the open itself and the record number
    // for a record, so the two kinds share this key without meeting.
    return StableHash(Location());
}

// Takes the open lock without waiting: shared for normal use, exclusive when Exclusive is set.
// Shared holders coexist, while an exclusive one shuts out all others.
void TAdsTable::ClaimOpen()
{
    // The location fills the first placeholder; the second stays in the text for the reason added
    // below.
    const QString busy = QStringLiteral("The table %1 is in use: %2").arg(Location());
    if (UsesServer()) {
        QSqlQuery query = Query();
        // Kept so that ReleaseOpen gives back the kind of lock that was taken, whatever Exclusive
        // says by then.
        FClaimedExclusive = Exclusive;
        query.prepare(Exclusive ? QStringLiteral("SELECT pg_try_advisory_lock(?, 0)")
                                : QStringLiteral("SELECT pg_try_advisory_lock_shared(?, 0)"));
        query.addBindValue(LockKey());
        Exec(query, QStringLiteral("Cannot open table %1").arg(TableName));
        if (!query.next() || !query.value(0).toBool()) {
            Fail(AdsErrorCodes::TableInUse,
                busy.arg(Exclusive ? QStringLiteral("others have it open")
                                   : QStringLiteral("it is open exclusively")));
        }
        return;
    }
    // Every open holds a lock on the table's companion lock file: shared, or exclusive for
    // maintenance. The system drops it with the process, however that ends.
    const QString lockPath = Location() + QStringLiteral(".lck");
    // Both access modes are needed, since a read lock requires a readable descriptor and a write
    // lock a writable one. O_CLOEXEC keeps child programs from inheriting the lock, and O_NOFOLLOW
    // refuses a symbolic link in place of the lock file.
    FLockFile
        = ::open(QFile::encodeName(lockPath).constData(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0660);
    if (FLockFile < 0) {
        Fail(AdsErrorCodes::TableReadOnly,
            QStringLiteral("Cannot open the lock file %1 (%2)")
                .arg(lockPath, QString::fromLocal8Bit(std::strerror(errno))));
    }
    // Zeroed so that start and length cover the whole file, and because this kind of lock requires
    // a process id of 0.
    struct flock lock { };
    lock.l_type = Exclusive ? F_WRLCK : F_RDLCK;
    lock.l_whence = SEEK_SET;
    // The lock belongs to this open file, not to the process. Two table objects in one process
    // therefore conflict as two processes would, and closing one does not drop the lock of the
    // other.
    if (::fcntl(FLockFile, F_OFD_SETLK, &lock) != 0) {
        ::close(FLockFile);
        FLockFile = -1;
        Fail(AdsErrorCodes::TableInUse,
            busy.arg(Exclusive ? QStringLiteral("others have it open")
                               : QStringLiteral("it is open exclusively")));
    }
}

// Gives back what ClaimOpen took. The lock file itself stays on disk for the next open.
void TAdsTable::ReleaseOpen()
{
    if (UsesServer()) {
        // After a reconnection the old session's locks are already gone, and unlocking in the new
        // one would refer to a lock it does not hold.
        if (FConnection->IsConnected() && FConnection->Generation() == FServerGeneration) {
            QSqlQuery query = Query();
            query.prepare(FClaimedExclusive ? QStringLiteral("SELECT pg_advisory_unlock(?, 0)")
                                            : QStringLiteral("SELECT pg_advisory_unlock_shared(?, 0)"));
            query.addBindValue(LockKey());
            query.exec();
        }
        return;
    }
    if (FLockFile >= 0) {
        ::close(FLockFile);
        FLockFile = -1;
    }
}

// Unlocking needs both the connection and the active state, so it comes before the session is
// removed and the state changes. Unposted changes are dropped here, whereas moving to another
// record would post them.
void TAdsTable::Close()
{
    if (!Active()) {
        return;
    }
    if (FState == TDataSetState::Edit || FState == TDataSetState::Insert) {
        Cancel();
    }
    UnlockRecords();
    ReleaseOpen();
    FPrepared.clear();
    if (!FSqliteConnection.isEmpty()) {
        QSqlDatabase::database(FSqliteConnection, false).close();
        QSqlDatabase::removeDatabase(FSqliteConnection);
        FSqliteConnection.clear();
    }
    FState = TDataSetState::Inactive;
    SetNoRow();
    FLocks.clear();
}

// Ignores case and surrounding blanks and gives -1 for an unknown name. The position serves
// FValues and FEditValues alike.
int TAdsTable::FieldIndex(const QString& name) const
{
    const QString wanted = name.trimmed();
    for (int i = 0; i < FFields.size(); ++i) {
        if (FFields[i].Name.compare(wanted, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    return -1;
}

QVariant TAdsTable::FieldValue(const QString& name) const
{
    const int index = FieldIndex(name);
    if (index < 0) {
        throw EDatabaseError(
            QStringLiteral("%1: Field '%2' not found").arg(FName.isEmpty() ? TableName : FName, name));
    }
    // During an edit or insert the caller reads back its own unposted values; otherwise the stored
    // row.
    const bool editing = FState == TDataSetState::Edit || FState == TDataSetState::Insert;
    return (editing ? FEditValues : FValues).value(index);
}

void TAdsTable::SetFieldValue(const QString& name, const QVariant& value)
{
    const int index = FieldIndex(name);
    if (index < 0) {
        throw EDatabaseError(
            QStringLiteral("%1: Field '%2' not found").arg(FName.isEmpty() ? TableName : FName, name));
    }
    if (FState != TDataSetState::Edit && FState != TDataSetState::Insert) {
        throw EDatabaseError(QStringLiteral("%1: Dataset not in edit or insert mode")
                                 .arg(FName.isEmpty() ? TableName : FName));
    }
    // Brought to the field's own form at once, so the keys that Post computes come from the same
    // values it writes.
    FEditValues[index] = FFields[index].Normalized(value);
    FModified = true;
}

// Fixes the column order that ReadRow relies on: record number, deleted mark, the fields, then the
// current index's key if there is one. With three fields the key is at position 5.
QString TAdsTable::FieldColumns() const
{
    QStringList columns{kRecNo, kDeleted};
    for (const TFieldDef& field : FFields) {
        columns << QuoteIdentifier(field.Name);
    }
    if (!FIndexName.isEmpty()) {
        columns << KeyColumn(FIndexName);
    }
    return columns.join(QStringLiteral(", "));
}

QString TAdsTable::KeyColumn(const QString& indexName) const
{
    return QuoteIdentifier(QStringLiteral("_k_") + indexName);
}

// Builds the condition that a row must meet to be seen, and appends the filter's values to the
// list. Its placeholders come first in the statement, so these values must be bound before the
// caller's own.
QString TAdsTable::Visibility(QList<QVariant>& values) const
{
    // Deleted marks can be made visible for tables that are not ADT only.
    QString where = (!IsAdt() && gAdsSettings.ShowDeleted)
        ? QStringLiteral("1 = 1")
        : (UsesServer() ? QStringLiteral("NOT _deleted") : QStringLiteral("_deleted = 0"));
    if (FFiltered && !FFilterSql.isEmpty()) {
        where += QStringLiteral(" AND ") + FFilterSql;
        values += FFilterValues;
    }
    return where;
}

QString TAdsTable::OrderColumn() const
{
    return FIndexName.isEmpty() ? kRecNo : KeyColumn(FIndexName);
}

// Without a current index the name matches none, so record number order runs upwards.
bool TAdsTable::Descending() const
{
    for (const TIndexDef& index : FIndexDefs) {
        if (index.Name == FIndexName) {
            return index.Descending;
        }
    }
    return false;
}

// Reads by position, so it fits only a SELECT built from FieldColumns with the same index still
// current.
TAdsTable::TRow TAdsTable::ReadRow(const QSqlQuery& query) const
{
    TRow row;
    row.RecNo = query.value(0).toLongLong();
    row.Deleted = query.value(1).toBool();
    row.Values.reserve(FFields.size());
    for (int i = 0; i < FFields.size(); ++i) {
        row.Values.append(FFields[i].FromStored(query.value(2 + i)));
    }
    if (!FIndexName.isEmpty()) {
        row.OrderKey = query.value(2 + static_cast<int>(FFields.size())).toByteArray();
    }
    return row;
}

// Reads the first visible row that meets the extra condition, in index order or its reverse, and
// makes it current. When there is none it returns false and leaves the current row untouched,
// which lets Next stay on the last record.
bool TAdsTable::Fetch(const QString& where, const QList<QVariant>& values, bool reverse)
{
    QList<QVariant> bound;
    QString sql
        = QStringLiteral("SELECT %1 FROM %2 WHERE %3").arg(FieldColumns(), DataTable(), Visibility(bound));
    if (!where.isEmpty()) {
        sql += QStringLiteral(" AND ") + where;
    }
    // Two reversals cancel: going backwards through a descending index reads upwards.
    const bool down = reverse != Descending();
    const QString direction = down ? QStringLiteral(" DESC") : QStringLiteral(" ASC");
    sql += QStringLiteral(" ORDER BY ") + OrderColumn() + direction;
    if (!FIndexName.isEmpty()) {
        // Records with equal keys are ordered by number in the same direction, matching the pair
        // comparison in FetchNeighbour. Without this, duplicates could be skipped or repeated.
        sql += QStringLiteral(", ") + kRecNo + direction;
    }
    sql += QStringLiteral(" LIMIT 1");
    // Visibility has already put the filter's values in front, as its text stands before the extra
    // condition.
    bound += values;
    QSqlQuery& query = Prepared(sql);
    for (int i = 0; i < bound.size(); ++i) {
        query.bindValue(i, bound[i]);
    }
    Exec(query, QStringLiteral("Cannot read table %1").arg(TableName));
    const bool found = query.next();
    if (found) {
        SetRow(ReadRow(query));
    }
    // Ends the read so that the cached statement does not hold a lock on the table until its next
    // use.
    query.finish();
    return found;
}

void TAdsTable::SetRow(const TRow& row)
{
    FRecNo = row.RecNo;
    FDeletedMark = row.Deleted;
    FValues = row.Values;
    FOrderKey = row.OrderKey;
    // Both end flags are cleared here, so First and Last set theirs after the fetch.
    FEof = false;
    FBof = false;
}

// State without a current record: number 0, null values and both end flags on. Edit, Delete and
// LockRecord test for the number 0.
void TAdsTable::SetNoRow()
{
    FRecNo = 0;
    FDeletedMark = false;
    FValues = QList<QVariant>(FFields.size());
    FOrderKey.clear();
    FEof = true;
    FBof = true;
}

// Called before an operation that leaves the current row: changed values are posted, an untouched
// edit is dropped. Post may raise, in which case the caller's operation does not take place.
void TAdsTable::FinishPendingEdit()
{
    if (FState == TDataSetState::Edit || FState == TDataSetState::Insert) {
        if (FModified) {
            Post();
        } else {
            Cancel();
        }
    }
}

void TAdsTable::First()
{
    CheckActiveState("First");
    FinishPendingEdit();
    if (!Fetch(QString(), {}, false)) {
        SetNoRow();
    }
    FBof = true;
}

void TAdsTable::Last()
{
    CheckActiveState("Last");
    FinishPendingEdit();
    if (!Fetch(QString(), {}, true)) {
        SetNoRow();
    }
    FEof = true;
}

// Finds the record next to a position given by key and number. The strict comparison of the pair
// steps through duplicates: after key K of record 7 comes key K of record 9. The record at the
// position need not exist any more, which LoadRecord makes use of.
bool TAdsTable::FetchNeighbour(bool forward, qint64 recordNumber, const QByteArray& key)
{
    // In a descending index the next record has the smaller key, so the sign turns with the
    // direction.
    const QString op = forward != Descending() ? QStringLiteral(">") : QStringLiteral("<");
    if (FIndexName.isEmpty()) {
        return Fetch(kRecNo + op + QStringLiteral(" ?"), {recordNumber}, !forward);
    }
    return Fetch(
        QStringLiteral("(%1, %2) %3 (?, ?)").arg(OrderColumn(), kRecNo, op), {key, recordNumber}, !forward);
}

void TAdsTable::Next()
{
    CheckActiveState("Next");
    FinishPendingEdit();
    // At the end the last record stays current and only the flag is raised.
    if (FRecNo == 0 || !FetchNeighbour(true, FRecNo, FOrderKey)) {
        FEof = true;
    }
}

void TAdsTable::Prior()
{
    CheckActiveState("Prior");
    FinishPendingEdit();
    // Without a current record, for instance after a failed hard seek, going back leads to the
    // last one. Last has set FEof, which is then kept only if the table shows no record at all.
    if (FRecNo == 0) {
        Last();
        FEof = FRecNo == 0;
        return;
    }
    if (!FetchNeighbour(false, FRecNo, FOrderKey)) {
        FBof = true;
    }
}

// Counts what navigation can reach, so the filter and the deleted mark apply.
int TAdsTable::RecordCount()
{
    CheckActiveState("RecordCount");
    QList<QVariant> bound;
    QSqlQuery& query
        = Prepared(QStringLiteral("SELECT count(*) FROM %1 WHERE %2").arg(DataTable(), Visibility(bound)));
    for (int i = 0; i < bound.size(); ++i) {
        query.bindValue(i, bound[i]);
    }
    Exec(query, QStringLiteral("Cannot count the records of table %1").arg(TableName));
    const int count = query.next() ? query.value(0).toInt() : 0;
    query.finish();
    return count;
}

// Raises for a record that exists but is hidden by the filter or its deleted mark, just as for one
// that does not exist.
void TAdsTable::GotoRecord(qint64 recordNumber)
{
    CheckActiveState("GotoRecord");
    FinishPendingEdit();
    if (!Fetch(kRecNo + QStringLiteral(" = ?"), {recordNumber}, false)) {
        Fail(AdsErrorCodes::NotPositioned,
            QStringLiteral("Record %1 is not in table %2").arg(recordNumber).arg(TableName));
    }
}

// Reads a record again by number. Refresh, Delete and SetIndexName use it to stay as near as
// possible to where they were: at the record, else the following one, else the preceding one, else
// nowhere. A number of 0 changes nothing.
void TAdsTable::LoadRecord(qint64 recordNumber)
{
    if (recordNumber == 0 || Fetch(kRecNo + QStringLiteral(" = ?"), {recordNumber}, false)) {
        return;
    }
    // The record is gone or no longer visible: the next one in order takes its place.
    const qint64 previous = FRecNo;
    const QByteArray previousKey = FOrderKey;
    if (!FetchNeighbour(true, previous, previousKey) && !FetchNeighbour(false, previous, previousKey)) {
        SetNoRow();
    }
}

void TAdsTable::Refresh()
{
    CheckActiveState("Refresh");
    FinishPendingEdit();
    LoadRecord(FRecNo);
}

void TAdsTable::Append()
{
    CheckActiveState("Append");
    FinishPendingEdit();
    // Fields start as null. FRecNo and FValues keep the row that was current, so Cancel can return
    // to it without reading.
    FEditValues = QList<QVariant>(FFields.size());
    FEditRecNo = 0;
    FModified = false;
    FState = TDataSetState::Insert;
}

void TAdsTable::Edit()
{
    CheckActiveState("Edit");
    if (FState == TDataSetState::Edit || FState == TDataSetState::Insert) {
        return;
    }
    if (FRecNo == 0) {
        Fail(AdsErrorCodes::NotPositioned,
            QStringLiteral("Table %1 has no current record to edit").arg(TableName));
    }
    // The lock is taken before the edit begins and held until Post or Cancel. A refusal leaves the
    // table in browse state.
    if (LockRecord() != 0) {
        Fail(AdsErrorCodes::RecordLocked,
            QStringLiteral("Record %1 of table %2 is locked by another user").arg(FRecNo).arg(TableName));
    }
    FEditValues = FValues;
    FEditRecNo = FRecNo;
    FModified = false;
    FState = TDataSetState::Edit;
}

// One key per index in the order of FIndexDefs; Post matches them by position.
QList<QByteArray> TAdsTable::KeysOf(const QList<QVariant>& values) const
{
    QList<QByteArray> keys;
    for (const TIndexDef& index : FIndexDefs) {
        keys.append(Expression(index.Name).Key(values));
    }
    return keys;
}

const TIndexExpression& TAdsTable::Expression(const QString& indexName) const
{
    const auto found = FExpressions.find(indexName);
    if (found == FExpressions.end()) {
        Fail(AdsErrorCodes::IndexOrIntegrity,
            QStringLiteral("Table %1 has no index %2").arg(TableName, indexName));
    }
    return found->second;
}

// Writes the edited values together with the keys of all indexes in the same statement. The state
// changes only at the end, so after a failure the edit is still open with its values and can be
// corrected or cancelled.
void TAdsTable::Post()
{
    CheckActiveState("Post");
    if (FState != TDataSetState::Edit && FState != TDataSetState::Insert) {
        return;
    }
    const bool postgres = UsesServer();
    bool keysNeedRecNo = false;
    QList<QVariant> values = FEditValues;
    QStringList columns;
    QList<QVariant> bound;
    for (int i = 0; i < FFields.size(); ++i) {
        if (FFields[i].Type == TFieldType::AutoInc) {
            if (FState == TDataSetState::Insert) {
                for (const TIndexDef& index : std::as_const(FIndexDefs)) {
                    // The trigger fills an AutoInc field from the record number, which is unknown
                    // before the insert. If an index key uses such a field, the key cannot be
                    // right at first and is written in a second step.
                    keysNeedRecNo = keysNeedRecNo || Expression(index.Name).KeyFields().contains(i);
                }
                continue;
            }
        }
        columns << QuoteIdentifier(FFields[i].Name);
        bound << values[i];
    }
    QList<QByteArray> keys = KeysOf(values);
    for (int i = 0; i < FIndexDefs.size(); ++i) {
        columns << KeyColumn(FIndexDefs[i].Name);
        // Appended after the fields, in step with the columns just added.
        bound << keys[i];
    }
    const QString what = QStringLiteral("Cannot write to table %1").arg(TableName);
    if (FState == TDataSetState::Insert) {
        QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                          .arg(DataTable(), columns.join(QStringLiteral(", ")),
                              QStringList(columns.size(), QStringLiteral("?")).join(QStringLiteral(", ")));
        if (postgres) {
            sql += QStringLiteral(" RETURNING _recno");
        }
        if (keysNeedRecNo) {
            // Insert and key correction must succeed or fail together, otherwise a record could
            // remain that its index cannot find. A single insert needs no transaction of its own.
            ExecSql(QStringLiteral("BEGIN"), what);
        }
        qint64 recordNumber = 0;
        try {
            QSqlQuery& query = Prepared(sql);
            for (int i = 0; i < bound.size(); ++i) {
                query.bindValue(i, bound[i]);
            }
            Exec(query, what);
            // The server returns the number as a row of the insert; SQLite reports it as the last
            // row id.
            recordNumber = postgres ? (query.next() ? query.value(0).toLongLong() : 0)
                                    : query.lastInsertId().toLongLong();
            query.finish();
            for (int i = 0; i < FFields.size(); ++i) {
                if (FFields[i].Type == TFieldType::AutoInc) {
                    // Repeats in memory what the trigger wrote to the table, so the row need not
                    // be read back.
                    values[i] = recordNumber;
                }
            }
            if (keysNeedRecNo) {
                // Computed again now that the AutoInc values are known, replacing the provisional
                // keys inserted above.
                keys = KeysOf(values);
                QStringList sets;
                QList<QVariant> keyValues;
                for (int i = 0; i < FIndexDefs.size(); ++i) {
                    sets << KeyColumn(FIndexDefs[i].Name) + QStringLiteral(" = ?");
                    keyValues << keys[i];
                }
                keyValues << recordNumber;
                ExecSql(QStringLiteral("UPDATE %1 SET %2 WHERE _recno = ?")
                            .arg(DataTable(), sets.join(QStringLiteral(", "))),
                    what, keyValues);
                ExecSql(QStringLiteral("COMMIT"), what);
            }
        } catch (...) {
            if (keysNeedRecNo) {
                QSqlQuery rollback = Query();
                rollback.exec(QStringLiteral("ROLLBACK"));
            }
            throw;
        }
        FRecNo = recordNumber;
        FDeletedMark = false;
    } else {
        QStringList sets;
        for (const QString& column : std::as_const(columns)) {
            sets << column + QStringLiteral(" = ?");
        }
        // Last in the list, since its placeholder follows all the assignments.
        bound << FEditRecNo;
        QSqlQuery& query = Prepared(QStringLiteral("UPDATE %1 SET %2 WHERE _recno = ?")
                                        .arg(DataTable(), sets.join(QStringLiteral(", "))));
        for (int i = 0; i < bound.size(); ++i) {
            query.bindValue(i, bound[i]);
        }
        Exec(query, what);
        query.finish();
        FRecNo = FEditRecNo;
    }
    FValues = values;
    const auto current = std::find_if(FIndexDefs.cbegin(), FIndexDefs.cend(),
        [&](const TIndexDef& index) { return index.Name == FIndexName; });
    // The order key must follow the new values, or Next would go on from the old place in the
    // index. The posted row stays current even if the filter would now hide it.
    FOrderKey
        = current == FIndexDefs.cend() ? QByteArray() : keys[std::distance(FIndexDefs.cbegin(), current)];
    FEof = false;
    FBof = false;
    FState = TDataSetState::Browse;
    FModified = false;
    // Releases all record locks of this table, including one taken by calling LockRecord directly.
    UnlockRecords();
}

// The stored row in FValues was not touched by the edit, so it is current again without a read.
void TAdsTable::Cancel()
{
    if (FState != TDataSetState::Edit && FState != TDataSetState::Insert) {
        return;
    }
    FState = TDataSetState::Browse;
    FModified = false;
    FEditValues.clear();
    UnlockRecords();
}

// In insert state this just abandons the new record. Otherwise it drops a pending edit, locks the
// record, removes or marks it and moves on through LoadRecord.
void TAdsTable::Delete()
{
    CheckActiveState("Delete");
    if (FState == TDataSetState::Insert) {
        Cancel();
        return;
    }
    Cancel();
    if (FRecNo == 0) {
        Fail(AdsErrorCodes::NotPositioned,
            QStringLiteral("Table %1 has no current record to delete").arg(TableName));
    }
    if (LockRecord() != 0) {
        Fail(AdsErrorCodes::RecordLocked,
            QStringLiteral("Record %1 of table %2 is locked by another user").arg(FRecNo).arg(TableName));
    }
    const QString what = QStringLiteral("Cannot delete from table %1").arg(TableName);
    // ADT rows leave the table; others keep their data and get the mark, so they can still be
    // shown while ShowDeleted is on.
    if (IsAdt()) {
        ExecSql(QStringLiteral("DELETE FROM %1 WHERE _recno = ?").arg(DataTable()), what, {FRecNo});
    } else {
        ExecSql(QStringLiteral("UPDATE %1 SET _deleted = %2 WHERE _recno = ?")
                    .arg(DataTable(), UsesServer() ? QStringLiteral("true") : QStringLiteral("1")),
            what, {FRecNo});
    }
    UnlockRecords();
    // With ShowDeleted on, a marked record is still visible and stays current; otherwise the
    // neighbour takes its place.
    LoadRecord(FRecNo);
}

void TAdsTable::SetFilter(const QString& filter)
{
    if (filter == FFilter) {
        return;
    }
    if (Active() && FFiltered && !filter.trimmed().isEmpty()) {
        // Parsed before any member changes, so a filter that cannot be parsed raises and the old
        // one stays in force.
        const TFilterExpression parsed(filter, FFields);
        FFilterSql = parsed.Sql();
        FFilterValues = parsed.Values();
    }
    FFilter = filter;
    if (Active() && FFiltered) {
        if (filter.trimmed().isEmpty()) {
            FFilterSql.clear();
            FFilterValues.clear();
        }
        // The old position may be hidden under the new filter, so reading starts again at the
        // first match.
        First();
    }
}

void TAdsTable::SetFiltered(bool filtered)
{
    if (filtered == FFiltered) {
        return;
    }
    // As in SetFilter, parsing comes first and a failure leaves filtering off.
    if (filtered && Active() && !FFilter.trimmed().isEmpty()) {
        const TFilterExpression parsed(FFilter, FFields);
        FFilterSql = parsed.Sql();
        FFilterValues = parsed.Values();
    } else if (!filtered) {
        FFilterSql.clear();
        FFilterValues.clear();
    }
    FFiltered = filtered;
    if (Active()) {
        First();
    }
}

// Changes the order while staying on the current record. An empty name selects record number
// order, and an unknown one raises before anything changes.
void TAdsTable::SetIndexName(const QString& name)
{
    const QString wanted = name.trimmed();
    QString found;
    if (!wanted.isEmpty()) {
        for (const TIndexDef& index : std::as_const(FIndexDefs)) {
            if (index.Name.compare(wanted, Qt::CaseInsensitive) == 0) {
                found = index.Name;
            }
        }
        if (found.isEmpty()) {
            Fail(AdsErrorCodes::IndexOrIntegrity,
                QStringLiteral("Table %1 has no index %2").arg(TableName, name));
        }
    }
    if (found == FIndexName) {
        return;
    }
    if (Active()) {
        // Posted while the old index is still current, because Post sets the order key from
        // FIndexName.
        FinishPendingEdit();
    }
    FIndexName = found;
    if (Active()) {
        // Reading the record again fetches its key in the new index, which Next and Prior compare
        // against.
        LoadRecord(FRecNo);
    }
}

// Looks for a key or the beginning of one in the current index and returns whether it matched. A
// soft seek without a match stays on the record it landed on; a hard one leaves no current record.
bool TAdsTable::Seek(const QByteArray& key, TSeekMode mode)
{
    CheckActiveState("Seek");
    FinishPendingEdit();
    if (FIndexName.isEmpty()) {
        Fail(AdsErrorCodes::Unsupported,
            QStringLiteral("A seek in table %1 needs a current index").arg(TableName));
    }
    // Passed as the reverse flag, this cancels the index's own direction, so the search runs
    // upwards: among keys 10, 20 and 30, a seek for 15 lands on 20 for ascending and descending
    // indexes alike.
    const bool down = Descending();
    // The first key not below the one sought, in index order.
    const bool landed = Fetch(OrderColumn() + QStringLiteral(" >= ?"), {key}, down);
    // A prefix is enough, so giving the first parts of a composite key finds a record that begins
    // with them.
    const bool matches = landed && FOrderKey.startsWith(key);
    if (!landed || (mode == TSeekMode::Hard && !matches)) {
        SetNoRow();
        // A failed seek counts as the end of the table and not as its beginning.
        FBof = false;
    }
    return matches;
}

// Puts the values into an otherwise empty record at the fields the index uses and runs the index's
// own expression over it, so sought and stored keys are built alike. It needs a current index;
// surplus values are ignored.
QByteArray TAdsTable::KeyFromValues(const QList<QVariant>& values) const
{
    const TIndexExpression& expression = Expression(FIndexName);
    QList<QVariant> record(FFields.size());
    const QList<int>& keyFields = expression.KeyFields();
    for (int i = 0; i < values.size() && i < keyFields.size(); ++i) {
        record[keyFields[i]] = FFields[keyFields[i]].Normalized(values[i]);
    }
    // Limits the key to the parts that were given: two values for an index of three segments
    // produce a two-segment prefix for Seek to match.
    return expression.Key(
        record, static_cast<int>(std::min<qsizetype>(values.size(), expression.SegmentCount())));
}

bool TAdsTable::FindKey(const QList<QVariant>& values)
{
    CheckActiveState("FindKey");
    return Seek(KeyFromValues(values), TSeekMode::Hard);
}

void TAdsTable::FindNearest(const QList<QVariant>& values)
{
    CheckActiveState("FindNearest");
    Seek(KeyFromValues(values), TSeekMode::Soft);
}

// Works on the stored row, not on values of an edit in progress, and does not require the index to
// be current.
QByteArray TAdsTable::ExtractKey(const QString& indexName) const
{
    CheckActiveState("ExtractKey");
    for (const TIndexDef& index : FIndexDefs) {
        if (index.Name.compare(indexName.trimmed(), Qt::CaseInsensitive) == 0) {
            return Expression(index.Name).Key(FValues);
        }
    }
    Fail(AdsErrorCodes::IndexOrIntegrity,
        QStringLiteral("Table %1 has no index %2").arg(TableName, indexName));
}

// Evaluates an expression on the stored row without any index; it is parsed anew on each call.
QString TAdsTable::EvaluateKey(const QString& expression) const
{
    CheckActiveState("EvaluateKey");
    return TIndexExpression(expression, FFields, IsAdt()).KeyText(FValues);
}

// Adds a key column, fills it for the existing records, creates the SQL index and registers the
// definition, in one transaction. Stopping through progress or any failure rolls all of it back.
// The current index does not change.
void TAdsTable::AddIndex(const TIndexDef& definition, const std::function<bool(int percent)>& progress)
{
    CheckActiveState("AddIndex");
    FinishPendingEdit();
    TIndexDef index = definition;
    // Index names are stored in upper case, so the duplicate test below can compare exactly.
    index.Name = index.Name.trimmed().toUpper();
    CheckIdentifier(index.Name, QStringLiteral("index"));
    if (index.Name.size() > 40) {
        Fail(AdsErrorCodes::InvalidName,
            QStringLiteral("The index name %1 is longer than 40 characters").arg(index.Name));
    }
    if (!index.Condition.trimmed().isEmpty()) {
        Fail(AdsErrorCodes::Unsupported,
            QStringLiteral(
                "The index %1 of table %2 has a condition (%3); this client builds indexes over every record")
                .arg(index.Name, TableName, index.Condition));
    }
    for (const TIndexDef& other : std::as_const(FIndexDefs)) {
        if (other.Name == index.Name) {
            Fail(AdsErrorCodes::Unsupported,
                QStringLiteral("Table %1 already has an index %2").arg(TableName, index.Name));
        }
    }
    // Built before the transaction, so an expression that does not fit the fields raises with
    // nothing to undo.
    TIndexExpression expression(index.Expression, FFields, IsAdt());
    const bool postgres = UsesServer();
    const QString what = QStringLiteral("Cannot build index %1 of table %2").arg(index.Name, TableName);
    const QString column = KeyColumn(index.Name);
    const QString sqlIndex = SqlIndexName(index.Name);
    ExecSql(QStringLiteral("BEGIN"), what);
    try {
        ExecSql(QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 %3")
                    .arg(DataTable(), column, postgres ? QStringLiteral("bytea") : QStringLiteral("BLOB")),
            what);
        QSqlQuery rows = Query();
        // No condition, so records with a deleted mark get keys too and sort correctly when they
        // are shown.
        rows.prepare(QStringLiteral("SELECT %1 FROM %2").arg(FieldColumns(), DataTable()));
        Exec(rows, what);
        // The keys are collected in memory first, so the read is finished before the same table is
        // updated.
        QList<QPair<qint64, QByteArray>> keys;
        while (rows.next()) {
            const TRow row = ReadRow(rows);
            keys.append({row.RecNo, expression.Key(row.Values)});
        }
        rows.finish();
        // On the server keys go in batches, a round trip per thousand records; SQLite runs in
        // this process, where one prepared update per record is the faster way.
        const qsizetype batch = postgres ? 1000 : 1;
        const auto batchSql = [&](qsizetype count) {
            return QStringLiteral(
                "UPDATE %1 SET %2 = v.column2 FROM (VALUES %3) AS v WHERE %1._recno = v.column1")
                .arg(DataTable(), column,
                    QStringList(count, QStringLiteral("(CAST(? AS bigint), CAST(? AS bytea))"))
                        .join(QStringLiteral(", ")));
        };
        QSqlQuery update = Query();
        update.prepare(postgres
                ? batchSql(batch)
                : QStringLiteral("UPDATE %1 SET %2 = ? WHERE _recno = ?").arg(DataTable(), column));
        for (qsizetype from = 0; from < keys.size(); from += batch) {
            const qsizetype count = std::min(batch, keys.size() - from);
            // With 2300 keys the batches are 1000, 1000 and 300, and the last needs a statement
            // with fewer rows. In SQLite the batch is 1 and this does not occur.
            if (count < batch) {
                update.prepare(batchSql(count));
            }
            int position = 0;
            for (qsizetype k = from; k < from + count; ++k) {
                if (postgres) {
                    update.bindValue(position++, keys[k].first);
                    update.bindValue(position++, keys[k].second);
                } else {
                    update.bindValue(0, keys[k].second);
                    update.bindValue(1, keys[k].first);
                }
            }
            Exec(update, what);
            const int percent = static_cast<int>(100 * (from + count) / keys.size());
            // Reports only when the whole percentage changes, so a large SQLite table does not
            // call back for each record. An empty table does not enter the loop, so the division
            // is sound.
            if (progress && percent != static_cast<int>(100 * from / keys.size()) && progress(percent)) {
                Fail(AdsErrorCodes::EngineError,
                    QStringLiteral("Building index %1 of table %2 was stopped").arg(index.Name, TableName));
            }
        }
        update.finish();
        // The record number as second column matches the ORDER BY and the pair comparison of
        // navigation, so one step can be answered from this index.
        ExecSql(QStringLiteral("CREATE %1INDEX %2 ON %3 (%4, _recno)")
                    .arg(index.Unique ? QStringLiteral("UNIQUE ") : QString(), sqlIndex,
                        postgres ? DataTable() : kDataTable, column),
            what);
        ExecSql(QStringLiteral("INSERT INTO %1 (tablename, name, expression, condition, isunique, "
                               "descending, pos) VALUES (?, ?, ?, ?, ?, ?, ?)")
                    .arg(MetaTable(QStringLiteral("vmr_indexes"))),
            what,
            {BaseName().toLower(), index.Name, index.Expression, index.Condition, index.Unique,
                index.Descending, FIndexDefs.size()});
        // Everything before this, the new column included, becomes visible to others at once.
        ExecSql(QStringLiteral("COMMIT"), what);
    } catch (...) {
        QSqlQuery rollback = Query();
        rollback.exec(QStringLiteral("ROLLBACK"));
        throw;
    }
    // Cached statements were prepared against the table without the new column.
    FPrepared.clear();
    FExpressions.emplace(index.Name, std::move(expression));
    FIndexDefs.append(index);
}

// On the server index names share one namespace per schema, so the table name goes in front:
// orders_i_byname. CREATE INDEX takes the name without a schema, while DropIndexes has to add it.
QString TAdsTable::SqlIndexName(const QString& indexName) const
{
    return QuoteIdentifier((UsesServer() ? BaseName().toLower() + QLatin1Char('_') : QString())
        + QStringLiteral("i_") + indexName.toLower());
}

// Removes all indexes and returns to record number order. Names come from two sources, the stored
// definitions and the key columns actually present, so an index of which just one half remains is
// cleared as well.
void TAdsTable::DropIndexes()
{
    CheckActiveState("DropIndexes");
    FinishPendingEdit();
    const QString what = QStringLiteral("Cannot drop the indexes of table %1").arg(TableName);
    QStringList names;
    {
        QSqlQuery query = Query();
        query.prepare(QStringLiteral("SELECT name FROM %1 WHERE tablename = ?")
                          .arg(MetaTable(QStringLiteral("vmr_indexes"))));
        query.addBindValue(BaseName().toLower());
        Exec(query, what);
        while (query.next()) {
            names << query.value(0).toString();
        }
    }
    QSqlQuery columns = Query();
    columns.prepare(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(DataTable()));
    Exec(columns, what);
    const QSqlRecord record = columns.record();
    columns.finish();
    for (int i = 0; i < record.count(); ++i) {
        if (record.fieldName(i).startsWith(QLatin1String("_k_"))
            && !names.contains(record.fieldName(i).mid(3))) {
            // The first three characters are the "_k_" prefix that KeyColumn puts before the index
            // name.
            names << record.fieldName(i).mid(3);
        }
    }
    const bool postgres = UsesServer();
    FPrepared.clear();
    ExecSql(QStringLiteral("BEGIN"), what);
    try {
        for (const QString& name : std::as_const(names)) {
            // The names come from stored data and go into SQL text, so they are checked like names
            // given by a caller.
            CheckIdentifier(name, QStringLiteral("index"));
            // The SQL index goes before its column, because SQLite refuses to drop a column that
            // an index still uses.
            ExecSql(QStringLiteral("DROP INDEX IF EXISTS %1")
                        .arg(postgres ? QuoteIdentifier(SchemaName()) + QLatin1Char('.') + SqlIndexName(name)
                                      : SqlIndexName(name)),
                what);
            if (record.indexOf(QStringLiteral("_k_") + name) >= 0) {
                ExecSql(
                    QStringLiteral("ALTER TABLE %1 DROP COLUMN %2").arg(DataTable(), KeyColumn(name)), what);
            }
        }
        ExecSql(QStringLiteral("DELETE FROM %1 WHERE tablename = ?")
                    .arg(MetaTable(QStringLiteral("vmr_indexes"))),
            what, {BaseName().toLower()});
        ExecSql(QStringLiteral("COMMIT"), what);
    } catch (...) {
        QSqlQuery rollback = Query();
        rollback.exec(QStringLiteral("ROLLBACK"));
        throw;
    }
    // After the commit the key order is gone from memory too; the current record stays, with its
    // number as its position.
    FIndexDefs.clear();
    FExpressions.clear();
    FIndexName.clear();
    FOrderKey.clear();
}

// Locks the current record without waiting. It returns 0 when this table holds the lock and
// RecordLocked when someone else does, so callers must test the result; other failures raise.
int TAdsTable::LockRecord()
{
    CheckActiveState("LockRecord");
    if (FRecNo == 0) {
        Fail(AdsErrorCodes::NotPositioned,
            QStringLiteral("Table %1 has no current record to lock").arg(TableName));
    }
    // Advisory locks are counted per session, so taking one twice would need two unlocks, while
    // UnlockRecords does one per record.
    if (FLocks.contains(FRecNo)) {
        return 0;
    }
    const QString what = QStringLiteral("Cannot lock a record of table %1").arg(TableName);
    if (UsesServer()) {
        QSqlQuery& query = Prepared(QStringLiteral("SELECT pg_try_advisory_lock(?, ?)"));
        query.bindValue(0, LockKey());
        query.bindValue(1, static_cast<qint32>(FRecNo));
        Exec(query, what);
        const bool locked = query.next() && query.value(0).toBool();
        query.finish();
        if (!locked) {
            return AdsErrorCodes::RecordLocked;
        }
    } else {
        // The second round exists for a lock left by a process that has ended: the first removes
        // it, the second tries the insert again.
        for (int attempt = 0; attempt < 2; ++attempt) {
            QSqlQuery& insert = Prepared(QStringLiteral(
                "INSERT OR IGNORE INTO vmr_locks (recno, host, pid, owner) VALUES (?, ?, ?, ?)"));
            insert.bindValue(0, FRecNo);
            insert.bindValue(1, HostName());
            insert.bindValue(2, QCoreApplication::applicationPid());
            insert.bindValue(3, FOwner);
            Exec(insert, what);
            // OR IGNORE turns an existing row for this record into zero affected rows instead of
            // an error.
            const bool inserted = insert.numRowsAffected() == 1;
            insert.finish();
            if (inserted) {
                break;
            }
            QSqlQuery& holder
                = Prepared(QStringLiteral("SELECT host, pid, owner FROM vmr_locks WHERE recno = ?"));
            holder.bindValue(0, FRecNo);
            Exec(holder, what);
            // The holder released the record between the insert and this query, so the insert is
            // worth another try.
            if (!holder.next()) {
                holder.finish();
                continue;
            }
            const QString host = holder.value(0).toString();
            const qint64 pid = holder.value(1).toLongLong();
            const QString owner = holder.value(2).toString();
            holder.finish();
            if (owner == FOwner) {
                break;
            }
            // Held by a process of this machine that has ended: its lock ended with it.
            if (attempt > 0 || host != HostName() || ProcessAlive(pid)) {
                return AdsErrorCodes::RecordLocked;
            }
            // The owner is part of the condition, so if another process has replaced the dead lock
            // with its own in the meantime, that one is left alone.
            ExecSql(
                QStringLiteral("DELETE FROM vmr_locks WHERE recno = ? AND owner = ?"), what, {FRecNo, owner});
        }
    }
    FLocks.insert(FRecNo);
    return 0;
}

// Releases all records this table has locked. Errors are ignored, because Close also comes through
// here and must get to its end. The table must still be active.
void TAdsTable::UnlockRecords()
{
    if (FLocks.isEmpty() || !Active()) {
        return;
    }
    if (UsesServer()) {
        // Locks taken in an earlier session ended with it, so after a reconnection there is
        // nothing to release on the server.
        if (FConnection->IsConnected() && FConnection->Generation() == FServerGeneration) {
            for (const qint64 recordNumber : std::as_const(FLocks)) {
                QSqlQuery query = Query();
                query.prepare(QStringLiteral("SELECT pg_advisory_unlock(?, ?)"));
                query.addBindValue(LockKey());
                query.addBindValue(static_cast<qint32>(recordNumber));
                query.exec();
            }
        }
    } else {
        QSqlQuery query = Query();
        // One statement by owner name covers all the records, and leaves the rows of other cursors
        // in this process alone.
        query.prepare(QStringLiteral("DELETE FROM vmr_locks WHERE owner = ?"));
        query.addBindValue(FOwner);
        query.exec();
    }
    FLocks.clear();
}

} // namespace vmr::data
