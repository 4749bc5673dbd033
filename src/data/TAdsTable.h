#pragma once

#include "data/TFieldDef.h"
#include "data/TIndexExpression.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariant>
#include <functional>
#include <map>
#include <memory>

namespace vmr::data {

class TAdsConnection;

enum class TAdsTableType { Default, Cdx, Ntx, Adt, Vfp };
enum class TDataSetState { Inactive, Browse, Edit, Insert };
enum class TSeekMode { Hard, Soft };

struct TIndexDef {
    QString Name;
    QString Expression;
    QString Condition;
    bool Unique = false;
    bool Descending = false;
};

// The database client's table cursor over Qt SQL. Without a server connection the table is
// the SQLite file DatabaseName + TableName (+ ".adt" for ADT tables, ".dbf" for the others)
// holding data, indexes and memo fields; with one it is a relation of the PostgreSQL schema
// that DatabaseName names. The record number is the row's stable number in natural order.
//
// Indexes keep their key texts in a column of their own, written with every post, so that
// seeks and ordered moves are plain key comparisons on both engines. Non-ADT tables keep a
// deleted record with a hidden mark; it is visible while gAdsSettings.ShowDeleted is on.
//
// Record locks last until the record's edit is posted or cancelled, or the table closes:
// on PostgreSQL a session advisory lock keyed by table and record number; on SQLite a lock
// row naming host, process and cursor, taken over once its process has ended.
// Every failure raises EADSDatabaseError with a code of AdsErrorCodes.h.
class TAdsTable {
public:
    explicit TAdsTable(QString componentName = QString());
    virtual ~TAdsTable();
    TAdsTable(const TAdsTable&) = delete;
    TAdsTable& operator=(const TAdsTable&) = delete;

    QString Name() const { return FName; }
    virtual QString ClassName() const { return QStringLiteral("TAdsTable"); }

    // Set while closed.
    QString TableName;
    QString DatabaseName; // the table's folder (with or without a trailing "/"), or a schema
    TAdsTableType TableType = TAdsTableType::Default;
    bool Exclusive = false;
    void SetConnectionObject(TAdsConnection* connection);
    TAdsConnection* Connection() const { return FConnection; }
    bool IsAdt() const { return TableType == TAdsTableType::Adt; }
    bool UsesServer() const;

    // The SQLite file of the table, or "schema.table" on the server.
    QString Location() const;
    bool Exists() const;
    // Creates the table from a definition "NAME,Type,length,decimals;..."; refuses an
    // existing one, which keeps its records.
    void CreateTable(const QString& fieldDefinitions);
    // Adds an index to the open table and builds its keys; progress (0..100) may stop it by
    // returning true, which leaves the table without the index.
    void AddIndex(const TIndexDef& index, const std::function<bool(int percent)>& progress = {});
    // Drops every index of the open table, also those whose keys are gone.
    void DropIndexes();
    // Rebuilds the table opened exclusively with other fields, keeping every record (and its
    // number) in the fields of the same name; the indexes are dropped. On SQLite a copy of the
    // file is first kept at SavedLocation(). Progress may stop it, which changes nothing.
    void Rebuild(const QString& fieldDefinitions, const std::function<bool(int percent)>& progress = {});
    QString SavedLocation() const;
    bool SavedCopyExists() const;
    void RemoveSavedCopy();
    // While on, Open accepts a table whose index keys are missing (to rebuild them).
    void SetMaintenanceOpen(bool on) { FMaintenanceOpen = on; }

    virtual void Open();
    virtual void Close();
    bool Active() const { return FState != TDataSetState::Inactive; }
    TDataSetState State() const { return FState; }

    const QList<TFieldDef>& Fields() const { return FFields; }
    int FieldCount() const { return static_cast<int>(FFields.size()); }
    // -1 when the table has no such field (case is ignored).
    int FieldIndex(const QString& name) const;
    // Raises EDatabaseError "Field 'NAME' not found" for an unknown field.
    QVariant FieldValue(const QString& name) const;
    void SetFieldValue(const QString& name, const QVariant& value);

    // Moves; reading past an end sets Eof/Bof and keeps the record.
    void First();
    void Last();
    void Next();
    void Prior();
    bool Eof() const { return FEof; }
    bool Bof() const { return FBof; }
    bool IsEmpty() const { return FRecNo == 0; }
    qint64 RecNo() const { return FRecNo; }
    int RecordCount();
    // Raises NotPositioned when there is no visible record with that number.
    void GotoRecord(qint64 recordNumber);
    bool IsRecordDeleted() const { return FDeletedMark; }
    void Refresh();

    qint64 Bookmark() const { return FRecNo; }
    void GotoBookmark(qint64 bookmark) { GotoRecord(bookmark); }

    virtual void Append();
    virtual void Edit();
    virtual void Post();
    void Cancel();
    void Delete();
    bool Modified() const { return FModified; }
    void SetModified(bool modified) { FModified = modified; }

    QString Filter() const { return FFilter; }
    void SetFilter(const QString& filter);
    bool Filtered() const { return FFiltered; }
    void SetFiltered(bool filtered);

    const QList<TIndexDef>& IndexDefs() const { return FIndexDefs; }
    // Empty: natural order. Raises for an unknown name.
    QString IndexName() const { return FIndexName; }
    void SetIndexName(const QString& name);
    // Key of the current order is compared byte by byte; Hard finds a key that starts with
    // the given one, Soft the first key not below it. Not found: Hard leaves the cursor at
    // Eof, Soft on the next greater key (or Eof).
    bool Seek(const QByteArray& key, TSeekMode mode);
    // Values for the leading fields of the current index.
    virtual bool FindKey(const QList<QVariant>& values);
    virtual void FindNearest(const QList<QVariant>& values);
    // The current record's key in the named index (as stored).
    QByteArray ExtractKey(const QString& indexName) const;
    // An index expression evaluated on the current record.
    QString EvaluateKey(const QString& expression) const;

    // 0 when this cursor holds the lock, RecordLocked when someone else does.
    virtual int LockRecord();
    void UnlockRecords();

    // The code and text of the last error this table raised (0 and empty before any).
    int LastErrorCode() const { return FLastErrorCode; }
    const QString& LastErrorText() const { return FLastErrorText; }

protected:
    void FinishPendingEdit();

private:
    struct TRow {
        qint64 RecNo = 0;
        bool Deleted = false;
        QList<QVariant> Values;
        QByteArray OrderKey;
    };

    [[noreturn]] void Fail(int code, const QString& text) const;
    [[noreturn]] void FailSql(const QSqlError& error, const QString& what) const;
    void CheckActiveState(const char* routine) const;
    QSqlQuery Query() const;
    QSqlQuery& Prepared(const QString& sql);
    void Exec(QSqlQuery& query, const QString& what) const;
    void ExecSql(const QString& sql, const QString& what, const QList<QVariant>& values = {});
    QString BaseName() const;
    QString SchemaName() const;
    QString DataTable() const;
    QString MetaTable(const QString& name) const;
    QString MetaWhere() const;
    void OpenSqlite();
    void OpenServer();
    void LoadDefinitions();
    void ClaimOpen();
    void ReleaseOpen();
    qint32 LockKey() const;
    QString FieldColumns() const;
    QString KeyColumn(const QString& indexName) const;
    QString SqlIndexName(const QString& indexName) const;
    QString DataTableStatement(const QList<TFieldDef>& fields, const QString& relation) const;
    QStringList AutoIncStatements(const QList<TFieldDef>& fields) const;
    QString Visibility(QList<QVariant>& values) const;
    QString OrderColumn() const;
    bool Descending() const;
    bool Fetch(const QString& where, const QList<QVariant>& values, bool reverse);
    // The record after (or before) the given one in the current order.
    bool FetchNeighbour(bool forward, qint64 recordNumber, const QByteArray& key);
    QByteArray KeyFromValues(const QList<QVariant>& values) const;
    void SetRow(const TRow& row);
    void SetNoRow();
    TRow ReadRow(const QSqlQuery& query) const;
    void LoadRecord(qint64 recordNumber);
    QList<QByteArray> KeysOf(const QList<QVariant>& values) const;
    const TIndexExpression& Expression(const QString& indexName) const;

    QString FName;
    TAdsConnection* FConnection = nullptr;
    bool FMaintenanceOpen = false;
    int FLockFile = -1; // the open's lock on the table's companion lock file (SQLite)
    bool FClaimedExclusive = false; // the mode of the server lock this open holds
    bool FWasOnServer = false; // a table that lived on a server never falls back to files
    mutable int FLastErrorCode = 0;
    mutable QString FLastErrorText;
    QString FSqliteConnection;
    int FServerGeneration = 0;
    TDataSetState FState = TDataSetState::Inactive;
    QList<TFieldDef> FFields;
    QList<TIndexDef> FIndexDefs;
    std::map<QString, TIndexExpression> FExpressions;
    QString FIndexName;
    QString FFilter;
    bool FFiltered = false;
    QString FFilterSql;
    QList<QVariant> FFilterValues;
    qint64 FRecNo = 0;
    bool FDeletedMark = false;
    QList<QVariant> FValues;
    QByteArray FOrderKey;
    QList<QVariant> FEditValues;
    qint64 FEditRecNo = 0;
    bool FModified = false;
    bool FEof = true;
    bool FBof = true;
    QSet<qint64> FLocks;
    QString FOwner;
    std::map<QString, QSqlQuery> FPrepared;
};

} // namespace vmr::data
