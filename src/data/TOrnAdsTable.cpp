#include "data/TOrnAdsTable.h"

#include "common/Exception.h"
#include "common/FileUtils.h"
#include "common/Messages.h"
#include "common/TUserInterface.h"
#include "common/TextUtils.h"
#include "data/AdsErrorCodes.h"
#include "data/EADSDatabaseError.h"
#include "data/Maintenance.h"
#include "data/TAdsSettings.h"

#include <QDate>
#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QThread>
#include <utility>

namespace vmr::data {

namespace {

struct TTypeLetter {
    char Letter;
    TFieldType Type;
};

constexpr TTypeLetter kTypeLetters[] = {
    {'A', TFieldType::AutoInc},
    {'B', TFieldType::Binary},
    {'C', TFieldType::Char},
    {'D', TFieldType::Date},
    {'E', TFieldType::Double},
    {'I', TFieldType::Integer},
    {'L', TFieldType::Logical},
    {'M', TFieldType::Memo},
    {'N', TFieldType::Numeric},
    {'T', TFieldType::TimeStamp},
};

// The retry rule of AppendRec and RLock: a pause while the counter is at most the limit.
bool PauseOrGiveUp(int& counter, int limit, const std::function<void(int)>& sleep)
{
    if (counter > limit) {
        return false;
    }
    ++counter;
    sleep(1000);
    return true;
}

} // namespace

TOrnAdsTable::TOrnAdsTable(QString componentName)
    : TAdsTable(std::move(componentName)),
      FSleep([](int milliseconds) { QThread::msleep(static_cast<unsigned long>(milliseconds)); })
{
}

TOrnAdsTable::~TOrnAdsTable()
{
    try {
        if (Active()) {
            CloseTable();
        }
    } catch (...) {
        // A table whose server is gone still goes away quietly.
    }
}

void TOrnAdsTable::RaiseError(const QString& message) const
{
    const QString text = Name().isEmpty() ? message : Name() + QStringLiteral(": ") + message;
    throw EADSDatabaseError(AdsErrorCodes::WrapperError, text, DatabaseName, TableName);
}

void TOrnAdsTable::CheckActive(const QString& routine)
{
    if (!Active()) {
        const QString names = DatabaseName.isEmpty() ? ClassName() : DatabaseName + TableName;
        RaiseError(QStringLiteral("Cannot perform this operation (") + routine
            + QStringLiteral(") on a closed dataset (") + names + QLatin1Char(')'));
    }
    if (FFieldCount == 0) {
        FFieldCount = FieldCount();
    }
}

void TOrnAdsTable::CheckEditMode(const QString& routine, const QString& field) const
{
    if (State() != TDataSetState::Browse) {
        return;
    }
    QString message = QStringLiteral("Dataset not in edit mode. Routine=") + routine.toUpper();
    if (!field.isEmpty()) {
        message += QStringLiteral(" Field=") + field.toUpper();
    }
    RaiseError(message + QStringLiteral(" Table=") + DatabaseName + TableName);
}

void TOrnAdsTable::CheckAdsError()
{
    const int code = LastErrorCode();
    if (code == 0 || code == 5003 || code == 5071 || code == 5169) {
        return;
    }
    RaiseError(LastErrorText().left(600));
}

void TOrnAdsTable::AddField(const QString& name, const QString& typeLetter, int length, int decimals)
{
    QString typeName;
    for (const auto& entry : kTypeLetters) {
        if (typeLetter.compare(QString(QLatin1Char(entry.Letter)), Qt::CaseInsensitive) == 0) {
            typeName = TFieldDef::TypeName(entry.Type);
        }
    }
    if (length == 0 && typeLetter != QLatin1String("E")) {
        RaiseError(QStringLiteral("Field definition cannot have a Length of zero. Field=") + name);
    }
    if (length < 0 || length > 255 || decimals < 0 || decimals > 255) {
        RaiseError(QStringLiteral("Field definition needs a Length and Decimals of 0 to 255. Field=") + name);
    }
    FFieldDefs.append(QStringLiteral("%1,%2,%3,%4").arg(name.toUpper(), typeName).arg(length).arg(decimals));
}

QString TOrnAdsTable::FieldDefString() const
{
    return FFieldDefs.join(QLatin1Char(';'));
}

void TOrnAdsTable::DefineFields()
{
}

void TOrnAdsTable::AfterOpenTable()
{
}

void TOrnAdsTable::AfterReposition()
{
}

void TOrnAdsTable::CreateDB()
{
    DefineFields();
    if (FFieldDefs.isEmpty()) {
        RaiseError(QStringLiteral("CreateDB: No fields defined"));
    }
    // The table keeps its connection: without one it would become a file of this computer.
    if (FLocationKind == -5 && !UsesServer()) {
        common::EnsureDirectoryEx(FDataPath.isEmpty() ? DatabaseName : FDataPath);
    }
    CreateTable(FieldDefString());
}

// Memo fields live inside the table file (or relation): there is no memo file to make.
void TOrnAdsTable::EnsureMemoFile()
{
}

bool TOrnAdsTable::StructureMatches()
{
    if (!Active()) {
        return false;
    }
    DefineFields();
    const QList<TFieldDef>& fields = Fields();
    if (FFieldDefs.isEmpty() || FFieldDefs.size() != fields.size()) {
        return false;
    }
    static const QList<QPair<QString, TFieldType>> kinds = {
        {QStringLiteral("LOGICAL"), TFieldType::Logical},
        {QStringLiteral("MEMO"), TFieldType::Memo},
        {QStringLiteral("BINARY"), TFieldType::Binary},
        {QStringLiteral("AUTOINC"), TFieldType::AutoInc},
        {QStringLiteral("DOUBLE"), TFieldType::Double},
    };
    for (int i = 0; i < FFieldDefs.size(); ++i) {
        const QString& entry = FFieldDefs[i];
        const QString name = common::FieldOf(entry, 1, QLatin1Char(',')).toUpper();
        const QString type = common::FieldOf(entry, 2, QLatin1Char(',')).toUpper();
        const int length = common::StrToIntSafe(common::FieldOf(entry, 3, QLatin1Char(',')));
        const int decimals = common::StrToIntSafe(common::FieldOf(entry, 4, QLatin1Char(',')));
        const TFieldDef& field = fields[i];
        if (field.Name != name) {
            return false;
        }
        // Integer and TimeStamp fields count as character fields, as the client reports them.
        const bool character = field.Type == TFieldType::Char || field.Type == TFieldType::Integer
            || field.Type == TFieldType::TimeStamp;
        if (type == QLatin1String("CHAR")) {
            if (length == 0) {
                RaiseError(QStringLiteral("Field %1 must have Length of 1 or greater").arg(name));
            }
            if (!character || field.Length != length) {
                return false;
            }
        } else if (type == QLatin1String("NUMERIC")) {
            if (IsAdt() && length < 2) {
                RaiseError(QStringLiteral("Field %1 must have Length of 2 or greater").arg(name));
            }
            if (IsAdt() && decimals > 0 && length < 3) {
                RaiseError(QStringLiteral("Field %1 must have Length of 3 or greater").arg(name));
            }
            if (field.Type != TFieldType::Numeric || field.Length != length || field.Decimals != decimals) {
                return false;
            }
        } else if (type == QLatin1String("DATE")) {
            if (length != 8) {
                RaiseError(QStringLiteral("Field %1 must have Length of 8").arg(name));
            }
            if (field.Type != TFieldType::Date) {
                return false;
            }
        } else {
            for (const auto& [kindName, kind] : kinds) {
                if (type == kindName && field.Type != kind) {
                    return false;
                }
            }
        }
    }
    return true;
}

bool TOrnAdsTable::IndexesMatch()
{
    if (FRequiredIndexes.isEmpty()) {
        return true;
    }
    if (IndexDefs().size() != FRequiredIndexes.size()) {
        return false;
    }
    const bool hasPrimary = std::any_of(FRequiredIndexes.cbegin(), FRequiredIndexes.cend(),
        [&](const TIndexDef& index) { return index.Name.compare(FPrimaryIndex, Qt::CaseInsensitive) == 0; });
    if (!hasPrimary) {
        RaiseError(QStringLiteral("Table does not have an index named \"PRIMARY\""));
    }
    try {
        for (const TIndexDef& required : std::as_const(FRequiredIndexes)) {
            const TIndexDef actual = IndexDefs()[GetIndexOrder(required.Name)];
            if (actual.Expression != required.Expression) {
                SetIndexName(required.Name);
                const QString current = IndexDefs()[GetIndexOrder(IndexName())].Expression.left(510);
                if (current != required.Expression) {
                    return false;
                }
            }
            if (actual.Name != required.Name || actual.Unique != required.Unique
                || actual.Descending != required.Descending) {
                return false;
            }
        }
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

void TOrnAdsTable::DeleteIndexFiles()
{
    if (Active()) {
        return;
    }
    const bool exclusive = Exclusive;
    Exclusive = true;
    SetMaintenanceOpen(true);
    try {
        DoOpen();
        DropIndexes();
        Close();
    } catch (...) {
        Exclusive = exclusive;
        SetMaintenanceOpen(false);
        throw;
    }
    Exclusive = exclusive;
    SetMaintenanceOpen(false);
}

int TOrnAdsTable::ProgressCallback(int percent, const void* callbackId)
{
    if (callbackId == nullptr) {
        return 0;
    }
    if (gAbortMaintenance) {
        return 1;
    }
    if (gProgressBar) {
        gProgressBar(percent);
    }
    if (gProgressLabel) {
        gProgressLabel(QStringLiteral("Progress: %1%").arg(percent));
    }
    return 0;
}

void TOrnAdsTable::ClearProgress()
{
    gAbortMaintenance = false;
    if (gProgressLabel) {
        gProgressLabel(QString());
    }
    if (gProgressBar) {
        gProgressBar(0);
    }
    if (gProgressStatusBar) {
        gProgressStatusBar(QString());
    }
}

void TOrnAdsTable::SuspendTableCache(bool on)
{
    gAdsSettings.NumCachedTables = on ? 0 : gCachedTables;
}

void TOrnAdsTable::RunMaintenance(const std::function<void()>& body)
{
    common::UI().BusyCursor();
    SuspendTableCache(true);
    try {
        body();
    } catch (...) {
        FinishMaintenance();
        throw;
    }
    FinishMaintenance();
}

std::function<bool(int percent)> TOrnAdsTable::StopRequest()
{
    return [this](int percent) { return ProgressCallback(percent, this) == 1; };
}

void TOrnAdsTable::LogMaintenance(const QString& message)
{
    common::ErrorLog(QStringLiteral("ADS"), TableFile(), message, 1, -1, false);
}

void TOrnAdsTable::FinishMaintenance()
{
    common::UI().NormalCursor();
    ClearProgress();
    SuspendTableCache(false);
    // A rebuild that failed never leaves the table held exclusively.
    if (Active() && Exclusive) {
        try {
            Close();
        } catch (const std::exception&) {
        }
    }
    Exclusive = false;
    SetMaintenanceOpen(false);
}

void TOrnAdsTable::RebuildIndexes(
    const std::function<QString(const TIndexDef& index, int n, int count)>& statusText)
{
    RunMaintenance([&] {
        Close();
        Exclusive = true;
        SetMaintenanceOpen(true);
        try {
            DoOpen();
        } catch (const std::exception&) {
            Exclusive = false;
            RaiseError(QStringLiteral("Reindex: Could not open ") + TableName + QStringLiteral(" exclusive"));
        }
        DropIndexes();
        const int count = static_cast<int>(FRequiredIndexes.size());
        for (int n = 1; n <= count; ++n) {
            const TIndexDef& index = FRequiredIndexes[n - 1];
            ClearProgress();
            if (gProgressStatusBar) {
                gProgressStatusBar(statusText(index, n, count));
            }
            AddIndex(index, StopRequest());
            ClearProgress();
        }
        Close();
        Exclusive = false;
        SetMaintenanceOpen(false);
        DoOpen();
        LogMaintenance(QStringLiteral("Reindexed"));
    });
}

void TOrnAdsTable::Reindex()
{
    if (FRequiredIndexes.isEmpty()) {
        DoOpen();
        return;
    }
    if (gReindexByCopy) {
        ReindexByCopy();
        return;
    }
    RebuildIndexes([this](const TIndexDef& index, int n, int count) {
        return QStringLiteral("Reindexing Table=%1  Index=%2 (%3 of %4)")
            .arg(TableName, index.Name)
            .arg(n)
            .arg(count);
    });
}

// Both engines build every index from the records themselves, so the copy form is the same
// rebuild under its own status text.
void TOrnAdsTable::ReindexByCopy()
{
    if (FRequiredIndexes.isEmpty()) {
        DoOpen();
        return;
    }
    RebuildIndexes([this](const TIndexDef&, int, int count) {
        return QStringLiteral("Reindexing Table=%1%2  Indexes=%3")
            .arg(common::ShortenPath(FDataPath), TableName)
            .arg(count);
    });
}

void TOrnAdsTable::Restructure()
{
    if (FFieldDefs.isEmpty()) {
        return;
    }
    const QString base = common::RemoveExtension(common::FileNameOnly(TableName));
    if (gDeleteLeftoverSaved) {
        RemoveSavedCopy();
    } else if (SavedCopyExists()) {
        RaiseError(QStringLiteral("Restructure: Table has left over ") + base
            + QStringLiteral("_SAVED.* files from previous restructure."));
    }
    RunMaintenance([&] {
        // The table stays exclusive for the whole rebuild, so no other program writes a
        // record that the copy would miss.
        Close();
        Exclusive = true;
        try {
            DoOpen();
        } catch (const std::exception&) {
            Exclusive = false;
            RaiseError(QStringLiteral("Unable to open table ") + DatabaseName + TableName
                + QStringLiteral(" for restructuring"));
        }
        DefineFields();
        ClearProgress();
        if (gProgressStatusBar) {
            gProgressStatusBar(QStringLiteral("Restructuring Table=%1%2 (Records=%3)")
                                   .arg(common::ShortenPath(FDataPath), TableName)
                                   .arg(RecordCount()));
        }
        Rebuild(FieldDefString(), StopRequest());
        ClearProgress();
        Close();
        Exclusive = false;
        Reindex();
        RemoveSavedCopy();
        LogMaintenance(QStringLiteral("Restructured"));
    });
}

namespace {

constexpr int kLabelWidth = 26;

QString Padded(const QString& label)
{
    return common::LeftJustify(label, kLabelWidth, QLatin1Char(' '));
}

} // namespace

void TOrnAdsTable::ExportRecToStringList(QStringList& list, const QString& skipFields)
{
    CheckActive(QStringLiteral("ExportRecToStringList"));
    const QString skip = skipFields.toUpper();
    if (!skip.isEmpty()) {
        FExportSkip.clear();
        for (const QString& name : skip.split(QLatin1Char(','))) {
            FExportSkip.append(name.trimmed());
        }
    }
    list.clear();
    list << QStringLiteral(".STARTREC") << Padded(QStringLiteral(".FILE")) + TableName;
    if (!IndexDefs().isEmpty()) {
        const QString key = GetKey();
        if (FOldKey.isEmpty()) {
            list << Padded(QStringLiteral(".KEY")) + key;
        } else {
            list << Padded(QStringLiteral(".KEY")) + FOldKey;
            if (FOldKey != key) {
                list << Padded(QStringLiteral(".NEWKEY")) + key;
            }
            FOldKey.clear();
        }
    }
    list << Padded(QStringLiteral(".FIELDS")) + QString::number(FieldCount());
    try {
        for (const TFieldDef& field : Fields()) {
            if (!skip.isEmpty() && FExportSkip.contains(field.Name, Qt::CaseInsensitive)) {
                continue;
            }
            switch (field.Type) {
            case TFieldType::Logical:
                list << Padded(field.Name) + common::YesNo(vBool(field.Name));
                break;
            case TFieldType::Memo:
            case TFieldType::Binary: {
                list << field.Name;
                const QString text = field.Type == TFieldType::Memo
                    ? vStr(field.Name)
                    : QString::fromUtf8(FieldValue(field.Name).toByteArray());
                if (!text.isEmpty()) {
                    QStringList lines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
                    if (lines.last().isEmpty()) {
                        lines.removeLast();
                    }
                    list << lines;
                }
                list << QStringLiteral(".ENDMEMO");
                break;
            }
            default:
                list << Padded(field.Name) + vStr(field.Name);
                break;
            }
        }
    } catch (...) {
        list << QStringLiteral(".ENDREC");
        throw;
    }
    list << QStringLiteral(".ENDREC");
}

void TOrnAdsTable::WriteExportBlocks(
    const std::function<bool(QStringList& block)>& nextBlock, bool eraseFirst)
{
    if (eraseFirst) {
        common::EraseFile(FExportFile);
    }
    QFile file;
    bool created = false;
    common::OpenTextFile(
        common::DirectoryOf(FExportFile), common::FileNameOnly(FExportFile), file, false, created);
    const auto finish = [&] {
        common::UI().NormalCursor();
        file.close();
    };
    try {
        QStringList block;
        int written = 0;
        while (nextBlock(block)) {
            QByteArray bytes;
            for (const QString& line : std::as_const(block)) {
                bytes += line.toUtf8() + "\r\n";
            }
            bytes += "\r\n";
            if (file.write(bytes) != bytes.size()) {
                throw common::Exception(QStringLiteral("ExportRec: Cannot write to %1 (%2)")
                                            .arg(FExportFile, file.errorString()));
            }
            ++written;
            if (written == 100) {
                common::UI().BusyCursor();
            }
            if (written % 10 == 0) {
                common::UI().ProcessEvents();
            }
        }
        if (!file.flush()) {
            throw common::Exception(
                QStringLiteral("ExportRec: Cannot write to %1 (%2)").arg(FExportFile, file.errorString()));
        }
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

void TOrnAdsTable::ExportRec(bool allRecords, const QString& skipFields, bool zap)
{
    CheckActive(QStringLiteral("ExportRec"));
    const QString skip = skipFields.toUpper();
    if (common::IsBlank(FExportFile)) {
        RaiseError(QStringLiteral("ExportRec: Missing Export filename"));
    }
    if (allRecords) {
        First();
    }
    bool first = true;
    WriteExportBlocks(
        [&](QStringList& block) {
            if (!first && (!allRecords || (Next(), Eof()))) {
                return false;
            }
            if (allRecords && first && Eof()) {
                return false;
            }
            block.clear();
            if (IsDeleted()) {
                block << QStringLiteral(".DELETE") << QStringLiteral(".ENDREC");
            } else {
                ExportRecToStringList(block, skip);
            }
            if (first && allRecords && zap) {
                block.prepend(QStringLiteral(".ZAP"));
            }
            first = false;
            return true;
        },
        allRecords);
}

QString TOrnAdsTable::TableFile() const
{
    // No code of this system sets FDataPath: then the table's own file is meant.
    return FDataPath.isEmpty() ? Location() : FDataPath + TableName;
}

void TOrnAdsTable::Repair(const EADSDatabaseError& cause, const std::function<void()>& repair)
{
    try {
        repair();
    } catch (const common::Exception& failure) {
        throw EADSDatabaseError(
            cause.Code(), cause.Message() + QLatin1Char('|') + failure.Message(), DatabaseName, TableName);
    }
}

void TOrnAdsTable::DoOpen()
{
    if (!FPassword.isEmpty()) {
        RaiseError(QStringLiteral("Table %1 asks for encryption with a password, which this program does not "
                                  "support; it was not opened, so nothing is stored in the clear")
                       .arg(TableName));
    }
    Open();
}

void TOrnAdsTable::OpenTable()
{
    // Closing here keeps the connection: only CloseTable detaches a table from it.
    if (Active()) {
        Close();
    }
    FCurrentIndex.clear();
    try {
        DoOpen();
        if (FCheckStructure) {
            if (!StructureMatches()) {
                Restructure();
            }
            if (!IndexesMatch()) {
                Reindex();
            }
        }
    } catch (const EADSDatabaseError& error) {
        switch (error.Code()) {
        case 3011:
        case 3411:
        case 4004:
        case 5016:
        case 7015:
        case 7017:
        case 7018:
        case AdsErrorCodes::IndexOrIntegrity:
        case 7058:
        case 7122:
            Repair(error, [this] { Reindex(); });
            break;
        case AdsErrorCodes::TableNotFound:
        case 7041:
            Repair(error, [this] {
                if (Exists()) {
                    EnsureMemoFile();
                    TAdsTable::SetIndexName(QString());
                    DoOpen();
                    if (!StructureMatches()) {
                        Restructure();
                    }
                    Reindex();
                } else if (SavedCopyExists()) {
                    // The records of an unfinished rebuild are there: never start an empty table.
                    RaiseError(QStringLiteral("Restructure: Table has left over ")
                        + common::RemoveExtension(common::FileNameOnly(TableName))
                        + QStringLiteral("_SAVED.* files from previous restructure."));
                } else {
                    CreateDB();
                    Reindex();
                }
            });
            break;
        case AdsErrorCodes::TableReadOnly: {
            const QString file = TableFile();
            if (common::IsReadOnly(file)) {
                common::ClearReadOnly(file);
            }
            DoOpen();
            break;
        }
        default:
            throw;
        }
    }
    AfterOpenTable();
    gAdsSettings.DateFormat = QStringLiteral("MM/DD/YYYY");
    FFieldCount = FieldCount();
    SetIndexName(FPrimaryIndex);
}

void TOrnAdsTable::CloseTable()
{
    Close();
    SetConnectionObject(nullptr);
}

void TOrnAdsTable::CloseForReopen()
{
    FSuspended = false;
    if (!Active()) {
        return;
    }
    FSavedIndex = IndexName();
    FSavedFilter = Filter();
    FSavedFiltered = Filtered();
    FSavedRecordNo = RecNo();
    if (FLocationKind == 4) {
        Close();
    } else {
        CloseTable();
    }
    FSuspended = true;
}

void TOrnAdsTable::RestoreSaved()
{
    SetIndexName(FSavedIndex);
    SetFilter(FSavedFilter);
    SetFiltered(FSavedFiltered);
    GetRec(FSavedRecordNo);
    AfterReposition();
}

void TOrnAdsTable::Reopen()
{
    if (!FSuspended || Active()) {
        return;
    }
    if (FLocationKind == 4) {
        Open();
    } else {
        OpenTable();
    }
    RestoreSaved();
}

void TOrnAdsTable::SetConnection(TAdsConnection* connection)
{
    SetConnectionObject(connection);
    OpenTable();
    RestoreSaved();
}

void TOrnAdsTable::AppendRec()
{
    FOldKey.clear();
    try {
        Append();
        return;
    } catch (const std::exception&) {
    }
    int counter = 0;
    for (;;) {
        try {
            Append();
            return;
        } catch (const std::exception&) {
            if (!PauseOrGiveUp(counter, FRetrySeconds, FSleep)) {
                RaiseError(QStringLiteral("Unable to do Append for table: %1 after %2 seconds")
                               .arg(TableName)
                               .arg(FRetrySeconds));
            }
        }
    }
}

void TOrnAdsTable::RLock(bool ask)
{
    CheckActive(QStringLiteral("RLock"));
    int counter = 0;
    for (;;) {
        FinishPendingEdit();
        if (LockRecord() == 0) {
            return;
        }
        if (ask) {
            if (!common::ConfirmYesNo(TableName + QStringLiteral(" record is locked. Try again?"))) {
                RaiseError(
                    QStringLiteral("RLock: User aborted attempt to lock record in table: ") + TableName);
            }
        } else if (!PauseOrGiveUp(counter, FRetrySeconds, FSleep)) {
            RaiseError(QStringLiteral("RLock: Unable to lock record for table: %1 after %2 seconds. Key=%3")
                           .arg(TableName)
                           .arg(FRetrySeconds)
                           .arg(GetKey()));
        }
    }
}

void TOrnAdsTable::Edit()
{
    CheckActive(QStringLiteral("Edit"));
    try {
        TAdsTable::Edit();
    } catch (const std::exception&) {
        RLock(false);
        TAdsTable::Edit();
    }
}

void TOrnAdsTable::Post()
{
    if ((!FForcePost && FPostHold > 0) || State() == TDataSetState::Browse) {
        return;
    }
    if (common::DebugEnabled()) {
        common::DebugLog(QStringLiteral("Post"),
            TableName + QLatin1Char(' ') + GetKey() + QLatin1Char(' ') + DatabaseName);
    }
    TAdsTable::Post();
}

void TOrnAdsTable::PostRec()
{
    CheckActive(QStringLiteral("PostRec"));
    CheckEditMode(QStringLiteral("PostRec"), QString());
    if (Filtered()) {
        // The version still visible through the filter is the one exported.
        if (FExportOnChange) {
            ExportRec(false, FChangeExportSkip, false);
        }
        Post();
    } else {
        Post();
        if (FExportOnChange) {
            ExportRec(false, FChangeExportSkip, false);
        }
    }
}

void TOrnAdsTable::DeleteRec()
{
    CheckActive(QStringLiteral("DeleteRec"));
    if (RecordCount() == 0) {
        return;
    }
    const bool showDeleted = gAdsSettings.ShowDeleted;
    struct TRestore {
        bool Active;
        bool Value;
        ~TRestore()
        {
            if (Active) {
                gAdsSettings.ShowDeleted = Value;
            }
        }
    } restore{!IsAdt(), showDeleted};
    if (!IsAdt()) {
        gAdsSettings.ShowDeleted = true;
    }
    Delete();
    if (FExportOnChange) {
        if (IsAdt()) {
            // The record is gone and the cursor on the next one: the block says what happened.
            if (common::IsBlank(FExportFile)) {
                RaiseError(QStringLiteral("ExportRec: Missing Export filename"));
            }
            bool pending = true;
            WriteExportBlocks(
                [&](QStringList& block) {
                    block = QStringList{QStringLiteral(".DELETE"), QStringLiteral(".ENDREC")};
                    return std::exchange(pending, false);
                },
                false);
        } else {
            ExportRec(false, FChangeExportSkip, false);
        }
    }
    if (!IsAdt()) {
        gAdsSettings.ShowDeleted = showDeleted;
    }
    Refresh();
}

void TOrnAdsTable::MarkModified(bool modified)
{
    SetModified(modified);
}

void TOrnAdsTable::GetRec(qint64 recordNumber)
{
    CheckActive(QStringLiteral("GetRec"));
    FinishPendingEdit();
    try {
        GotoRecord(recordNumber);
    } catch (const std::exception&) {
        // The cursor stays where it was.
    }
}

bool TOrnAdsTable::SeekKey(const QString& key)
{
    FinishPendingEdit();
    if (!IsAdt()) {
        return Seek(key.left(4082).toUtf8(), TSeekMode::Hard);
    }
    // Character 255 stands for the key byte 0 in the texts GetKey gives.
    QString raw = key;
    raw.replace(QChar(255), QChar(0));
    return Seek(raw.toUtf8(), TSeekMode::Hard);
}

bool TOrnAdsTable::SeekNearest(const QString& key)
{
    FinishPendingEdit();
    return Seek((IsAdt() ? key : key.left(4082)).toUtf8(), TSeekMode::Soft);
}

bool TOrnAdsTable::SearchWithRepair(
    const QString& routine, const std::function<bool()>& search, const std::function<void()>& restoreIndex)
{
    CheckActive(routine);
    try {
        return search();
    } catch (const EADSDatabaseError& error) {
        if (error.Code() != AdsErrorCodes::IndexOrIntegrity) {
            throw;
        }
        Repair(error, [this] { Reindex(); });
    }
    restoreIndex();
    return search();
}

bool TOrnAdsTable::FindKey(const QList<QVariant>& values)
{
    return SearchWithRepair(
        QStringLiteral("FindKey"), [&] { return TAdsTable::FindKey(values); },
        [this] { TAdsTable::SetIndexName(FCurrentIndex); });
}

void TOrnAdsTable::FindNearest(const QList<QVariant>& values)
{
    SearchWithRepair(
        QStringLiteral("FindNearest"),
        [&] {
            TAdsTable::FindNearest(values);
            return true;
        },
        [this] { SetIndexName(FCurrentIndex); });
}

void TOrnAdsTable::RestoreBookmark()
{
    if (!FSavedBookmark) {
        return;
    }
    try {
        GotoBookmark(*FSavedBookmark);
        AfterReposition();
    } catch (const std::exception&) {
        throw common::Exception(QStringLiteral("Could not go to bookmark for table ") + TableName);
    }
}

int TOrnAdsTable::GetIndexOrder(const QString& indexName) const
{
    const QList<TIndexDef>& indexes = IndexDefs();
    for (int i = 0; i < indexes.size(); ++i) {
        if (indexes[i].Name.compare(indexName, Qt::CaseInsensitive) == 0) {
            return i;
        }
    }
    RaiseError(QStringLiteral("GetIndexOrder: Indexname not found in IndexDefs: ") + indexName);
}

void TOrnAdsTable::SetIndexName(const QString& indexName)
{
    if (IndexDefs().isEmpty()) {
        return;
    }
    QString name = common::TrimRightText(indexName).toUpper();
    if (name.isEmpty()) {
        name = FPrimaryIndex;
    }
    if (name == QLatin1String("NATURAL")) {
        FCompoundIndex = false;
        TAdsTable::SetIndexName(QString());
        FCurrentIndex.clear();
        First();
        Refresh();
        return;
    }
    if (name == IndexName()) {
        First();
        Refresh();
        FCurrentIndex = name;
        return;
    }
    const QList<TIndexDef>& indexes = IndexDefs();
    const auto found = std::find_if(indexes.cbegin(), indexes.cend(),
        [&](const TIndexDef& index) { return index.Name.compare(name, Qt::CaseInsensitive) == 0; });
    if (found == indexes.cend()) {
        RaiseError(QStringLiteral("SetIndexName: Table ") + DatabaseName + TableName
            + QStringLiteral(" does not have an index named: ") + name);
    }
    FCompoundIndex = found->Expression.contains(IsAdt() ? QLatin1Char(';') : QLatin1Char('+'));
    TAdsTable::SetIndexName(name);
    FCurrentIndex = IndexName();
    First();
    Refresh();
}

QString TOrnAdsTable::GetKey()
{
    if (IndexDefs().isEmpty() || State() == TDataSetState::Insert) {
        return {};
    }
    const TIndexDef& primary = IndexDefs()[GetIndexOrder(FPrimaryIndex)];
    if (IsAdt()) {
        QString key = QString::fromUtf8(ExtractKey(primary.Name)).left(4082);
        key.replace(QChar(0), QChar(255));
        return key;
    }
    QString expression = primary.Expression;
    expression.replace(QLatin1Char(';'), QLatin1Char('+'));
    return EvaluateKey(expression).left(4083);
}

void TOrnAdsTable::SaveMemoToStrings(const QString& field)
{
    CheckActive(QStringLiteral("SaveMemoToStrings"));
    FMemoLines.clear();
    const QString text = FieldValue(field).toString();
    if (!text.isEmpty()) {
        FMemoLines = text.split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
        if (FMemoLines.last().isEmpty()) {
            FMemoLines.removeLast();
        }
    }
}

void TOrnAdsTable::SetField(
    const QString& routine, const QString& field, const QVariant& value, const QString& shownValue)
{
    CheckActive(routine);
    if (State() == TDataSetState::Browse) {
        Edit();
    }
    try {
        SetFieldValue(field, value);
    } catch (const EADSDatabaseError&) {
        throw;
    } catch (const std::exception&) {
        QString message
            = QStringLiteral("Field ") + field.toUpper() + QStringLiteral(" not defined in ") + TableName;
        if (!shownValue.isNull()) {
            message += QLatin1Char('\r') + QStringLiteral("String Value=") + shownValue;
        }
        throw common::Exception(message);
    }
}

void TOrnAdsTable::sBool(const QString& field, bool value)
{
    SetField(QStringLiteral("sBool"), field, value, QString());
}

void TOrnAdsTable::sStr(const QString& field, const QString& value)
{
    SetField(QStringLiteral("sStr"), field, value, value.isNull() ? QStringLiteral("") : value);
}

bool TOrnAdsTable::vBool(const QString& field)
{
    CheckActive(QStringLiteral("vBool"));
    return FieldValue(field).toBool();
}

qint64 TOrnAdsTable::vInt(const QString& field)
{
    CheckActive(QStringLiteral("vInt"));
    const QVariant value = FieldValue(field);
    return value.metaType().id() == QMetaType::Double ? static_cast<qint64>(value.toDouble())
                                                      : value.toLongLong();
}

double TOrnAdsTable::vReal(const QString& field)
{
    CheckActive(QStringLiteral("vReal"));
    return FieldValue(field).toDouble();
}

QString TOrnAdsTable::vStr(const QString& field)
{
    CheckActive(QStringLiteral("vStr"));
    const QVariant value = FieldValue(field);
    switch (value.metaType().id()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("MM/dd/yyyy"));
    case QMetaType::QDateTime:
        return value.toDateTime().toString(QStringLiteral("MM/dd/yyyy HH:mm:ss"));
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return value.toString();
    }
}

} // namespace vmr::data
