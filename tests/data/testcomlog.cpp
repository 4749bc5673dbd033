/*
 * Writes events through gComLog and LogEvent, then reads them back from the log table with Records
 * and from the error-log files with ErrorLogLines. The log depends on process-wide state (program
 * name, process id, current user, product tables), so init sets it up with a new log table before
 * each test and data row, and cleanup takes it down again. PutSource fills the product tables from
 * which events copy their source fields. The program also starts itself twice as a child process,
 * to have two writers on one table.
 */
#include "TChildProcess.h"
#include "common/FileUtils.h"
#include "common/MachineInfo.h"
#include "common/Messages.h"
#include "common/StartupSettings.h"
#include "data/ComLog.h"
#include "data/ProductTables.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace vmr::data;
using namespace vmr::common;
using vmr::testing::RunChild;

namespace {

// As the first argument this makes main run RunLoggingChild instead of the tests.
const QString kChildSwitch = QStringLiteral("--log-child");
// Events written by each child; the parent expects the same number of distinct messages from each.
constexpr int kChildEvents = 100;

// The log table in folder, made when missing, opened by a fresh gComLog.
void OpenLog(const QString& folder)
{
    gComLog = std::make_unique<ComLog>();
    CommLog_Table& log = gComLog->FTable;
    log.DatabaseName = AddBackslash(folder);
    log.TableName = QStringLiteral("commlog");
    log.DefineFields();
    // An existing table is kept, so the child processes add to the table that the parent's init
    // has already made.
    if (!log.Exists()) {
        log.CreateTable(log.FieldDefString());
    }
    log.OpenTable();
}

QStringList ErrorLogLines()
{
    // Lines end in CRLF and empty parts are dropped, so an empty list means that nothing was
    // written, or that the folder does not exist yet.
    QStringList lines;
    QDirIterator it(ErrorLogFolder(), {QStringLiteral("*.2")}, QDir::Files);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly)) {
            lines += QString::fromUtf8(file.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        }
    }
    return lines;
}

// The fields of every record, each value trimmed; "" for an empty one.
QList<QVariantMap> Records()
{
    QList<QVariantMap> records;
    CommLog_Table& log = gComLog->FTable;
    // Refreshed before counting, because twoProcessesLoseNoRecord reads records that other
    // processes have appended since this table was opened.
    log.Refresh();
    const int count = log.RecordCount();
    log.First();
    for (int i = 0; i < count; ++i, log.Next()) {
        QVariantMap record;
        for (const auto& field : log.Fields()) {
            record.insert(field.Name, log.vStr(field.Name).trimmed());
        }
        records << record;
    }
    return records;
}

// "NAME=value;NAME=value"
QVariantMap Fields(const char* text)
{
    QVariantMap fields;
    for (const QString& pair : QString::fromUtf8(text).split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // The name ends at the first equals sign and the value is all that follows, so "OTHER1="
        // gives an empty value, which the source tests use to demand a blank field. A value cannot
        // hold a semicolon.
        fields.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    }
    return fields;
}

// Gives a pointer to member, so that PutSource can set the slot in gProductTables by its name. A
// name that is not in the map gives a null pointer to member, which must not be applied to an
// object.
TOrnAdsTable* TProductTables::*SlotNamed(const QString& name)
{
    static const QMap<QString, TOrnAdsTable * TProductTables::*> kSlots{
        {QStringLiteral("REPORTS"), &TProductTables::Reports},
        {QStringLiteral("REPINDEX"), &TProductTables::RepIndex},
        {QStringLiteral("USERLOG"), &TProductTables::UserLog}, {QStringLiteral("MPI"), &TProductTables::Mpi},
        {QStringLiteral("FAXQ"), &TProductTables::FaxQ}, {QStringLiteral("FAXDTL"), &TProductTables::FaxDtl},
        {QStringLiteral("SITE"), &TProductTables::Site}};
    return kSlots.value(name);
}

int RunLoggingChild(const QString& folder, const QString& name)
{
    // The process id ends up in the ROUTINE field, by which the parent tells the two children's
    // records apart.
    gProcessId = name;
    OpenLog(folder);
    for (int i = 0; i < kChildEvents; ++i) {
        gComLog->LogInfo(QString(), QStringLiteral("event %1").arg(i));
    }
    // Destroys the log while main's application object still exists, instead of leaving it to the
    // destruction of globals.
    gComLog.reset();
    return 0;
}

} // namespace

class TestComLog : public QObject {
    Q_OBJECT

private:
    QTemporaryDir FDir;
    // Owns the tables made by PutSource; gProductTables holds plain pointers to them.
    std::vector<std::unique_ptr<TOrnAdsTable>> FSources;
    // Numbers the folders f1, f2 and so on, so that no test or data row meets the files of an
    // earlier one.
    int FCounter = 0;

    QString NewFolder()
    {
        const QString folder = FDir.filePath(QStringLiteral("f%1").arg(++FCounter));
        QDir().mkpath(folder);
        return folder;
    }

    // A product table in slot with one record of text fields.
    void PutSource(const QString& slot, const QVariantMap& values)
    {
        auto table = std::make_unique<TOrnAdsTable>();
        table->DatabaseName = AddBackslash(NewFolder());
        table->TableName = slot.toLower();
        QStringList definition;
        // Every field becomes a 40-character text field named after its key: {SITE: NORTH} gives
        // "SITE,Char,40,0". A field left out of values is missing from the table altogether, which
        // failedWriteIsSwallowedByLogEvent needs.
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            definition << it.key() + QStringLiteral(",Char,40,0");
        }
        table->CreateTable(definition.join(QLatin1Char(';')));
        table->OpenTable();
        table->AppendRec();
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            table->sStr(it.key(), it.value().toString());
        }
        table->PostRec();
        // The plain pointer is stored before ownership moves to FSources; the move does not change
        // the table's address, so the slot stays valid until cleanup.
        gProductTables.*SlotNamed(slot) = table.get();
        FSources.push_back(std::move(table));
    }

private slots:
    void initTestCase() { QVERIFY(FDir.isValid()); }

    void init()
    {
        // Clearing comes first, since the program name, process id and folders set below would
        // otherwise be at risk of being wiped again.
        ClearStartupSettings();
        gProgramName = QStringLiteral("VELMORA-PRINT");
        gProcessId = QStringLiteral("4242");
        // NewFolder makes the parent folder only; errors/ itself is not created here.
        SetErrorLogFolder(NewFolder() + QStringLiteral("/errors/"));
        OpenLog(NewFolder());
    }

    void cleanup()
    {
        gComLog.reset();
        // The slots are emptied before FSources frees the tables, so that no slot is left pointing
        // to a destroyed table.
        gProductTables = TProductTables();
        gReportRecord.clear();
        gCurrentUser.clear();
        gSourceSite.clear();
        FSources.clear();
    }

    void lostConnectionEvent()
    {
        // With true as its third argument LogEvent stores level 2 and adds a line to the error
        // log. With false, as in logEventTakesUserAndSiteAndResetsThem, the level is 0 and no line
        // is written.
        LogEvent(QStringLiteral("Lost connection to Database server"), 0, true);
        const auto records = Records();
        QCOMPARE(records.size(), 1);
        const QVariantMap& record = records.first();
        QCOMPARE(record[QStringLiteral("LEVEL")], QStringLiteral("2"));
        QCOMPARE(record[QStringLiteral("MSG")], QStringLiteral("LOST CONNECTION TO DATABASE SERVER"));
        QCOMPARE(record[QStringLiteral("ROUTINE")], QStringLiteral("4242"));
        // The computer name is cut to 20 characters in the record, so the expected value is cut
        // the same way.
        QCOMPARE(record[QStringLiteral("SERVERNAME")], ComputerName().left(20));
        for (const char* empty : {"SITE", "USER", "SOURCE", "TIMESTAMP"}) {
            QCOMPARE(record[QLatin1String(empty)].toString(), QString());
        }
        QCOMPARE(record[QStringLiteral("BAD")], QStringLiteral("False"));
        const QStringList lines = ErrorLogLines();
        QCOMPARE(lines.size(), 1);
        QVERIFY2(lines.first().endsWith(QStringLiteral("^LOST CONNECTION TO DATABASE SERVER")),
            qPrintable(lines.first()));

        // With the log table closed an event is dropped completely: no record, and no error-log
        // line either, although this is an error event. Both counts therefore stay at 1.
        gComLog->FTable.CloseTable();
        LogEvent(QStringLiteral("Dropped"), 0, true);
        gComLog->FTable.OpenTable();
        QCOMPARE(Records().size(), 1);
        QCOMPARE(ErrorLogLines().size(), 1);
    }

    void oneShotValuesApplyToOneEvent()
    {
        // The second argument separates lasting values (false) from values for one event (true).
        // The first event takes A1 and bob, and the second falls back to the lasting B2 and ann,
        // which the one-shot values did not overwrite. FBad also falls back to False after one
        // event.
        gComLog->SetSite(QStringLiteral("B2"), false);
        gComLog->SetUser(QStringLiteral("ann"), false);
        gComLog->SetSite(QStringLiteral("A1"), true);
        gComLog->SetUser(QStringLiteral("bob"), true);
        gComLog->FBad = true;
        gComLog->LogInfo(QString(), QStringLiteral("first"));
        gComLog->LogInfo(QString(), QStringLiteral("second"));
        const auto records = Records();
        QCOMPARE(records[0][QStringLiteral("SITE")], QStringLiteral("A1"));
        QCOMPARE(records[0][QStringLiteral("USER")], QStringLiteral("bob"));
        QCOMPARE(records[0][QStringLiteral("BAD")], QStringLiteral("True"));
        QCOMPARE(records[0][QStringLiteral("LEVEL")], QStringLiteral("0"));
        QCOMPARE(records[1][QStringLiteral("SITE")], QStringLiteral("B2"));
        QCOMPARE(records[1][QStringLiteral("USER")], QStringLiteral("ann"));
        QCOMPARE(records[1][QStringLiteral("BAD")], QStringLiteral("False"));
        QVERIFY(ErrorLogLines().isEmpty());
    }

    void messageTextRules_data()
    {
        QTest::addColumn<bool>("keepCase");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("echoed");
        // A line break becomes a full stop and two spaces, in the record and in the echo alike.
        QTest::newRow("line break") << false << QStringLiteral("Printer\r\nready")
                                    << QStringLiteral("PRINTER.  READY") << QStringLiteral("PRINTER.  READY");
        // FKeepCase affects the stored text only; the echo is in capitals either way.
        QTest::newRow("keep case") << true << QStringLiteral("Printer ready")
                                   << QStringLiteral("Printer ready") << QStringLiteral("PRINTER READY");
        // The record holds the first 200 characters of the message, while the echo gets all 250.
        QTest::newRow("cut to the field") << false << QString(250, QLatin1Char('x'))
                                          << QString(200, QLatin1Char('X')) << QString(250, QLatin1Char('X'));
    }

    void messageTextRules()
    {
        QFETCH(bool, keepCase);
        QFETCH(QString, message);
        QFETCH(QString, stored);
        QFETCH(QString, echoed);
        QStringList echoes;
        gComLog->FKeepCase = keepCase;
        gComLog->FStatusPanel = 2;
        // Puts the panel number in front of the text, so one string shows both that FStatusPanel
        // was passed on and what was displayed.
        gComLog->FStatusBar
            = [&](int panel, const QString& text) { echoes << QString::number(panel) + text; };
        gComLog->FEchoText1 = [&](const QString& text) { echoes << text; };
        gComLog->FEchoText2 = [&](const QString& text) { echoes << text; };
        gComLog->LogInfo(QString(), message);
        QCOMPARE(Records().first()[QStringLiteral("MSG")].toString(), stored);
        // The three receivers are called in this order and get different indents: two spaces for
        // the status bar (after the panel number 2), one for FEchoText1 and none for FEchoText2.
        QCOMPARE(echoes, (QStringList{QStringLiteral("2  ") + echoed, QStringLiteral(" ") + echoed, echoed}));
    }

    void timeFollowsTheProgram_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("stored");
        const QTime morning(10, 15, 2, 345);
        // QVCLIENT and QVSOLO get a compact time with milliseconds, other program names a time
        // with colons and whole seconds.
        QTest::newRow("QVCLIENT") << "QVCLIENT" << morning << "101502.345";
        QTest::newRow("QVSOLO") << "QVSOLO" << morning << "101502.345";
        QTest::newRow("this program") << "VELMORA-PRINT" << morning << "10:15:02";
        // The milliseconds are not padded: 50 ms after midnight is stored as "000000.50", not
        // "000000.050".
        QTest::newRow("just after midnight") << "QVCLIENT" << QTime(0, 0, 0, 50) << "000000.50";
    }

    void timeFollowsTheProgram()
    {
        QFETCH(QString, program);
        QFETCH(QTime, time);
        QFETCH(QString, stored);
        gProgramName = program;
        // A fixed clock makes the stored text predictable. The date is 3 January, so "01/03/2027"
        // also proves that the month comes first.
        gComLog->FClock = [time] { return QDateTime(QDate(2027, 1, 3), time); };
        gComLog->LogInfo(QString(), QStringLiteral("tick"));
        const QVariantMap record = Records().first();
        QCOMPARE(record[QStringLiteral("TIME")].toString(), stored);
        QCOMPARE(record[QStringLiteral("DATE")].toString(), QStringLiteral("01/03/2027"));
    }

    // The source record's fields copied by kind; closed or missing sources write nothing.
    void sourceKinds_data()
    {
        // The expected map names just the fields to compare, and an empty value there demands a
        // blank field. Fields that it leaves out are not checked.
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("slot");
        QTest::addColumn<QVariantMap>("source");
        QTest::addColumn<QVariantMap>("expected");
        // The addendum number becomes text, 2 giving "ADDENDUM #2", and PTNAME is copied to NAME
        // with its letter case kept.
        QTest::newRow("1 REPORTS")
            << 1 << "REPORTS"
            << Fields("DOMAIN=D1;SITE=S1;STATUSDESC=TRANSCRIBED;REVQUEUE=Q;SCRIBE=MT;TRANS_DATE=01/02/"
                      "2027;TRANS_TIME=08:00:00;DOCTOR=DR;REPT_TYPE=XR;PTNAME=Doe, "
                      "Jane;ACCTNO=A;MRUN=M;VMRJOB=J;ORIGJOB=O;REPORTKEY=K;ORDERNO=N;ADDENDUM=2")
            << Fields("SOURCE=REPORTS;DOMAIN=D1;SITE=S1;NAME=Doe, Jane;TRANS_DATE=01/02/2027;OTHER1=ADDENDUM "
                      "#2;ORDERNO=N;REPORTKEY=K");
        // A REPORTS table without a DOMAIN field is accepted and leaves DOMAIN blank, and a blank
        // ADDENDUM leaves OTHER1 blank instead of giving a bare "ADDENDUM #".
        QTest::newRow("1 without addendum, no DOMAIN")
            << 1 << "REPORTS"
            << Fields("SITE=S1;STATUSDESC=;REVQUEUE=;SCRIBE=;TRANS_DATE=;TRANS_TIME=;DOCTOR=;REPT_TYPE=;"
                      "PTNAME=;ACCTNO=;MRUN=;VMRJOB=;ORIGJOB=;REPORTKEY=;ORDERNO=;ADDENDUM=")
            << Fields("SOURCE=REPORTS;DOMAIN=;SITE=S1;OTHER1=");
        // The scribe comes from ORIGSCRIBE here, not from a field named SCRIBE.
        QTest::newRow("3 USERLOG") << 3 << "USERLOG"
                                   << Fields("SITE=S3;ORIGSCRIBE=OS;TRANS_DATE=;TRANS_TIME=;DOCTOR=;REPT_"
                                             "TYPE=;PTNAME=P;ACCTNO=;MRUN=;VMRJOB=V;ORIGJOB=")
                                   << Fields("SOURCE=USERLOG;SCRIBE=OS;NAME=P;VMRJOB=V");
        // This table has no SITE field, so the site is taken from gSourceSite, which the test sets
        // to GS.
        QTest::newRow("5 MPI") << 5 << "MPI"
                               << Fields("PTNAME=P;ACCTNO=A;MRUN=M;VISITDT=01/01/2027;PATSERV=ER")
                               << Fields("SOURCE=MPI;SITE=GS;NAME=P;OTHER1=01/01/2027;OTHER2=ER");
        // The name is put in capitals, unlike a patient's name in the rows above, and area and
        // phone are joined: 555 and 1234 give 5551234.
        QTest::newRow("7 FAXQ")
            << 7 << "FAXQ"
            << Fields("DOMAIN=D7;SITE=S7;NAME=Clinic West;ADDRCODE=AC;FAXAREA=555;FAXPHONE=1234")
            << Fields("SOURCE=FAXQ;DOMAIN=D7;NAME=CLINIC WEST;OTHER1=AC;OTHER2=5551234");
        // The site comes from REPTSITE. The event is still written without a FAXQ table, with
        // OTHER1 left blank.
        QTest::newRow("8 FAXDTL, FAXQ missing")
            << 8 << "FAXDTL"
            << Fields("REPTSITE=RS;SCRIBE=;TRANS_DATE=;TRANS_TIME=;REPT_TYPE=;ACCTNO=;MRUN=;VMRJOB=;ORIGJOB=;"
                      "DOCTOR=;PTNAME=;REPORTKEY=RK")
            << Fields("SOURCE=FAXDTL;SITE=RS;REPORTKEY=RK;OTHER1=");
        // Kind 9 reads the gReportRecord map instead of a table; a field that the map lacks, such
        // as SCRIBE, stays blank.
        QTest::newRow("9 report record") << 9 << "" << Fields("SITE=S9;PTNAME=Roe;VMRJOB=J9")
                                         << Fields("SOURCE=dmREPORTS;SITE=S9;NAME=Roe;VMRJOB=J9;SCRIBE=");
        QTest::newRow("2 REPINDEX, table missing") << 2 << "" << QVariantMap() << Fields("SOURCE=");
        QTest::newRow("kind 12") << 12 << "" << QVariantMap() << Fields("SOURCE=");
    }

    void sourceKinds()
    {
        QFETCH(int, kind);
        QFETCH(QString, slot);
        QFETCH(QVariantMap, source);
        QFETCH(QVariantMap, expected);
        gSourceSite = QStringLiteral("GS");
        if (kind == 9) {
            gReportRecord = source;
        } else if (!slot.isEmpty()) {
            PutSource(slot, source);
        }
        // The kind is set for one event: the first record gets the source fields, the second has a
        // blank SOURCE, and FOneShotKind is back at 0.
        gComLog->SetSourceKind(static_cast<quint8>(kind), true);
        gComLog->LogInfo(QString(), QStringLiteral("with source"));
        gComLog->LogInfo(QString(), QStringLiteral("without"));
        const auto records = Records();
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            QCOMPARE(records[0][it.key()].toString(), it.value().toString());
        }
        QCOMPARE(records[1][QStringLiteral("SOURCE")].toString(), QString());
        QCOMPARE(gComLog->FOneShotKind, quint8(0));
    }

    void logEventTakesUserAndSiteAndResetsThem()
    {
        PutSource(QStringLiteral("SITE"), {{QStringLiteral("SITE"), QStringLiteral("NORTH")}});
        gCurrentUser = QStringLiteral("jdoe");
        LogEvent(QStringLiteral("Report printed"), 0, false);
        const QVariantMap record = Records().first();
        QCOMPARE(record[QStringLiteral("SITE")].toString(), QStringLiteral("NORTH"));
        QCOMPARE(record[QStringLiteral("USER")].toString(), QStringLiteral("jdoe"));
        QCOMPARE(record[QStringLiteral("LEVEL")].toString(), QStringLiteral("0"));
        // LogEvent clears the site, user and source kind after the event, so a later direct
        // LogInfo does not inherit them.
        QCOMPARE(gComLog->FSite, QString());
        QCOMPARE(gComLog->FUser, QString());
        QCOMPARE(gComLog->FSourceKind, quint8(0));
        QVERIFY(ErrorLogLines().isEmpty());
    }

    // A source table without a field it must give: LogEvent drops the event and the error-log
    // line, and leaves no half-filled record behind for the next event.
    void failedWriteIsSwallowedByLogEvent()
    {
        // Kind 3 reads USERLOG, and this table has SITE but none of the other fields which that
        // kind copies, so the write fails partway.
        PutSource(QStringLiteral("USERLOG"), {{QStringLiteral("SITE"), QStringLiteral("S")}});
        LogEvent(QStringLiteral("Broken source"), 3, true);
        QCOMPARE(Records().size(), 0);
        QVERIFY(ErrorLogLines().isEmpty());
        // Browse state shows that the unfinished append was given up; the next event then adds
        // exactly one record of its own.
        QCOMPARE(gComLog->FTable.State(), TDataSetState::Browse);
        LogEvent(QStringLiteral("Next"), 0, false);
        const auto records = Records();
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first()[QStringLiteral("MSG")].toString(), QStringLiteral("NEXT"));
    }

    void twoProcessesLoseNoRecord()
    {
        // The parent keeps this table open while both children append to it, so three processes
        // share the file.
        const QString folder = gComLog->FTable.DatabaseName;
        QProcess first;
        QProcess second;
        const QString program = QCoreApplication::applicationFilePath();
        first.start(program, {kChildSwitch, folder, QStringLiteral("first")});
        second.start(program, {kChildSwitch, folder, QStringLiteral("second")});
        QVERIFY(first.waitForFinished(120000));
        QVERIFY(second.waitForFinished(120000));
        QCOMPARE(first.exitCode(), 0);
        QCOMPARE(second.exitCode(), 0);
        // Sets hold distinct messages, so a record lost or overwritten by the other process leaves
        // fewer than 100 entries, and a duplicate cannot hide the loss.
        QMap<QString, QSet<QString>> byProcess;
        for (const QVariantMap& record : Records()) {
            byProcess[record[QStringLiteral("ROUTINE")].toString()].insert(
                record[QStringLiteral("MSG")].toString());
        }
        // QMap keys are sorted, so the comparison does not depend on which child wrote first. It
        // also shows that no record carries any other process id.
        QCOMPARE(byProcess.keys(), (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
        QCOMPARE(byProcess[QStringLiteral("first")].size(), kChildEvents);
        QCOMPARE(byProcess[QStringLiteral("second")].size(), kChildEvents);
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The child's arguments (switch, folder, name) are recognized before Qt Test sees the command
    // line, which it would try to read as its own options.
    if (argc == 4 && QString::fromLocal8Bit(argv[1]) == kChildSwitch) {
        return RunLoggingChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    TestComLog test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "testcomlog.moc"
