#pragma once

#include "data/TAdsTable.h"

#include <QStringList>
#include <functional>
#include <optional>

namespace vmr::data {

class EADSDatabaseError;

// The base of every product table: declared fields and required indexes, record operations
// that wait and retry for locks and appends (or ask the user), typed readers and writers
// with uniform messages, index selection by name, and index, filter and position kept
// across a close when the connection to the server is lost and regained.
// Failures it detects itself are EADSDatabaseError with code 1.
class TOrnAdsTable : public TAdsTable {
public:
    explicit TOrnAdsTable(QString componentName = QString());
    ~TOrnAdsTable() override;

    QString ClassName() const override { return QStringLiteral("TOrnAdsTable"); }

    std::optional<qint64> FSavedBookmark;
    bool FExportOnChange = false;
    QString FSavedFilter;
    bool FSavedFiltered = false;
    qint64 FSavedRecordNo = 0;
    int FFieldCount = 0;
    bool FSuspended = false;
    int FLocationKind = 0; // 4: lives on the shared connection; -5: CreateDB makes its folder
    bool FCompoundIndex = false;
    QString FCurrentIndex;
    int FPostHold = 0;
    bool FCheckStructure = false;
    QString FPassword;
    QString FChangeExportSkip;
    QStringList FFieldDefs;
    bool FForcePost = false;
    quint16 FIndexPageSize = 0;
    QString FExportFile;
    int FRetrySeconds = 60;
    QStringList FMemoLines;
    QStringList FExportSkip;
    QList<TIndexDef> FRequiredIndexes;
    QString FDataPath;
    QString FPrimaryIndex = QStringLiteral("PRIMARY");
    QString FOldKey;
    // The single character 0 goes with the trailing-blank trim of SetIndexName, so a table
    // never closed by CloseForReopen opens on its primary index.
    QString FSavedIndex = QString(QChar(0));

    // The one-second waits of AppendRec and RLock; tests count them instead of waiting.
    std::function<void(int milliseconds)> FSleep;

    virtual bool SeekKey(const QString& key);
    virtual bool SeekNearest(const QString& key);
    virtual void AppendRec();
    virtual void CloseTable();
    virtual void DefineFields();
    virtual void AfterOpenTable();
    virtual void DeleteRec();
    virtual void ExportRec(bool allRecords, const QString& skipFields, bool zap);
    void FindNearest(const QList<QVariant>& values) override;
    virtual void AfterReposition();
    virtual void RestoreBookmark();
    virtual void DoOpen();
    void Post() override;
    virtual void PostRec();
    virtual void Reopen();
    virtual void CloseForReopen();
    virtual void MarkModified(bool modified);

    // Table creation and maintenance; the repairs OpenTable and FindKey call.
    virtual void CreateDB();
    virtual void EnsureMemoFile();
    virtual bool StructureMatches();
    virtual bool IndexesMatch();
    virtual void Restructure();
    virtual void Reindex();
    void ReindexByCopy();
    void DeleteIndexFiles();
    // 1 stops the running operation, 0 goes on; callbackId 0 is no table's.
    static int ProgressCallback(int percent, const void* callbackId);
    static void ClearProgress();
    static void SuspendTableCache(bool on);

    void AddField(const QString& name, const QString& typeLetter, int length, int decimals);
    QString FieldDefString() const;
    void OpenTable();
    void SetConnection(TAdsConnection* connection);
    void CheckActive(const QString& routine);
    void CheckEditMode(const QString& routine, const QString& field) const;
    [[noreturn]] void RaiseError(const QString& message) const;
    void CheckAdsError();
    void Edit() override;
    void RLock(bool ask);
    void GetRec(qint64 recordNumber);
    bool IsDeleted() const { return IsRecordDeleted(); }
    bool FindKey(const QList<QVariant>& values) override;
    int GetIndexOrder(const QString& indexName) const;
    void SetIndexName(const QString& indexName);
    QString GetKey();
    void SaveMemoToStrings(const QString& field);
    void ExportRecToStringList(QStringList& list, const QString& skipFields);
    void sBool(const QString& field, bool value);
    void sStr(const QString& field, const QString& value);
    bool vBool(const QString& field);
    qint64 vInt(const QString& field);
    double vReal(const QString& field);
    QString vStr(const QString& field);

private:
    QString TableFile() const;
    void RestoreSaved();
    // Runs a repair for the error; when the repair fails too, both reasons are raised.
    void Repair(const EADSDatabaseError& cause, const std::function<void()>& repair);
    // A search that, when an index is missing or damaged, rebuilds the indexes and searches once more.
    bool SearchWithRepair(const QString& routine, const std::function<bool()>& search,
        const std::function<void()>& restoreIndex);
    // Rebuilds the required indexes on the table opened exclusively; statusText gives the
    // status text for index n of count.
    void RebuildIndexes(const std::function<QString(const TIndexDef& index, int n, int count)>& statusText);
    // Runs a rebuild under the busy cursor with the table cache off, and cleans up after it
    // whatever happened.
    void RunMaintenance(const std::function<void()>& body);
    void FinishMaintenance();
    // The progress steps of a rebuild: true when the user asked to stop.
    std::function<bool(int percent)> StopRequest();
    void LogMaintenance(const QString& message);
    // Appends the blocks nextBlock gives (false: no more) to FExportFile, each followed by
    // an empty line.
    void WriteExportBlocks(const std::function<bool(QStringList& block)>& nextBlock, bool eraseFirst);
    void SetField(
        const QString& routine, const QString& field, const QVariant& value, const QString& shownValue);
};

} // namespace vmr::data
