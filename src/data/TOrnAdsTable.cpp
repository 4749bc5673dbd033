#include "data/TOrnAdsTable.h"

#include "common/Exception.h"
#include "common/FileUtils.h"
#include "common/Messages.h"
#include "common/TextUtils.h"
#include "data/AdsErrorCodes.h"
#include "data/EADSDatabaseError.h"
#include "data/TAdsSettings.h"

#include <QDate>
#include <QDateTime>
#include <QRegularExpression>
#include <QThread>

namespace vmr::data {

namespace {

struct TTypeLetter {
    char Letter;
    const char* Name;
};

constexpr TTypeLetter kTypeLetters[] = {
    {'A', "AutoInc"},
    {'B', "Binary"},
    {'C', "Char"},
    {'D', "Date"},
    {'E', "Double"},
    {'I', "Integer"},
    {'L', "Logical"},
    {'M', "Memo"},
    {'N', "Numeric"},
    {'T', "TimeStamp"},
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

void TOrnAdsTable::NotAvailable(const QString& routine) const
{
    RaiseError(QStringLiteral("%1: table maintenance is not available in this version (table %2)")
                   .arg(routine, TableName));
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
            typeName = QLatin1String(entry.Name);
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
    NotAvailable(QStringLiteral("CreateDB"));
}

void TOrnAdsTable::EnsureMemoFile()
{
}

bool TOrnAdsTable::StructureMatches()
{
    NotAvailable(QStringLiteral("StructureMatches"));
}

bool TOrnAdsTable::IndexesMatch()
{
    NotAvailable(QStringLiteral("IndexesMatch"));
}

void TOrnAdsTable::Restructure()
{
    NotAvailable(QStringLiteral("Restructure"));
}

void TOrnAdsTable::Reindex()
{
    NotAvailable(QStringLiteral("Reindex"));
}

void TOrnAdsTable::ExportRec(bool, const QString&, bool)
{
    NotAvailable(QStringLiteral("ExportRec"));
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
        ExportRec(false, FChangeExportSkip, false);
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

bool TOrnAdsTable::FindKey(const QList<QVariant>& values)
{
    CheckActive(QStringLiteral("FindKey"));
    try {
        return TAdsTable::FindKey(values);
    } catch (const EADSDatabaseError& error) {
        if (error.Code() != AdsErrorCodes::IndexOrIntegrity) {
            throw;
        }
        Repair(error, [this] { Reindex(); });
    }
    TAdsTable::SetIndexName(FCurrentIndex);
    return TAdsTable::FindKey(values);
}

void TOrnAdsTable::FindNearest(const QList<QVariant>& values)
{
    CheckActive(QStringLiteral("FindNearest"));
    try {
        TAdsTable::FindNearest(values);
        return;
    } catch (const EADSDatabaseError& error) {
        if (error.Code() != AdsErrorCodes::IndexOrIntegrity) {
            throw;
        }
        Repair(error, [this] { Reindex(); });
    }
    SetIndexName(FCurrentIndex);
    TAdsTable::FindNearest(values);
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
