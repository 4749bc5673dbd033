/*
 * Appends entries to the log table and describes them by site, user and source record. LogInfo and
 * LogError call WriteEntry, which appends a record, lets FillEntry set and post it, and then
 * echoes the text to the callbacks. FillEntry uses CopySourceFields to take over fields from a
 * product table or the in-memory report record, as the static list of source kinds directs. Site,
 * user and source kind each have a lasting value and a one-shot value that the next entry uses up.
 * LogEvent wraps these steps for the process-wide log and drops what fails.
 */
#include "data/ComLog.h"

#include "common/DateUtils.h"
#include "common/MachineInfo.h"
#include "common/Messages.h"
#include "common/StartupSettings.h"
#include "common/TextUtils.h"
#include "data/ProductTables.h"

#include <QDate>
#include <QTime>
#include <array>
#include <vector>

namespace vmr::data {

using namespace common;

std::unique_ptr<ComLog> gComLog;
// When true, WriteEntry holds the log's mutex from the append to the post. The setters and Echo
// run outside that lock.
bool gLogLocking = false;

namespace {

constexpr int kErrorLogNumber = 2;
constexpr int kKeepDays = -1;

// Where a copied value comes from.
enum class TFrom {
    Field, // the source record's field Source
    SourceSite, // gSourceSite
    ReportsField, // field Source of the REPORTS table
    FaxQField, // field Source of the FAXQ table
    UpperField, // field Source in upper case
    JoinedFields, // fields Source and Second, one after the other
    Addendum, // "ADDENDUM #" + field Source, only when that is not empty
};

// One field to copy into the log record. With only Target given, the source field has the same
// name; Second is read for JoinedFields alone and must be set there.
struct TCopy {
    const char* Target;
    TFrom From = TFrom::Field;
    const char* Source = nullptr; // nullptr: the field named like the target
    const char* Second = nullptr;
};

// Slot is a pointer to a member, so the table is looked up in gProductTables at each entry rather
// than fixed when the list is built. Domain must stay false where Slot is nullptr, because the
// DOMAIN step uses the table without testing it.
struct TSourceKind {
    const char* Name;
    TOrnAdsTable* TProductTables::*Slot; // nullptr: the in-memory report record
    bool Domain;
    std::vector<TCopy> Copies;
};

// Shared by the kinds whose source calls the patient name PTNAME; FAXQ has its own NAME field and
// does not use it.
const TCopy kName{"NAME", TFrom::Field, "PTNAME"};

// The position in this list is the kind number that callers pass, counted from 1: REPORTS is 1,
// FAXQ is 7 and STATS is 11. Add new kinds at the end and raise the array size, since an insertion
// further up would renumber those after it.
const std::array<TSourceKind, 11>& SourceKinds()
{
    static const std::array<TSourceKind, 11> kinds{{
        {"REPORTS", &TProductTables::Reports, true,
            {{"SITE"}, {"STATUSDESC"}, {"REVQUEUE"}, {"SCRIBE"}, {"TRANS_DATE"}, {"TRANS_TIME"}, {"DOCTOR"},
                {"REPT_TYPE"}, kName, {"ACCTNO"}, {"MRUN"}, {"VMRJOB"}, {"ORIGJOB"}, {"REPORTKEY"},
                {"ORDERNO"}, {"OTHER1", TFrom::Addendum, "ADDENDUM"}}},
        {"REPINDEX", &TProductTables::RepIndex, true,
            {{"SITE"}, {"STATUSDESC", TFrom::ReportsField, "STATUSDESC"}, {"SCRIBE"}, {"REVQUEUE"},
                {"TRANS_DATE"}, {"TRANS_TIME"}, {"DOCTOR"}, {"REPT_TYPE"}, kName, {"ACCTNO"}, {"MRUN"},
                {"VMRJOB"}, {"ORIGJOB"}, {"REPORTKEY"}}},
        {"USERLOG", &TProductTables::UserLog, true,
            {{"SITE"}, {"SCRIBE", TFrom::Field, "ORIGSCRIBE"}, {"TRANS_DATE"}, {"TRANS_TIME"}, {"DOCTOR"},
                {"REPT_TYPE"}, kName, {"ACCTNO"}, {"MRUN"}, {"VMRJOB"}, {"ORIGJOB"}}},
        {"VOICE", &TProductTables::Voice, true,
            {{"SITE"}, {"SCRIBE"}, {"REVQUEUE"}, {"TRANS_DATE"}, {"TRANS_TIME"}, {"DOCTOR"}, {"REPT_TYPE"},
                kName, {"ACCTNO"}, {"MRUN"}, {"REPORTKEY"}, {"VMRJOB"}, {"ORIGJOB"},
                {"OTHER1", TFrom::Field, "SUBJECT"}}},
        {"MPI", &TProductTables::Mpi, false,
            {{"SITE", TFrom::SourceSite}, kName, {"ACCTNO"}, {"MRUN"}, {"OTHER1", TFrom::Field, "VISITDT"},
                {"OTHER2", TFrom::Field, "PATSERV"}}},
        {"ORDERS", &TProductTables::Orders, false,
            {{"SITE", TFrom::SourceSite}, {"ORDERNO"}, {"ACCTNO", TFrom::Field, "PATIENTID"},
                {"DOCTOR", TFrom::Field, "ORDERDR"}, {"OTHER1", TFrom::Field, "EXAMDESC"},
                {"OTHER2", TFrom::Field, "EXAMDATE"}}},
        {"FAXQ", &TProductTables::FaxQ, true,
            {{"SITE"}, {"NAME", TFrom::UpperField, "NAME"}, {"OTHER1", TFrom::Field, "ADDRCODE"},
                {"OTHER2", TFrom::JoinedFields, "FAXAREA", "FAXPHONE"}}},
        {"FAXDTL", &TProductTables::FaxDtl, false,
            {{"SITE", TFrom::Field, "REPTSITE"}, {"SCRIBE"}, {"TRANS_DATE"}, {"TRANS_TIME"}, {"REPT_TYPE"},
                {"ACCTNO"}, {"MRUN"}, {"VMRJOB"}, {"ORIGJOB"}, {"DOCTOR"}, kName, {"REPORTKEY"},
                {"OTHER1", TFrom::FaxQField, "ADDRCODE"}}},
        {"dmREPORTS", nullptr, false,
            {{"SITE"}, {"SCRIBE"}, {"TRANS_DATE"}, {"TRANS_TIME"}, {"DOCTOR"}, {"REPT_TYPE"}, kName,
                {"ACCTNO"}, {"MRUN"}, {"VMRJOB"}, {"ORIGJOB"}, {"REPORTKEY"}}},
        {"DISTRIB", &TProductTables::Distrib, true,
            {{"SITE"}, {"SCRIBE"}, {"TRANS_DATE"}, {"TRANS_TIME"}, {"DOCTOR"}, {"REPT_TYPE"}, kName,
                {"ACCTNO"}, {"MRUN"}, {"VMRJOB"}, {"ORIGJOB"}, {"REPORTKEY"}}},
        {"STATS", &TProductTables::Stats, true,
            {{"SITE"}, {"STATUSDESC"}, {"REVQUEUE"}, {"SCRIBE"}, {"TRANS_DATE"}, {"TRANS_TIME"}, {"DOCTOR"},
                {"REPT_TYPE"}, kName, {"ACCTNO"}, {"MRUN"}, {"VMRJOB"}, {"ORIGJOB"}, {"REPORTKEY"},
                {"ORDERNO"}}},
    }};
    return kinds;
}

bool IsOpen(const TOrnAdsTable* table)
{
    return table != nullptr && table->Active();
}

// For fields taken from a table other than the entry's own source. If that table is missing or
// closed, the text is empty and the rest of the copy goes on.
QString FieldText(TOrnAdsTable* table, const char* field)
{
    return IsOpen(table) ? table->vStr(QLatin1String(field)) : QString();
}

QString RecordText(const char* field)
{
    const QVariant value = gReportRecord.value(QLatin1String(field));
    // Dates get a fixed month-first form instead of the default text of QVariant: 5 March 2024
    // becomes "03/05/2024".
    if (value.metaType().id() == QMetaType::QDate) {
        return value.toDate().toString(QStringLiteral("MM/dd/yyyy"));
    }
    return value.isValid() ? value.toString() : QString();
}

// Leaves the lock also when a step of the write fails.
class TOptionalLock {
public:
    // The decision is stored as a pointer, so the destructor unlocks exactly when the constructor
    // locked, even if gLogLocking changes in between.
    TOptionalLock(std::mutex& mutex, bool take) : FMutex(take ? &mutex : nullptr)
    {
        if (FMutex != nullptr) {
            FMutex->lock();
        }
    }
    ~TOptionalLock()
    {
        if (FMutex != nullptr) {
            FMutex->unlock();
        }
    }
    TOptionalLock(const TOptionalLock&) = delete;
    TOptionalLock& operator=(const TOptionalLock&) = delete;

private:
    std::mutex* FMutex;
};

// Returns the one-shot value if one is waiting and clears it, else the lasting one. A marker text
// stands for "none waiting", so an empty one-shot is a real value and blanks the field for one
// entry.
QString TakeOneShot(QString& oneShot, const QString& permanent)
{
    if (oneShot == QLatin1String(ComLog::NoOneShot)) {
        return permanent;
    }
    const QString value = oneShot;
    oneShot = QLatin1String(ComLog::NoOneShot);
    return value;
}

} // namespace

ComLog::ComLog() = default;

ComLog::~ComLog()
{
    // An exception that left the destructor would end the process.
    try {
        if (FTable.Active()) {
            FTable.CloseTable();
        }
    } catch (...) {
        // The log goes away quietly even when its server is gone.
    }
}

// A one-shot site applies to the next entry that is filled in and leaves the lasting site alone.
// Setting a lasting site also discards a one-shot that is still waiting.
void ComLog::SetSite(const QString& site, bool oneShot)
{
    if (oneShot) {
        FOneShotSite = site;
    } else {
        FSite = site;
        FOneShotSite = QLatin1String(NoOneShot);
    }
}

void ComLog::SetUser(const QString& user, bool oneShot)
{
    if (oneShot) {
        FOneShotUser = user;
    } else {
        FUser = user;
        FOneShotUser = QLatin1String(NoOneShot);
    }
}

// Works like SetSite, but 0 is the marker for "none waiting". A one-shot of 0 therefore cannot
// suppress a lasting kind; the lasting kind is used.
void ComLog::SetSourceKind(quint8 kind, bool oneShot)
{
    if (oneShot) {
        FOneShotKind = kind;
    } else {
        FSourceKind = kind;
        FOneShotKind = 0;
    }
}

void ComLog::LogInfo(const QString& source, const QString& message)
{
    Q_UNUSED(source);
    WriteEntry(0, message);
}

// WriteEntry returns quietly when the log table is closed, so the message still reaches ErrorLog
// then. ErrorLog gets the lasting site, because a one-shot site is used up by the table entry.
void ComLog::LogError(const QString& source, const QString& message)
{
    WriteEntry(2, message);
    ErrorLog(source, FSite, message, kErrorLogNumber, kKeepDays, false);
}

void ComLog::WriteEntry(int level, const QString& message)
{
    // Returning here leaves the one-shot values and the bad mark in place for the next entry that
    // can be written.
    if (!FTable.Active()) {
        return;
    }
    QString text = message;
    // Keeps the message on one line. "A\r\nB" first becomes "A. \nB" and then "A.  B", with two
    // spaces.
    ReplaceAll(text, QStringLiteral("\r"), QStringLiteral(". "));
    ReplaceAll(text, QStringLiteral("\n"), QStringLiteral(" "));
    {
        TOptionalLock lock(FLock, gLogLocking);
        FTable.AppendRec();
        try {
            FillEntry(level, text);
        } catch (...) {
            // A half-filled record would be posted by the next append.
            if (FTable.State() != TDataSetState::Browse) {
                FTable.Cancel();
            }
            throw;
        }
    }
    // Runs only after the entry is posted and the lock released, so a callback that logs does not
    // wait on a mutex its own thread holds. The echo is in upper case even when FKeepCase stores
    // the text unchanged.
    Echo(text.toUpper());
}

// Sets the fields of the record that WriteEntry has just appended and posts it; called while any
// lock is held. One-shot values are cleared as they are read, so they are not restored if a later
// step raises.
void ComLog::FillEntry(int level, const QString& text)
{
    // One clock reading serves both fields; two readings around midnight could pair the old date
    // with the new time.
    const QDateTime now = FClock();
    const QDate date = now.date();
    const QTime time = now.time();
    FTable.sStr(QStringLiteral("SERVERNAME"), ComputerName());
    FTable.sStr(QStringLiteral("DATE"), FormatDate(date.year(), date.month(), date.day()));
    const QString clock = time.toString(QStringLiteral("HH:mm:ss"));
    if (gProgramName == QLatin1String("QVCLIENT") || gProgramName == QLatin1String("QVSOLO")) {
        FTable.sStr(QStringLiteral("TIME"),
            SixDigitText(clock) + QLatin1Char('.')
                + RightChars(QString::number(time.msecsSinceStartOfDay()), 3));
    } else {
        FTable.sStr(QStringLiteral("TIME"), clock);
    }
    FTable.sStr(QStringLiteral("ROUTINE"), gProcessId);
    FTable.sStr(QStringLiteral("LEVEL"), QString::number(level));
    FTable.sStr(QStringLiteral("MSG"), FKeepCase ? text : text.toUpper());
    FTable.sStr(QStringLiteral("SITE"), TakeOneShot(FOneShotSite, FSite));
    FTable.sStr(QStringLiteral("USER"), TakeOneShot(FOneShotUser, FUser));
    FTable.sBool(QStringLiteral("BAD"), FBad);
    // The mark applies to a single entry.
    FBad = false;
    const quint8 kind = FOneShotKind != 0 ? FOneShotKind : FSourceKind;
    // Clears the one-shot kind on leaving the function, also when copying or posting raises, so
    // that it cannot attach to a later entry.
    struct TResetOneShot {
        quint8& Kind;
        ~TResetOneShot() { Kind = 0; }
    } resetOneShot{FOneShotKind};
    if (kind != 0) {
        CopySourceFields(kind);
    }
    FTable.PostRec();
}

// Fills the source columns of the open log record but does not post it. An unknown kind or a
// closed source table leaves these columns alone, and the entry is still posted without them.
void ComLog::CopySourceFields(quint8 kind)
{
    if (kind < 1 || kind > SourceKinds().size()) {
        return;
    }
    const TSourceKind& source = SourceKinds()[kind - 1];
    // Stays nullptr for the in-memory report record, which tells the lambda below to read through
    // RecordText instead.
    TOrnAdsTable* table = source.Slot != nullptr ? gProductTables.*source.Slot : nullptr;
    if (source.Slot != nullptr && !IsOpen(table)) {
        return;
    }
    const auto value = [&](const char* field) {
        return table != nullptr ? table->vStr(QLatin1String(field)) : RecordText(field);
    };
    FTable.sStr(QStringLiteral("SOURCE"), QLatin1String(source.Name));
    // Not every source table needs a DOMAIN column, so its presence is tested first. An error
    // while copying it is ignored and the other fields follow.
    if (source.Domain && table->FieldIndex(QStringLiteral("DOMAIN")) >= 0) {
        try {
            FTable.sStr(QStringLiteral("DOMAIN"), table->vStr(QStringLiteral("DOMAIN")));
        } catch (const std::exception&) {
        }
    }
    for (const TCopy& copy : source.Copies) {
        const char* field = copy.Source != nullptr ? copy.Source : copy.Target;
        QString text;
        switch (copy.From) {
        case TFrom::Field:
            text = value(field);
            break;
        case TFrom::SourceSite:
            text = gSourceSite;
            break;
        case TFrom::ReportsField:
            text = FieldText(gProductTables.Reports, field);
            break;
        case TFrom::FaxQField:
            text = FieldText(gProductTables.FaxQ, field);
            break;
        case TFrom::UpperField:
            text = value(field).toUpper();
            break;
        case TFrom::JoinedFields:
            // Joined without a separator: "555" and "0100" give "5550100".
            text = value(field) + value(copy.Second);
            break;
        case TFrom::Addendum:
            text = value(field);
            if (text.trimmed().isEmpty()) {
                // Skips the assignment at the end of the loop, so OTHER1 is not set for a report
                // without an addendum number.
                continue;
            }
            text = QStringLiteral("ADDENDUM #") + text;
            break;
        }
        FTable.sStr(QLatin1String(copy.Target), text);
    }
}

// Each callback is optional and tested by itself; the leading spaces differ by target.
void ComLog::Echo(const QString& message)
{
    if (FStatusBar) {
        FStatusBar(FStatusPanel, QStringLiteral("  ") + message);
    }
    if (FEchoText1) {
        FEchoText1(QStringLiteral(" ") + message);
    }
    if (FEchoText2) {
        FEchoText2(message);
    }
}

// Logs one event with its own kind, user and site. It overwrites the log's lasting values and
// clears them afterwards, so values set earlier with the setters do not survive a call.
void LogEvent(const QString& message, int kind, bool error)
{
    if (!gComLog || !gComLog->FTable.Active()) {
        return;
    }
    try {
        gComLog->SetSourceKind(static_cast<quint8>(kind), false);
        gComLog->SetUser(gCurrentUser, false);
        // With the site table missing or closed, the event is logged with an empty site.
        gComLog->SetSite(
            IsOpen(gProductTables.Site) ? gProductTables.Site->vStr(QStringLiteral("SITE")) : QString(),
            false);
        if (error) {
            gComLog->LogError(QString(), message);
        } else {
            gComLog->LogInfo(QString(), message);
        }
    } catch (...) {
        // An event that cannot be stored is dropped: logging never stops the work.
    }
    // Reached after success and failure alike, so later entries do not inherit this event's kind,
    // user or site.
    gComLog->SetSourceKind(0, false);
    gComLog->SetUser(QString(), false);
    gComLog->SetSite(QString(), false);
}

} // namespace vmr::data
