/*
 * Exercises the table wrapper TOrnAdsTable on SQLite files and on a private PostgreSQL server, and
 * checks some connection settings that need neither. The process has two roles: started with the
 * child switch and four more arguments it plays one scripted part as a second process, otherwise
 * it runs the settings tests and hands a factory for the table tests to RunOnBothEngines. The
 * server pointer given to that factory picks the engine, and tests branch on whether it is null.
 * Fixtures create, index and fill a table in a fresh folder; a test then drives it and compares
 * raised errors as pairs of code and message. Global hooks and flags changed by a test outlive it
 * unless they are put back.
 */
#include "TChildProcess.h"
#include "TPrivatePostgres.h"
#include "TScriptedUserInterface.h"
#include "TestDatabase.h"
#include "common/Exception.h"
#include "common/Messages.h"
#include "data/AdsErrorCodes.h"
#include "data/EADSDatabaseError.h"
#include "data/Maintenance.h"
#include "data/TAdsConnection.h"
#include "data/TAdsSettings.h"
#include "data/TOrnAdsTable.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <sys/mount.h>

using namespace vmr::data;
using vmr::common::TYesNoCancel;
using vmr::testing::PrivateServerSettings;
using vmr::testing::RunChild;
using vmr::testing::TPrivatePostgres;
using vmr::testing::TScriptedUserInterface;

namespace {

const QString kChildSwitch = QStringLiteral("--table-child");
// Definitions are separated by semicolons, and each reads name, type, length, decimals. Expected
// values elsewhere rest on these lengths: LAST with 12 and FIRST with 10 make keys of 22
// characters, and the eight fields appear as .FIELDS 8 in an export. Changing a length here means
// changing the padded keys in the tests.
const QString kPeople = QStringLiteral("LAST,Char,12,0;FIRST,Char,10,0;BORN,Date,8,0;VISITS,Integer,4,0;"
                                       "FEE,Numeric,8,2;ACTIVE,Logical,1,0;NOTES,Memo,10,0;ID,AutoInc,4,0");

// Builds the values of a compound seek, one per index part in order: two texts seek on LAST and
// FIRST, a single text on the leading part alone.
QVariantList Texts(std::initializer_list<const char*> texts)
{
    QVariantList values;
    for (const char* text : texts) {
        values.append(QString::fromUtf8(text));
    }
    return values;
}

QByteArray FileHash(const QString& path)
{
    QFile file(path);
    // An unreadable file gives an empty array. That cannot be confused with a hash, because
    // SHA-256 gives 32 bytes even for a file of length zero.
    if (!file.open(QIODevice::ReadOnly)) {
        return {};
    }
    return QCryptographicHash::hash(file.readAll(), QCryptographicHash::Sha256);
}

// The message of the error the call raises, with its code; "no error" when none.
template <typename TCall>
QPair<int, QString> ErrorOf(TCall call)
{
    try {
        call();
    } catch (const EADSDatabaseError& error) {
        // Handlers are tried in order, so an EADSDatabaseError is caught here first and keeps its
        // own code. The handler below has no code to pass on and reports -1, which lets a test
        // tell the two kinds apart: fieldErrors expects -1 for an unknown field and 1 for a post
        // outside edit mode.
        return {error.Code(), error.Message()};
    } catch (const vmr::common::Exception& error) {
        return {-1, error.Message()};
    }
    return {0, QStringLiteral("no error")};
}

// A table whose appends and locks fail as often as a test says.
class TFlakyTable : public TOrnAdsTable {
public:
    // The first AppendFailures calls are refused and the next one reaches the real table. The
    // attempts are counted from the object's creation and never reset, so a test sets the failure
    // counts before the calls it measures and must not append or lock through these methods in
    // between.
    int AppendFailures = 0;
    int LockFailures = 0;
    int AppendAttempts = 0;
    int LockAttempts = 0;

    void Append() override
    {
        ++AppendAttempts;
        if (AppendAttempts <= AppendFailures) {
            // A refused append is raised as an exception, while a refused lock is returned as a
            // code, so the two overrides imitate different ways of failing.
            throw vmr::common::Exception(QStringLiteral("append refused"));
        }
        TOrnAdsTable::Append();
    }

    int LockRecord() override
    {
        ++LockAttempts;
        // With LockFailures at 7, calls 1 to 7 return the locked code without touching the engine
        // and call 8 takes the real lock.
        return LockAttempts <= LockFailures ? AdsErrorCodes::RecordLocked : TOrnAdsTable::LockRecord();
    }
};

// A product table as descendants declare it: fields and required indexes.
class TPeopleTable : public TOrnAdsTable {
public:
    // Kept apart from FFieldDefs so that a test can swap the declaration after the table has been
    // created. DefineFields copies it over FFieldDefs, so a direct change to FFieldDefs would be
    // lost at the next DefineFields, while a change made here survives.
    QStringList Declared = kPeople.split(QLatin1Char(';'));

    TPeopleTable()
    {
        // These entries are what IndexesMatch compares with the stored table, and what OpenTable
        // builds when it creates the table or finds an index gone. Tests refer to them by
        // position: entry 0 is PRIMARY and entry 1 is BYBORN.
        FRequiredIndexes
            = {{QStringLiteral("PRIMARY"), QStringLiteral("UPPER(LAST)+FIRST"), QString(), false, false},
                {QStringLiteral("BYBORN"), QStringLiteral("DTOS(BORN)"), QString(), false, false}};
    }
    QString ClassName() const override { return QStringLiteral("TPeopleTable"); }
    void DefineFields() override { FFieldDefs = Declared; }
};

// The people table with a field dropped, one added and one made longer.
const QString kPeopleRestructured
    = QStringLiteral("LAST,Char,20,0;FIRST,Char,10,0;BORN,Date,8,0;EMAIL,Char,30,0;"
                     "FEE,Numeric,8,2;ACTIVE,Logical,1,0;NOTES,Memo,10,0;ID,AutoInc,4,0");

// The child of the two-process tests: opens the table and reports what locking record 1 gives.
int RunChildScenario(const QStringList& arguments)
{
    // Four arguments are needed, in this order: action, socket folder, database folder, table
    // name. The socket folder is empty for SQLite files. Results go to standard output one per
    // line, since that is what the parent compares, so any extra output would break its checks.
    const QString& action = arguments[0];
    const QString& socketFolder = arguments[1];
    // Declared before the table, so that it is destroyed after it; the table holds only a raw
    // pointer to the connection.
    std::unique_ptr<TAdsConnection> connection;
    TOrnAdsTable table;
    if (!socketFolder.isEmpty()) {
        connection
            = std::make_unique<TAdsConnection>(PrivateServerSettings(socketFolder), TAdsServerType::Remote);
        table.SetConnectionObject(connection.get());
    }
    table.DatabaseName = arguments[2];
    table.TableName = arguments[3];
    // Here the plain table only carries the names and is never opened. The work is done by a
    // TPeopleTable, because rebuilding needs a class that declares fields and indexes.
    if (action == QLatin1String("restructure-and-die")) {
        TPeopleTable people;
        people.SetConnectionObject(connection.get());
        people.DatabaseName = table.DatabaseName;
        people.TableName = table.TableName;
        people.Declared = kPeopleRestructured.split(QLatin1Char(';'));
        // The hook is the only way into the middle of the copy. It ends the process on the first
        // report of 50 percent or more, so the table must hold enough records for progress to be
        // reported before the copy is done.
        gProgressBar = [](int percent) {
            if (percent >= 50) {
                std::_Exit(0); // killed in the middle of the copy
            }
        };
        // With this flag OpenTable compares the stored structure with the declared one. They
        // differ in LAST, VISITS and EMAIL, so opening the table starts the restructuring.
        people.FCheckStructure = true;
        try {
            people.OpenTable();
        } catch (const vmr::common::Exception& error) {
            std::printf("error %s\n", error.what());
        }
        // Reached only when the copy was not cut short, whether it finished or raised an error.
        // The parent takes exit code 0 as proof that the process died inside the copy, so this
        // path must return something else.
        return 1;
    }
    try {
        table.OpenTable();
        if (action == QLatin1String("hold-open")) {
            std::printf("open\n");
            // Output to a pipe is buffered, so without the flush the parent would wait in vain for
            // the line that tells it the table is open.
            std::fflush(stdout);
            // Blocks with the table still open. When the parent closes its end of the pipe,
            // getchar returns at end of file and the normal return closes the table.
            std::getchar(); // until the parent closes standard input
            return 0;
        }
        table.GetRec(1);
        std::printf("lock %d\n", table.LockRecord());
        // Must come before _Exit, which does not flush the streams; otherwise the lock result of
        // lock-and-die would be lost.
        std::fflush(stdout);
        if (action == QLatin1String("lock-and-die")) {
            std::_Exit(0); // no clean-up at all, as a crash
        }
    } catch (const vmr::common::Exception& error) {
        std::printf("error %s\n", error.what());
        return 1;
    }
    return 0;
}

} // namespace

class TestOrnAdsTable : public QObject {
    Q_OBJECT

public:
    TestOrnAdsTable(TPrivatePostgres* server) : FServer(server) { }

private:
    // Not owned. Null or not is the one switch between the engines, read through OnServer.
    TPrivatePostgres* FServer; // null: the SQLite files
    // Removed with everything in it when the test object is destroyed, so tests do not delete
    // their own tables.
    QTemporaryDir FRoot;
    // The session shared by the tables of the server run; it stays null for SQLite files. Tables
    // get the raw pointer, so it has to outlive them.
    std::unique_ptr<TAdsConnection> FConnection;
    int FCounter = 0;

    bool OnServer() const { return FServer != nullptr; }

    QString NewFolder()
    {
        // The counter gives each call a new folder, tables_1/, tables_2/ and so on, so tables with
        // the same name in different tests do not meet. The slash at the end is needed because
        // folder and table name are joined as they stand, as the expected message with
        // /data/tables/people shows.
        const QString folder = FRoot.filePath(QStringLiteral("tables_%1").arg(++FCounter)) + QLatin1Char('/');
        QDir().mkpath(folder);
        return folder;
    }

    void Configure(TAdsTable& table, const QString& folder, const QString& name,
        TAdsTableType type = TAdsTableType::Default)
    {
        // Only fills in the properties; nothing is opened or created here. It has to run before
        // CreateTable or OpenTable, which depend on the folder, name, type and connection.
        table.DatabaseName = folder;
        table.TableName = name;
        table.TableType = type;
        if (OnServer()) {
            table.SetConnectionObject(FConnection.get());
        }
    }

    // A table of people with a primary index, made with the client and opened by the wrapper.
    std::unique_ptr<TOrnAdsTable> People(TAdsTableType type = TAdsTableType::Default,
        const QString& primary = QStringLiteral("UPPER(LAST)+FIRST"), const QStringList& names = {})
    {
        auto table = std::make_unique<TOrnAdsTable>();
        Configure(*table, NewFolder(), QStringLiteral("people"), type);
        // The order matters. The table is created and opened plainly, gets both indexes, and is
        // closed before OpenTable opens it again, so that the indexes exist when the wrapper opens
        // it. Tests such as compoundSeeks then seek without choosing an index and rely on PRIMARY
        // being the current one.
        table->CreateTable(kPeople);
        table->Open();
        table->AddIndex({QStringLiteral("PRIMARY"), primary, QString(), false, false});
        table->AddIndex({QStringLiteral("BYBORN"), QStringLiteral("DTOS(BORN)"), QString(), false, false});
        table->Close();
        table->OpenTable();
        for (const QString& name : names) {
            // Each entry reads first name, last name, birth date, separated by single blanks. A
            // part left out becomes an empty string, because value() returns a default beyond the
            // end of the list. Records are appended in the order given, so "the first name in the
            // list" is record 1, whatever the index order.
            const QStringList parts = name.split(QLatin1Char(' '));
            table->AppendRec();
            table->sStr(QStringLiteral("FIRST"), parts.value(0));
            table->sStr(QStringLiteral("LAST"), parts.value(1));
            table->sStr(QStringLiteral("BORN"), parts.value(2));
            table->PostRec();
        }
        return table;
    }

    QString ServerFolder() const { return OnServer() ? FServer->SocketFolder() : QString(); }

    // A second cursor on the same table, on a server session of its own.
    void ConfigureSecond(TAdsTable& second, const TAdsTable& first, TAdsConnection& session)
    {
        // Configure attaches the shared session, which is then replaced on the server. The second
        // cursor needs its own session, because PostgreSQL does not let the locks of one session
        // block that same session. For SQLite files the session argument is not used at all.
        Configure(second, first.DatabaseName, first.TableName);
        if (OnServer()) {
            second.SetConnectionObject(&session);
        }
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FRoot.isValid());
        if (OnServer()) {
            FConnection = std::make_unique<TAdsConnection>(
                PrivateServerSettings(FServer->SocketFolder()), TAdsServerType::Remote);
            FConnection->Connect();
        }
    }

    // Drops the shared session after the last test, while the test object itself still exists.
    void cleanupTestCase() { FConnection.reset(); }

    void addField_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("result");
        // The name and the type letter may be in either case; the definition stores the name in
        // upper case and the type written out. So "name", "c", 10, 0 becomes NAME,Char,10,0.
        QTest::newRow("lower-case char") << "name"
                                         << "c" << 10 << 0 << "NAME,Char,10,0";
        QTest::newRow("numeric") << "TurnTime"
                                 << "N" << 10 << 2 << "TURNTIME,Numeric,10,2";
        QTest::newRow("double without length") << "x"
                                               << "E" << 0 << 0 << "X,Double,0,0";
        // An unknown letter is not refused at this point: the type part is simply left empty. The
        // refusal comes later, when such a definition reaches CreateDB, as hostileDeclarations
        // checks.
        QTest::newRow("unknown letter") << "odd"
                                        << "Q" << 4 << 0 << "ODD,,4,0";
        QTest::newRow("memo") << "notes"
                              << "m" << 10 << 0 << "NOTES,Memo,10,0";
        QTest::newRow("numeric without length")
            << "X"
            << "N" << 0 << 0 << "Field definition cannot have a Length of zero. Field=X";
        // Only an upper-case E may have length zero. The lower-case letter is treated like any
        // other type here and raises the error, whose text keeps the name as the caller wrote it.
        QTest::newRow("lower-case e without length")
            << "y"
            << "e" << 0 << 0 << "Field definition cannot have a Length of zero. Field=y";
    }

    void addField()
    {
        QFETCH(QString, name);
        QFETCH(QString, letter);
        QFETCH(int, length);
        QFETCH(int, decimals);
        QFETCH(QString, result);
        TOrnAdsTable table;
        const auto error = ErrorOf([&] { table.AddField(name, letter, length, decimals); });
        if (error.first == 0) {
            QCOMPARE(table.FFieldDefs, QStringList{result});
        } else {
            QCOMPARE(error, qMakePair(1, result));
            // A refused field must leave the definitions as they were, not half added.
            QVERIFY(table.FFieldDefs.isEmpty());
        }
    }

    void fieldDefString()
    {
        TOrnAdsTable table;
        table.AddField(QStringLiteral("a"), QStringLiteral("C"), 5, 0);
        table.AddField(QStringLiteral("b"), QStringLiteral("D"), 8, 0);
        QCOMPARE(table.FieldDefString(), QStringLiteral("A,Char,5,0;B,Date,8,0"));
    }

    void checkActive_data()
    {
        QTest::addColumn<QString>("databaseName");
        QTest::addColumn<QString>("expected");
        // The text in parentheses names the table as folder plus table name. Without a database
        // name it falls back to the class name, even though TableName is set.
        QTest::newRow("no database name")
            << QString() << "Cannot perform this operation (vStr) on a closed dataset (TOrnAdsTable)";
        QTest::newRow("folder and table")
            << "/data/tables/"
            << "Cannot perform this operation (vStr) on a closed dataset (/data/tables/people)";
    }

    void checkActive()
    {
        QFETCH(QString, databaseName);
        QFETCH(QString, expected);
        TOrnAdsTable table;
        table.DatabaseName = databaseName;
        table.TableName = QStringLiteral("people");
        QCOMPARE(ErrorOf([&] { table.vStr(QStringLiteral("LAST")); }), qMakePair(1, expected));
    }

    void fieldsRoundTrip()
    {
        auto table = People();
        table->AppendRec();
        // Eighteen characters go into a field of 12. The value is cut without an error to
        // "Abernathy-Lo", and the field name may be written in lower case.
        table->sStr(QStringLiteral("last"), QStringLiteral("Abernathy-Longname"));
        table->sStr(QStringLiteral("FIRST"), QStringLiteral("Ann"));
        table->sStr(QStringLiteral("BORN"), QStringLiteral("03/14/1961"));
        table->sStr(QStringLiteral("VISITS"), QStringLiteral("12"));
        table->sStr(QStringLiteral("FEE"), QStringLiteral("12.345"));
        table->sBool(QStringLiteral("ACTIVE"), true);
        table->sStr(QStringLiteral("NOTES"), QStringLiteral("line one\r\nline two\nline three"));
        table->PostRec();
        // Read after the post, when the new record has its number. It is used to find the record
        // again after reopening, and it equals the ID field, since the table is new and both start
        // at 1.
        const qint64 recordNumber = table->RecNo();
        table->CloseTable();
        if (OnServer()) {
            // After CloseTable the connection is handed over again before the table is reopened.
            // The other server tests that reopen a table in this way do the same.
            table->SetConnectionObject(FConnection.get());
        }
        table->OpenTable();
        table->GetRec(recordNumber);
        QCOMPARE(table->vStr(QStringLiteral("LAST")), QStringLiteral("Abernathy-Lo"));
        QCOMPARE(table->vStr(QStringLiteral("born")), QStringLiteral("03/14/1961"));
        QCOMPARE(table->vInt(QStringLiteral("VISITS")), 12);
        // The field has two decimals, so 12.345 is stored rounded to 12.35 and not cut to 12.34.
        QCOMPARE(table->vReal(QStringLiteral("FEE")), 12.35);
        QCOMPARE(table->vBool(QStringLiteral("ACTIVE")), true);
        QCOMPARE(table->vInt(QStringLiteral("ID")), recordNumber);
        table->SaveMemoToStrings(QStringLiteral("NOTES"));
        // Both kinds of line end in the memo, CR LF and a lone LF, separate lines and are not part
        // of them.
        QCOMPARE(table->FMemoLines,
            (QStringList{
                QStringLiteral("line one"), QStringLiteral("line two"), QStringLiteral("line three")}));
        // The key follows the index expression part by part, each padded to its field length:
        // ABERNATHY-LO fills its 12 characters, and Ann gets seven blanks to make 10. UPPER
        // applies to LAST alone, so the first name keeps its case.
        QCOMPARE(table->GetKey(), QStringLiteral("ABERNATHY-LOAnn       "));
    }

    void appendRetries_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<int>("pauses");
        QTest::addColumn<bool>("raises");
        QTest::newRow("first try") << 0 << 1 << 0 << false;
        // The first retry comes at once; only later retries are preceded by a pause. One failure
        // therefore means 2 attempts and no pause, two failures 3 attempts and 1 pause, and 62
        // failures 63 attempts and 61 pauses. The 63rd attempt is the last one, so with 1000
        // failures the counts are the same but the error is raised.
        QTest::newRow("fails once") << 1 << 2 << 0 << false;
        QTest::newRow("fails twice") << 2 << 3 << 1 << false;
        QTest::newRow("fails 62 times") << 62 << 63 << 61 << false;
        QTest::newRow("keeps failing") << 1000 << 63 << 61 << true;
    }

    void appendRetries()
    {
        QFETCH(int, failures);
        QFETCH(int, attempts);
        QFETCH(int, pauses);
        QFETCH(bool, raises);
        TFlakyTable table;
        Configure(table, NewFolder(), QStringLiteral("flaky"));
        table.CreateTable(QStringLiteral("NAME,Char,10,0"));
        table.OpenTable();
        QList<int> sleeps;
        // Replaces the real wait, so that a minute of retries takes no time and the length of each
        // pause can be checked. The hook refers to a local list, which is declared after the
        // table, so no retry may run once this function is leaving.
        table.FSleep = [&](int milliseconds) { sleeps.append(milliseconds); };
        table.AppendFailures = failures;
        table.FOldKey = QStringLiteral("old");
        const auto error = ErrorOf([&] { table.AppendRec(); });
        QCOMPARE(table.AppendAttempts, attempts);
        // The parentheses matter: this is a list of as many elements as there are pauses, each
        // 1000. Braces would make a list of two numbers.
        QCOMPARE(sleeps, QList<int>(pauses, 1000));
        // The old key is emptied by AppendRec in each row, also when the append fails in the end,
        // so no key of an earlier record can get into the export of a new one.
        QVERIFY(table.FOldKey.isEmpty());
        if (raises) {
            QCOMPARE(
                error, qMakePair(1, QStringLiteral("Unable to do Append for table: flaky after 60 seconds")));
        } else {
            QCOMPARE(error.first, 0);
            QCOMPARE(table.State(), TDataSetState::Insert);
        }
    }

    void rlockRetries_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<bool>("ask");
        QTest::addColumn<int>("yesAnswers");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<int>("pauses");
        QTest::addColumn<int>("questions");
        QTest::addColumn<QString>("message");
        QTest::newRow("free") << 0 << false << 0 << 1 << 0 << 0 << QString();
        // Unlike an append, a lock waits before its first retry: one failure gives 2 attempts and
        // 1 pause. With the default of 60 seconds it gives up after 62 attempts with 61 pauses
        // between them.
        QTest::newRow("busy once") << 1 << false << 0 << 2 << 1 << 0 << QString();
        QTest::newRow("busy for good")
            << 1000 << false << 0 << 62 << 61 << 0
            << "RLock: Unable to lock record for table: people after 60 seconds. Key=SMITH       John      ";
        // When the user is asked, the question takes the place of the pause. Seven failures mean
        // seven questions, each answered yes, no pause, and success on attempt 8.
        QTest::newRow("asked, yes until free") << 7 << true << 7 << 8 << 0 << 7 << QString();
        // Three answers are scripted, so the first three refusals lead to another try. The fourth
        // question finds no yes left and ends in the abort message after 4 attempts.
        QTest::newRow("asked, no") << 1000 << true << 3 << 4 << 0 << 4
                                   << "RLock: User aborted attempt to lock record in table: people";
    }

    void rlockRetries()
    {
        QFETCH(int, failures);
        QFETCH(bool, ask);
        QFETCH(int, yesAnswers);
        QFETCH(int, attempts);
        QFETCH(int, pauses);
        QFETCH(int, questions);
        QFETCH(QString, message);
        TFlakyTable table;
        Configure(table, NewFolder(), QStringLiteral("people"));
        table.CreateTable(kPeople);
        table.Open();
        table.AddIndex(
            {QStringLiteral("PRIMARY"), QStringLiteral("UPPER(LAST)+FIRST"), QString(), false, false});
        table.OpenTable();
        table.AppendRec();
        table.sStr(QStringLiteral("LAST"), QStringLiteral("Smith"));
        table.sStr(QStringLiteral("FIRST"), QStringLiteral("John"));
        table.PostRec();
        QList<int> sleeps;
        // Set after the record has been posted, so that only the pauses of RLock are collected.
        table.FSleep = [&](int milliseconds) { sleeps.append(milliseconds); };
        TScriptedUserInterface ui;
        ui.Answers = QList<TYesNoCancel>(yesAnswers, TYesNoCancel::Yes);
        // The attempts are counted from the creation of the table. The row for a free record
        // expects exactly 1, so the append and post above must not go through LockRecord.
        table.LockFailures = failures;
        const auto error = ErrorOf([&] { table.RLock(ask); });
        QCOMPARE(table.LockAttempts, attempts);
        QCOMPARE(sleeps, QList<int>(pauses, 1000));
        QCOMPARE(ui.Questions, QStringList(questions, QStringLiteral("people record is locked. Try again?")));
        QCOMPARE(error, message.isEmpty() ? qMakePair(0, QStringLiteral("no error")) : qMakePair(1, message));
    }

    void locksBetweenProcesses()
    {
        auto table = People(TAdsTableType::Default, QStringLiteral("UPPER(LAST)+FIRST"),
            {QStringLiteral("John Smith 01/02/1970")});
        const QStringList where{ServerFolder(), table->DatabaseName, table->TableName};
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();

        table->GetRec(1);
        table->RLock(false);
        // The child is this same program started with the switch. While the parent holds the lock
        // on record 1, the child's LockRecord must return a nonzero code at once and not wait.
        auto child = RunChild(QStringList{kChildSwitch, QStringLiteral("lock")} + where, environment);
        QVERIFY2(child.Finished, qPrintable(child.Errors));
        QCOMPARE(child.Lines, QStringList{QStringLiteral("lock 5035")});

        // The lock of an edit ends with its post.
        table->Edit();
        table->sStr(QStringLiteral("FIRST"), QStringLiteral("Jon"));
        table->PostRec();
        child = RunChild(QStringList{kChildSwitch, QStringLiteral("lock")} + where, environment);
        QCOMPARE(child.Lines, QStringList{QStringLiteral("lock 0")});

        // A process that ends while holding a lock does not hold it any more.
        child = RunChild(QStringList{kChildSwitch, QStringLiteral("lock-and-die")} + where, environment);
        QCOMPARE(child.Lines, QStringList{QStringLiteral("lock 0")});
        // The parent takes the lock only after the child has ended. It succeeds although the child
        // left without unlocking, which shows that the lock belongs to the living process or
        // session and is not a mark stored in the table.
        QCOMPARE(table->LockRecord(), 0);
        child = RunChild(QStringList{kChildSwitch, QStringLiteral("lock")} + where, environment);
        QCOMPARE(child.Lines, QStringList{QStringLiteral("lock 5035")});
    }

    void editOfLockedRecord()
    {
        auto table = People(TAdsTableType::Default, QStringLiteral("UPPER(LAST)+FIRST"),
            {QStringLiteral("John Smith 01/02/1970")});
        TAdsConnection other(PrivateServerSettings(ServerFolder()), TAdsServerType::Remote);
        TOrnAdsTable second;
        ConfigureSecond(second, *table, other);
        second.OpenTable();
        table->GetRec(1);
        table->RLock(false);
        second.GetRec(1);
        // Shortens the time limit, which also appears in the message. The pauses are the limit
        // plus one, 3 for 2 seconds, just as rlockRetries counts 61 for 60.
        second.FRetrySeconds = 2;
        int pauses = 0;
        second.FSleep = [&](int) { ++pauses; };
        // No Edit is called first: setting a field of a record that is only being read starts the
        // edit, and that takes the record lock. This is why a plain assignment can raise the RLock
        // error.
        const auto error = ErrorOf([&] { second.sStr(QStringLiteral("FIRST"), QStringLiteral("Jack")); });
        QCOMPARE(error,
            qMakePair(1,
                QStringLiteral("RLock: Unable to lock record for table: people after 2 seconds. Key=SMITH    "
                               "   John      ")));
        QCOMPARE(pauses, 3);
        table->Cancel();
        // The lock was taken with RLock and not by an edit that ends in a post, so it has to be
        // given back explicitly before the second cursor can write.
        table->UnlockRecords();
        second.sStr(QStringLiteral("FIRST"), QStringLiteral("Jack"));
        second.PostRec();
        // The first cursor still holds the values it read earlier; it sees the other session's
        // change once it is refreshed.
        table->Refresh();
        QCOMPARE(table->vStr(QStringLiteral("FIRST")), QStringLiteral("Jack"));
    }

    void exclusiveOpen()
    {
        auto table = People();
        TAdsConnection other(PrivateServerSettings(ServerFolder()), TAdsServerType::Remote);
        TOrnAdsTable second;
        ConfigureSecond(second, *table, other);
        second.Exclusive = true;
        // Exclusive use is refused in both directions: here because another cursor has the table
        // open, and further down an ordinary open is refused because the exclusive one holds it.
        QCOMPARE(ErrorOf([&] { second.OpenTable(); }).first, AdsErrorCodes::TableInUse);
        table->CloseTable();
        second.OpenTable();
        if (OnServer()) {
            table->SetConnectionObject(FConnection.get());
        }
        QCOMPARE(ErrorOf([&] { table->OpenTable(); }).first, AdsErrorCodes::TableInUse);
    }

    void setIndexName_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("firstName");
        QTest::addColumn<QString>("error");
        // The rows share three records, appended as Zoe Young 1990, Adam Brown 1980 and Carl Marsh
        // 1950. By name Adam comes first, by birth date Carl, and in natural order Zoe, so the
        // first name read afterwards tells which order is in force.
        QTest::newRow("empty: the primary index") << ""
                                                  << "PRIMARY"
                                                  << "Adam" << QString();
        QTest::newRow("natural with trailing blanks") << "natural   "
                                                      << ""
                                                      << "Zoe" << QString();
        QTest::newRow("lower case") << "byborn"
                                    << "BYBORN"
                                    << "Carl" << QString();
        QTest::newRow("trailing character 0") << QStringLiteral("primary") + QChar(0) << "PRIMARY"
                                              << "Adam" << QString();
        // Trailing blanks and a trailing character 0 are dropped from the name, but a leading
        // blank is kept and makes the name unknown. The message repeats the name as given, hence
        // the two blanks before PRIMARY.
        QTest::newRow("leading blank")
            << " PRIMARY"
            << ""
            << ""
            << "SetIndexName: Table %1people does not have an index named:  PRIMARY";
        QTest::newRow("unknown") << "BYFEE"
                                 << ""
                                 << ""
                                 << "SetIndexName: Table %1people does not have an index named: BYFEE";
    }

    void setIndexName()
    {
        QFETCH(QString, name);
        QFETCH(QString, current);
        QFETCH(QString, firstName);
        QFETCH(QString, error);
        auto table = People(TAdsTableType::Default, QStringLiteral("UPPER(LAST)+FIRST"),
            {QStringLiteral("Zoe Young 05/05/1990"), QStringLiteral("Adam Brown 05/05/1980"),
                QStringLiteral("Carl Marsh 05/05/1950")});
        table->SetIndexName(QStringLiteral("BYBORN"));
        // Puts the cursor on Zoe, the last by birth date. The rows that expect Adam or Carl thus
        // also show that choosing an index moves to its first record.
        table->Last();
        const auto raised = ErrorOf([&] { table->SetIndexName(name); });
        if (!error.isEmpty()) {
            QCOMPARE(raised, qMakePair(1, error.arg(table->DatabaseName)));
            return;
        }
        QCOMPARE(raised.first, 0);
        QCOMPARE(table->FCurrentIndex, current);
        QCOMPARE(table->IndexName(), current);
        QCOMPARE(table->vStr(QStringLiteral("FIRST")), firstName);
        // PRIMARY joins two fields and counts as compound; BYBORN has one part, and natural order
        // has none.
        QCOMPARE(table->FCompoundIndex, current == QLatin1String("PRIMARY"));
    }

    void setIndexNameWithoutIndexes()
    {
        TOrnAdsTable table;
        Configure(table, NewFolder(), QStringLiteral("plain"));
        table.CreateTable(QStringLiteral("NAME,Char,10,0"));
        table.OpenTable();
        // A table without any index accepts an unknown name silently, unlike the rows above, and
        // stays in natural order with an empty key.
        table.SetIndexName(QStringLiteral("ANYTHING"));
        QCOMPARE(table.IndexName(), QString());
        QCOMPARE(table.GetKey(), QString());
    }

    void compoundSeeks_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("expression");
        QTest::addColumn<QVariantList>("values");
        QTest::addColumn<bool>("nearest");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("landsOn"); // first name; empty: end of file
        // The four records sort by name as Jones Bob, Smith Anna, Smith John, Taylor Zed. The
        // sought value goes through the same function as the index part, so "smith" finds SMITH,
        // while FIRST has no UPPER and must match in case.
        QTest::newRow("both parts") << 0 << "UPPER(LAST)+FIRST" << Texts({"smith", "John"}) << false << true
                                    << "John";
        // With only the last name given, both Smiths match, and the seek lands on the first of
        // them in index order, Anna.
        QTest::newRow("leading part")
            << 0 << "UPPER(LAST)+FIRST" << Texts({"SMITH"}) << false << true << "Anna";
        QTest::newRow("missing, exact")
            << 0 << "UPPER(LAST)+FIRST" << Texts({"SMITHERS"}) << false << false << "";
        // SMITHERS sorts after both SMITH keys, so the nearest record is the next one, Taylor Zed.
        // The exact seek in the row above returns false and leaves the table at end of file; for
        // ZZZ nothing follows, so even the nearest seek ends there.
        QTest::newRow("missing, nearest")
            << 0 << "UPPER(LAST)+FIRST" << Texts({"SMITHERS"}) << true << false << "Zed";
        QTest::newRow("past the end, nearest")
            << 0 << "UPPER(LAST)+FIRST" << Texts({"ZZZ"}) << true << false << "";
        QTest::newRow("ADT segments")
            << int(TAdsTableType::Adt) << "LAST;FIRST" << Texts({"Smith", "John"}) << false << true << "John";
        QTest::newRow("ADT leading segment")
            << int(TAdsTableType::Adt) << "LAST;FIRST" << Texts({"Smith"}) << false << true << "Anna";
        QTest::newRow("name and date")
            << 0 << "UPPER(LAST)+DTOS(BORN)" << QVariantList{QStringLiteral("SMITH"), QDate(1980, 1, 1)}
            << false << true << "John";
        // The index part holds three letters of the name, so "Smi" matches both Smiths. The birth
        // date decides the order between them, and Anna of 1970 comes before John of 1980.
        QTest::newRow("date prefix") << 0 << "LEFT(LAST,3)+DTOS(BORN)" << Texts({"Smi"}) << false << true
                                     << "Anna";
    }

    void compoundSeeks()
    {
        QFETCH(int, type);
        QFETCH(QString, expression);
        QFETCH(QVariantList, values);
        QFETCH(bool, nearest);
        QFETCH(bool, found);
        QFETCH(QString, landsOn);
        auto table = People(static_cast<TAdsTableType>(type), expression,
            {QStringLiteral("John Smith 01/01/1980"), QStringLiteral("Zed Taylor 02/02/1960"),
                QStringLiteral("Anna Smith 03/03/1970"), QStringLiteral("Bob Jones 04/04/1990")});
        if (nearest) {
            table->FindNearest(values);
        } else {
            QCOMPARE(table->FindKey(values), found);
        }
        QCOMPARE(table->Eof(), landsOn.isEmpty());
        if (!landsOn.isEmpty()) {
            QCOMPARE(table->vStr(QStringLiteral("FIRST")), landsOn);
        }
        // The key text of a record finds that record again.
        table->First();
        // Goes to the second record on purpose, so that finding it again from the first one needs
        // a real seek and cannot succeed by standing still.
        table->Next();
        const QString first = table->vStr(QStringLiteral("FIRST"));
        const QString key = table->GetKey();
        table->First();
        QVERIFY(table->SeekKey(key));
        QCOMPARE(table->vStr(QStringLiteral("FIRST")), first);
    }

    void adtKeyByte()
    {
        auto table = People(TAdsTableType::Adt, QStringLiteral("LAST;FIRST"),
            {QStringLiteral("John Smith 01/01/1980"), QStringLiteral("Anna Smith 03/03/1970")});
        table->SetIndexName(QString());
        table->Last();
        const QString key = table->GetKey();
        // For this table type the parts are filled up with character 255 and not with blanks:
        // Smith takes 7 to reach 12, John takes 6 to reach 10. SeekKey must accept the text in
        // exactly this form.
        QCOMPARE(key,
            QStringLiteral("Smith") + QString(7, QChar(255)) + QStringLiteral("John")
                + QString(6, QChar(255)));
        table->First();
        QVERIFY(table->SeekKey(key));
        QCOMPARE(table->vStr(QStringLiteral("FIRST")), QStringLiteral("John"));
        table->Append();
        // A record that is being appended has no stored key yet, so the result is empty and not
        // the key of the record the cursor came from.
        QCOMPARE(table->GetKey(), QString());
        table->Cancel();
    }

    void navigationAndFilter()
    {
        auto table = People(TAdsTableType::Default, QStringLiteral("UPPER(LAST)+FIRST"),
            {QStringLiteral("John Smith 01/01/1980"), QStringLiteral("Zed Taylor 02/02/1960"),
                QStringLiteral("Anna Smith 03/03/1970")});
        QCOMPARE(table->RecordCount(), 3);
        QStringList order;
        for (table->First(); !table->Eof(); table->Next()) {
            order << table->vStr(QStringLiteral("FIRST"));
        }
        QCOMPARE(order, (QStringList{QStringLiteral("Anna"), QStringLiteral("John"), QStringLiteral("Zed")}));
        // Both conditions are needed to single out a record: two Smiths are stored, and only Anna,
        // born in 1970, lies before 1975.
        table->SetFilter(QStringLiteral("LAST = 'Smith' AND BORN < '01/01/1975'"));
        table->SetFiltered(true);
        QCOMPARE(table->RecordCount(), 1);
        QCOMPARE(table->vStr(QStringLiteral("FIRST")), QStringLiteral("Anna"));
        // A filter is data, never SQL.
        const auto refused
            = ErrorOf([&] { table->SetFilter(QStringLiteral("LAST = 'x' OR 1=1; DROP TABLE data")); });
        QCOMPARE(refused.first, AdsErrorCodes::Unsupported);
        // Here the quotes and the OR stand inside a double-quoted literal. The filter is accepted,
        // compares LAST with that whole text and finds nothing. Had the text reached the engine as
        // a condition, all 3 records would have matched.
        table->SetFilter(QStringLiteral("LAST = \"x' OR '1'='1\""));
        QCOMPARE(table->RecordCount(), 0);
        table->SetFiltered(false);
        QCOMPARE(table->RecordCount(), 3);
    }

    void refusedIndexExpressions_data()
    {
        QTest::addColumn<QString>("expression");
        // Each of these must be refused by the expression parser itself, before anything is built.
        // The message quotes the expression in full, and the table keeps the two indexes it had.
        QTest::newRow("other function") << "SUBSTR(LAST,1,3)";
        QTest::newRow("unknown field") << "LAST+MIDDLE";
        QTest::newRow("SQL text") << "LAST); DROP TABLE data; --";
        QTest::newRow("memo field") << "NOTES";
        QTest::newRow("VAL") << "VAL(LAST)";
    }

    void refusedIndexExpressions()
    {
        QFETCH(QString, expression);
        auto table = People();
        const auto error = ErrorOf([&] {
            table->AddIndex({QStringLiteral("ODD"), expression, QString(), false, false});
        });
        QCOMPARE(error.first, AdsErrorCodes::Unsupported);
        QVERIFY2(error.second.contains(QLatin1Char('"') + expression + QLatin1Char('"')),
            qPrintable(error.second));
        QCOMPARE(table->IndexDefs().size(), 2);
    }

    void deleteRecords_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("DBF: hidden deleted mark") << int(TAdsTableType::Default);
        QTest::newRow("ADT: gone") << int(TAdsTableType::Adt);
    }

    void deleteRecords()
    {
        QFETCH(int, type);
        auto table = People(static_cast<TAdsTableType>(type), QStringLiteral("UPPER(LAST)+FIRST"));
        table->DeleteRec(); // an empty table: nothing to do
        QCOMPARE(table->RecordCount(), 0);
        // Both records have an empty last name, so FIRST alone decides their order and Anna is the
        // one deleted.
        for (const QString& first : {QStringLiteral("Anna"), QStringLiteral("Bob")}) {
            table->AppendRec();
            table->sStr(QStringLiteral("FIRST"), first);
            table->PostRec();
        }
        table->First();
        table->DeleteRec();
        QVERIFY(!gAdsSettings.ShowDeleted);
        QCOMPARE(table->RecordCount(), 1);
        QCOMPARE(table->vStr(QStringLiteral("FIRST")), QStringLiteral("Bob"));
        // With deleted records shown, the default type still counts Anna, 2 in all, and First
        // lands on her, so IsDeleted is true. The ADT table has really lost her and counts 1,
        // which leaves the cursor on Bob.
        gAdsSettings.ShowDeleted = true;
        table->First();
        const bool adt = type == int(TAdsTableType::Adt);
        QCOMPARE(table->RecordCount(), adt ? 1 : 2);
        QCOMPARE(table->IsDeleted(), !adt);
        // The setting is global. The next row starts by expecting it to be off.
        gAdsSettings.ShowDeleted = false;
    }

    void fieldErrors()
    {
        auto table = People(TAdsTableType::Default, QStringLiteral("UPPER(LAST)+FIRST"),
            {QStringLiteral("John Smith 01/01/1980")});
        QCOMPARE(ErrorOf([&] { table->sStr(QStringLiteral("xyz"), QStringLiteral("abc")); }),
            qMakePair(-1, QStringLiteral("Field XYZ not defined in people\rString Value=abc")));
        // Setting a field starts an edit even when the field then turns out to be unknown. Without
        // this Cancel, and the one after sBool, the later PostRec would not find the table outside
        // edit mode.
        table->Cancel();
        QCOMPARE(ErrorOf([&] { table->sBool(QStringLiteral("xyz"), true); }),
            qMakePair(-1, QStringLiteral("Field XYZ not defined in people")));
        table->Cancel();
        // ErrorOf would report -1 for this error and could not show its exact type, so it is
        // caught by hand. Reading an unknown field raises the data set's own error, while setting
        // one raises the wrapper's message.
        try {
            table->vStr(QStringLiteral("xyz"));
            QFAIL("no error");
        } catch (const EADSDatabaseError&) {
            QFAIL("the data set's own error was expected");
        } catch (const EDatabaseError& error) {
            QCOMPARE(error.Message(), QStringLiteral("people: Field 'xyz' not found"));
        }
        QCOMPARE(ErrorOf([&] { table->PostRec(); }),
            qMakePair(1,
                QStringLiteral("Dataset not in edit mode. Routine=POSTREC Table=") + table->DatabaseName
                    + QStringLiteral("people")));
        QCOMPARE(ErrorOf([&] { table->GetIndexOrder(QStringLiteral("NONE")); }),
            qMakePair(1, QStringLiteral("GetIndexOrder: Indexname not found in IndexDefs: NONE")));
    }

    void reopenKeepsPlace()
    {
        auto table = People(TAdsTableType::Default, QStringLiteral("UPPER(LAST)+FIRST"),
            {QStringLiteral("John Smith 01/01/1980"), QStringLiteral("Zed Taylor 02/02/1960"),
                QStringLiteral("Anna Smith 03/03/1970")});
        table->SetIndexName(QStringLiteral("BYBORN"));
        table->SetFilter(QStringLiteral("BORN > '01/01/1965'"));
        table->SetFiltered(true);
        // The filter leaves John of 1980 and Anna of 1970, and the order by birth date ends with
        // John. He is record 1, so a table that merely went back to its first record in that order
        // would be on Anna and fail the check.
        table->Last();
        const qint64 recordNumber = table->RecNo();
        table->CloseForReopen();
        QVERIFY(table->FSuspended);
        QVERIFY(!table->Active());
        if (OnServer()) {
            // On a server it is SetConnection that reopens a suspended table; a table in a file
            // has no connection to wait for and calls Reopen. Both must restore the index, the
            // filter and the record.
            table->SetConnection(FConnection.get());
        } else {
            table->Reopen();
        }
        QCOMPARE(table->IndexName(), QStringLiteral("BYBORN"));
        QVERIFY(table->Filtered());
        QCOMPARE(table->RecNo(), recordNumber);
        QCOMPARE(table->RecordCount(), 2);
    }

    void missingAndEncryptedTables()
    {
        TOrnAdsTable table;
        Configure(table, NewFolder(), QStringLiteral("absent"));
        const auto missing = ErrorOf([&] { table.OpenTable(); });
        QCOMPARE(missing.first, AdsErrorCodes::TableNotFound);
        // OpenTable answers a missing table by trying to create it. A plain TOrnAdsTable declares
        // no fields, so the creation fails too, and its reason is added to the first message after
        // a bar.
        QVERIFY2(missing.second.contains(QLatin1String("|CreateDB: No fields defined")),
            qPrintable(missing.second));
        QVERIFY(!table.Exists());

        auto people = People();
        people->CloseTable();
        if (OnServer()) {
            people->SetConnectionObject(FConnection.get());
        }
        people->FPassword = QStringLiteral("secret");
        const auto encrypted = ErrorOf([&] { people->OpenTable(); });
        QCOMPARE(encrypted.first, 1);
        QVERIFY(encrypted.second.contains(QLatin1String("Table people asks for encryption")));
        // The message may say that a password was asked for, but must not contain it.
        QVERIFY(!encrypted.second.contains(QLatin1String("secret")));
    }

    void damagedFiles_data()
    {
        QTest::addColumn<QString>("damage");
        QTest::newRow("not a database") << "text";
        QTest::newRow("truncated") << "truncate";
        QTest::newRow("empty file") << "empty";
    }

    void damagedFiles()
    {
        QFETCH(QString, damage);
        if (OnServer()) {
            QSKIP("table files belong to the SQLite engine");
        }
        auto table = People(TAdsTableType::Default, QStringLiteral("UPPER(LAST)+FIRST"));
        // Enough records with long notes to make the file many pages long, so that cutting it in
        // half takes away real content.
        for (int i = 0; i < 300; ++i) {
            table->AppendRec();
            table->sStr(QStringLiteral("LAST"), QStringLiteral("Name%1").arg(i));
            table->sStr(QStringLiteral("NOTES"), QString(200, QLatin1Char('x')));
            table->PostRec();
        }
        table->CloseTable();
        const QString path = table->Location();
        // The side files of SQLite's write-ahead log could bring back pages that are damaged
        // below, so they go first.
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        {
            // The inner block closes the file before it is hashed and opened by the table. Opening
            // with Truncate already makes the empty file; the text case then writes into it.
            QFile file(path);
            if (damage == QLatin1String("truncate")) {
                QVERIFY(file.resize(file.size() / 2));
            } else {
                QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
                if (damage == QLatin1String("text")) {
                    file.write(QByteArray("Dear doctor,\nthis is a letter, not a table.\n").repeated(100));
                }
            }
        }
        const QByteArray before = FileHash(path);
        const auto error = ErrorOf([&] { table->OpenTable(); });
        // This must hold for the empty file as well, although SQLite takes a file of length zero
        // for a new, empty database and raises nothing by itself. Treating it as one would hide
        // the loss of a table.
        QCOMPARE(error.first, AdsErrorCodes::IndexOrIntegrity);
        QVERIFY2(error.second.startsWith(QLatin1String("Error 7038: Cannot open table file ") + path),
            qPrintable(error.second));
        // A damaged file must be left byte for byte as it was, with no log file beside it, so that
        // it can still be examined or repaired.
        QCOMPARE(FileHash(path), before);
        QVERIFY(!QFile::exists(path + QStringLiteral("-wal")));
        QVERIFY(!table->Active());
    }

    void readOnlyTables()
    {
        if (OnServer()) {
            QSKIP("table files belong to the SQLite engine");
        }
        // A file without its owner's write permission is made writable again, as the read-only
        // attribute is cleared.
        auto table = People(TAdsTableType::Default, QStringLiteral("UPPER(LAST)+FIRST"),
            {QStringLiteral("John Smith 01/01/1980")});
        table->CloseTable();
        const QString path = table->Location();
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup));
        table->OpenTable();
        QCOMPARE(table->RecordCount(), 1);
        table->CloseTable();

        // A read-only filesystem stays read-only: the error says so and nothing changes.
        const QString mountPoint = FRoot.filePath(QStringLiteral("readonly"));
        QDir().mkpath(mountPoint);
        // The filesystem is mounted writable at first, since the table still has to be copied onto
        // it, and is made read-only by the remount below. Mounting needs privileges, so an
        // ordinary user skips the rest.
        if (::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", 0, "size=4m") != 0) {
            QSKIP("mounting a filesystem needs root");
        }
        TOrnAdsTable onMount;
        Configure(onMount, mountPoint + QLatin1Char('/'), QStringLiteral("people"));
        QVERIFY(QFile::copy(path, onMount.Location()));
        QVERIFY(::mount("tmpfs", QFile::encodeName(mountPoint).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY,
                    "size=4m")
            == 0);
        const QByteArray before = FileHash(onMount.Location());
        const auto error = ErrorOf([&] { onMount.OpenTable(); });
        ::umount2(QFile::encodeName(mountPoint).constData(), MNT_DETACH);
        QCOMPARE(error,
            qMakePair(AdsErrorCodes::TableReadOnly,
                QStringLiteral("Error 7013: The table file %1 is read-only").arg(onMount.Location())));
        QVERIFY(!before.isEmpty());
    }

    void missingTableIsCreated()
    {
        QTemporaryDir logs;
        vmr::common::SetErrorLogFolder(logs.path() + QLatin1Char('/'));
        QStringList status;
        // Empty texts are dropped and only messages are compared. The hook refers to the local
        // list and is global, so it is taken away right after OpenTable.
        gProgressStatusBar = [&](const QString& text) {
            if (!text.isEmpty()) {
                status << text;
            }
        };
        TPeopleTable table;
        Configure(table, NewFolder(), QStringLiteral("people"));
        table.OpenTable();
        gProgressStatusBar = nullptr;
        QVERIFY(table.Active());
        QCOMPARE(table.IndexName(), QStringLiteral("PRIMARY"));
        // Opening a missing table creates it from the declaration and builds both required
        // indexes, one status line for each, and makes PRIMARY current.
        QVERIFY(table.StructureMatches());
        QVERIFY(table.IndexesMatch());
        QCOMPARE(status,
            (QStringList{QStringLiteral("Reindexing Table=people  Index=PRIMARY (1 of 2)"),
                QStringLiteral("Reindexing Table=people  Index=BYBORN (2 of 2)")}));
        const QStringList logFiles = QDir(logs.path()).entryList(QDir::Files);
        QCOMPARE(logFiles.size(), 1);
        QFile log(QDir(logs.path()).filePath(logFiles.first()));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains(
            (QStringLiteral("^ADS^") + table.Location().toUpper() + QStringLiteral("^REINDEXED")).toUtf8()));
    }

    void damagedIndexIsRebuilt()
    {
        TPeopleTable table;
        Configure(table, NewFolder(), QStringLiteral("people"));
        table.OpenTable();
        for (const QString& first : {QStringLiteral("Cleo"), QStringLiteral("Abe"), QStringLiteral("Bea")}) {
            table.AppendRec();
            table.sStr(QStringLiteral("LAST"), QStringLiteral("Smith"));
            table.sStr(QStringLiteral("FIRST"), first);
            table.PostRec();
        }
        table.CloseTable();
        // The index's keys vanish, as when an index file is lost.
        const QString drop = OnServer()
            ? QStringLiteral("ALTER TABLE \"%1\".\"people\" DROP COLUMN \"_k_PRIMARY\"")
                  .arg(QFileInfo(table.DatabaseName.chopped(1)).fileName())
            : QStringLiteral("ALTER TABLE data DROP COLUMN \"_k_PRIMARY\"");
        {
            QSqlDatabase db = OnServer()
                ? FConnection->Database()
                : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("raw"));
            if (!OnServer()) {
                db.setDatabaseName(table.Location());
                QVERIFY(db.open());
                // SQLite refuses to drop a column that an index still uses, so the index goes
                // first. PostgreSQL drops such an index together with its column.
                QVERIFY(QSqlQuery(db).exec(QStringLiteral("DROP INDEX i_primary")));
            }
            QSqlQuery query(db);
            QVERIFY2(query.exec(drop), qPrintable(query.lastError().text()));
            if (!OnServer()) {
                db.close();
            }
        }
        // Stands outside the block because Qt wants no QSqlDatabase or QSqlQuery on a connection
        // when it is removed. On the server run no connection has this name and the call does
        // nothing.
        QSqlDatabase::removeDatabase(QStringLiteral("raw"));
        QCOMPARE(ErrorOf([&] {
            // A class without required indexes cannot know how to rebuild the lost one, so for it
            // the open fails. The same table opened through TPeopleTable is repaired from
            // FRequiredIndexes.
            TOrnAdsTable plain;
            Configure(plain, table.DatabaseName, table.TableName);
            plain.Open();
        }).first,
            AdsErrorCodes::IndexOrIntegrity);
        if (OnServer()) {
            table.SetConnectionObject(FConnection.get());
        }
        table.OpenTable();
        QVERIFY(table.IndexesMatch());
        QCOMPARE(table.RecordCount(), 3);
        QVERIFY(table.FindKey({QStringLiteral("SMITH"), QStringLiteral("Bea")}));
        QStringList order;
        for (table.First(); !table.Eof(); table.Next()) {
            order << table.vStr(QStringLiteral("FIRST"));
        }
        QCOMPARE(order, (QStringList{QStringLiteral("Abe"), QStringLiteral("Bea"), QStringLiteral("Cleo")}));
    }

    void reindexRefusedWhileOpen()
    {
        TPeopleTable table;
        Configure(table, NewFolder(), QStringLiteral("people"));
        table.OpenTable();
        TAdsConnection other(PrivateServerSettings(ServerFolder()), TAdsServerType::Remote);
        TOrnAdsTable second;
        ConfigureSecond(second, table, other);
        second.OpenTable();
        QCOMPARE(ErrorOf([&] { table.Reindex(); }),
            qMakePair(1, QStringLiteral("Reindex: Could not open people exclusive")));
        second.CloseTable();
        table.Reindex();
        QVERIFY(table.Active());
        // Reindexing opens the table exclusively for its work; afterwards it must be open again
        // for shared use.
        QVERIFY(!table.Exclusive);
    }

    void structureMatches_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("declared");
        QTest::addColumn<QString>("result"); // "true", "false" or the message
        const QString people = kPeople;
        QTest::newRow("as created") << 0 << people << "true";
        // Sections 0 to 6 are the first seven definitions, so ID is left out and the field counts
        // differ.
        QTest::newRow("one field fewer") << 0 << people.section(QLatin1Char(';'), 0, 6) << "false";
        // The list is copied for each row, because replace() changes the string it is called on.
        QTest::newRow("longer name field")
            << 0 << QString(people).replace(QStringLiteral("LAST,Char,12"), QStringLiteral("LAST,Char,20"))
            << "false";
        QTest::newRow("timestamp matches any kind")
            << 0
            << QString(people).replace(QStringLiteral("VISITS,Integer"), QStringLiteral("VISITS,TimeStamp"))
            << "true";
        QTest::newRow("memo declared logical")
            << 0 << QString(people).replace(QStringLiteral("NOTES,Memo"), QStringLiteral("NOTES,Logical"))
            << "false";
        QTest::newRow("autoinc declared integer")
            << 0 << QString(people).replace(QStringLiteral("ID,AutoInc"), QStringLiteral("ID,Integer"))
            << "true";
        // A declaration that is wrong in itself raises an error and is not reported as a mere
        // mismatch.
        QTest::newRow("char of length 0")
            << 0 << QString(people).replace(QStringLiteral("FIRST,Char,10"), QStringLiteral("FIRST,Char,0"))
            << "Field FIRST must have Length of 1 or greater";
        QTest::newRow("date of length 6")
            << 0 << QString(people).replace(QStringLiteral("BORN,Date,8"), QStringLiteral("BORN,Date,6"))
            << "Field BORN must have Length of 8";
        QTest::newRow("ADT numeric of length 1")
            << int(TAdsTableType::Adt)
            << QString(people).replace(QStringLiteral("FEE,Numeric,8,2"), QStringLiteral("FEE,Numeric,1,0"))
            << "Field FEE must have Length of 2 or greater";
        // The least length of an ADT numeric depends on its decimals: 2 without any, 3 when there
        // is one. So length 1 with no decimals and length 2 with one decimal are each one short.
        QTest::newRow("ADT numeric 2 with decimals")
            << int(TAdsTableType::Adt)
            << QString(people).replace(QStringLiteral("FEE,Numeric,8,2"), QStringLiteral("FEE,Numeric,2,1"))
            << "Field FEE must have Length of 3 or greater";
    }

    void structureMatches()
    {
        QFETCH(int, type);
        QFETCH(QString, declared);
        QFETCH(QString, result);
        TPeopleTable table;
        Configure(table, NewFolder(), QStringLiteral("people"), static_cast<TAdsTableType>(type));
        table.OpenTable();
        // Changed only after OpenTable has created the table from kPeople, so that stored and
        // declared structure can differ.
        table.Declared = declared.split(QLatin1Char(';'));
        bool matches = false;
        const auto error = ErrorOf([&] { matches = table.StructureMatches(); });
        if (result == QLatin1String("true") || result == QLatin1String("false")) {
            QCOMPARE(error.first, 0);
            QCOMPARE(matches, result == QLatin1String("true"));
        } else {
            QCOMPARE(error, qMakePair(1, result));
        }
    }

    void indexesMatch()
    {
        TPeopleTable table;
        Configure(table, NewFolder(), QStringLiteral("people"));
        table.OpenTable();
        QVERIFY(table.IndexesMatch());
        // A changed expression under the same name is a mismatch and gives false.
        table.FRequiredIndexes[1].Expression = QStringLiteral("DTOS(BORN)+LAST");
        QVERIFY(!table.IndexesMatch());
        // Renaming the required index is different from changing it: the stored PRIMARY then has
        // no counterpart, and the check raises an error that names PRIMARY instead of returning
        // false.
        table.FRequiredIndexes[0].Name = QStringLiteral("BYNAME");
        QCOMPARE(ErrorOf([&] { table.IndexesMatch(); }),
            qMakePair(1, QStringLiteral("Table does not have an index named \"PRIMARY\"")));
        QCOMPARE(TOrnAdsTable::ProgressCallback(50, nullptr), 0);
    }

    void hostileDeclarations_data()
    {
        QTest::addColumn<QString>("declared");
        QTest::addColumn<int>("code");
        QTest::newRow("no fields") << "" << 1;
        QTest::newRow("unknown type") << "NAME,,10,0" << int(AdsErrorCodes::Unsupported);
        QTest::newRow("char of length 0") << "NAME,Char,0,0" << int(AdsErrorCodes::Unsupported);
        // The comma inside the name puts the text "X where the type belongs, so the definition
        // fails as an unknown type. The next row has a quote but no stray comma and fails for its
        // name.
        QTest::newRow("SQL in a field name")
            << "NAME\" TEXT, \"X,Char,10,0" << int(AdsErrorCodes::Unsupported);
        QTest::newRow("quote in a field name") << "NA\"ME,Char,10,0" << int(AdsErrorCodes::InvalidName);
    }

    void hostileDeclarations()
    {
        QFETCH(QString, declared);
        QFETCH(int, code);
        TPeopleTable table;
        Configure(table, NewFolder(), QStringLiteral("people"));
        // An empty text has to become an empty list; a list holding one empty string would be a
        // field definition without a name.
        table.Declared = declared.isEmpty() ? QStringList() : QStringList{declared};
        QCOMPARE(ErrorOf([&] { table.CreateDB(); }).first, code);
        QVERIFY(!table.Exists());
    }

    // A people table with count records whose last names are Name<n>.
    void FillPeople(TPeopleTable& table, int count)
    {
        // This helper stands among the test slots but is not run as a test, because Qt Test calls
        // only slots without parameters. Counting from 1 makes the number in LAST, VISITS and
        // NOTES equal to the ID that the new table gives each record.
        Configure(table, NewFolder(), QStringLiteral("people"));
        table.OpenTable();
        for (int i = 1; i <= count; ++i) {
            table.AppendRec();
            table.sStr(QStringLiteral("LAST"), QStringLiteral("Name%1").arg(i));
            table.sStr(QStringLiteral("VISITS"), QString::number(i));
            table.sStr(QStringLiteral("NOTES"), QStringLiteral("note %1").arg(i));
            table.PostRec();
        }
    }

    void restructureKeepsRecords()
    {
        QTemporaryDir logs;
        vmr::common::SetErrorLogFolder(logs.path() + QLatin1Char('/'));
        TPeopleTable table;
        FillPeople(table, 10000);
        table.CloseTable();
        if (OnServer()) {
            table.SetConnectionObject(FConnection.get());
        }
        table.Declared = kPeopleRestructured.split(QLatin1Char(';'));
        table.FCheckStructure = true;
        table.OpenTable();
        QVERIFY(table.StructureMatches());
        QVERIFY(table.IndexesMatch());
        QVERIFY(!table.SavedCopyExists());
        QCOMPARE(table.RecordCount(), 10000);
        // VISITS is gone, EMAIL is there and empty, and LAST has grown to 20. The ID of record
        // 7777 has to come through unchanged and must not be numbered anew during the copy.
        QCOMPARE(table.FieldIndex(QStringLiteral("VISITS")), -1);
        QVERIFY(table.FindKey({QStringLiteral("NAME7777")}));
        QCOMPARE(table.vStr(QStringLiteral("NOTES")), QStringLiteral("note 7777"));
        QCOMPARE(table.vInt(QStringLiteral("ID")), 7777);
        QCOMPARE(table.vStr(QStringLiteral("EMAIL")), QString());
        table.sStr(QStringLiteral("LAST"), QStringLiteral("A name of twenty chars or more"));
        table.PostRec();
        // The new length is in force: the text is cut after 20 characters, where the old field
        // would have stopped at 12.
        QCOMPARE(table.vStr(QStringLiteral("LAST")), QStringLiteral("A name of twenty cha"));
        // New records go on numbering after the old ones.
        table.AppendRec();
        table.sStr(QStringLiteral("LAST"), QStringLiteral("Newcomer"));
        table.PostRec();
        QCOMPARE(table.vInt(QStringLiteral("ID")), 10001);
        const QStringList logFiles = QDir(logs.path()).entryList(QDir::Files);
        QFile log(QDir(logs.path()).filePath(logFiles.value(0)));
        QVERIFY(log.open(QIODevice::ReadOnly));
        QVERIFY(log.readAll().contains("^RESTRUCTURED"));
    }

    void restructureKilledHalfway()
    {
        TPeopleTable table;
        FillPeople(table, 3000);
        table.CloseTable();
        const auto child = RunChild({kChildSwitch, QStringLiteral("restructure-and-die"), ServerFolder(),
                                        table.DatabaseName, table.TableName},
            QProcessEnvironment::systemEnvironment());
        // Exit code 0 comes only from the _Exit inside the progress hook. A child that finished
        // the copy or met an error returns 1, and the checks below would then prove nothing.
        QVERIFY2(child.Finished && child.ExitCode == 0,
            qPrintable(child.Lines.join(QLatin1Char('|')) + child.Errors));
        // The copy never committed: the table is as it was, every record in it.
        if (OnServer()) {
            table.SetConnectionObject(FConnection.get());
        }
        table.OpenTable();
        // Declared is still the old structure here, so a match means that nothing of the new one
        // was left in the table.
        QVERIFY(table.StructureMatches());
        QCOMPARE(table.RecordCount(), 3000);
        if (!OnServer()) {
            // The copy taken before the rebuild stays until someone looks at it.
            QVERIFY(table.SavedCopyExists());
            table.Declared = kPeopleRestructured.split(QLatin1Char(';'));
            // A leftover copy may be the only good one, so Restructure refuses to run over it
            // unless the global flag allows deleting it. The flag is cleared after use, so later
            // tests meet the refusal again.
            QCOMPARE(ErrorOf([&] { table.Restructure(); }),
                qMakePair(1,
                    QStringLiteral(
                        "Restructure: Table has left over people_SAVED.* files from previous restructure.")));
            gDeleteLeftoverSaved = true;
        }
        table.Declared = kPeopleRestructured.split(QLatin1Char(';'));
        table.Restructure();
        gDeleteLeftoverSaved = false;
        QCOMPARE(table.RecordCount(), 3000);
        QVERIFY(table.FieldIndex(QStringLiteral("EMAIL")) >= 0);
    }

    void rebuildsRefusedWhileAnotherProcessHasTheTable()
    {
        TPeopleTable table;
        FillPeople(table, 10);
        QProcess holder;
        holder.start(QCoreApplication::applicationFilePath(),
            {kChildSwitch, QStringLiteral("hold-open"), ServerFolder(), table.DatabaseName, table.TableName});
        // Waiting for the child's first line makes sure that it has the table open before the
        // rebuilds are tried; otherwise they could succeed by being early.
        QVERIFY(holder.waitForReadyRead(30000));
        QCOMPARE(holder.readLine(), QByteArray("open\n"));
        table.Declared = kPeopleRestructured.split(QLatin1Char(';'));
        QCOMPARE(ErrorOf([&] { table.Restructure(); }),
            qMakePair(1,
                QStringLiteral("Unable to open table %1people for restructuring").arg(table.DatabaseName)));
        QCOMPARE(ErrorOf([&] { table.Reindex(); }),
            qMakePair(1, QStringLiteral("Reindex: Could not open people exclusive")));
        // Closing the pipe ends the child's getchar. Waiting for its end is needed too, because
        // the table stays in use until the process has closed it.
        holder.closeWriteChannel();
        QVERIFY(holder.waitForFinished(30000));
        table.Reindex();
        table.DefineFields();
        table.Restructure();
        QCOMPARE(table.RecordCount(), 10);
    }

    void restructureStopped()
    {
        TPeopleTable table;
        FillPeople(table, 2500);
        table.Declared = kPeopleRestructured.split(QLatin1Char(';'));
        // Asks for the stop at the first progress report, so the copy is broken off from within,
        // in contrast to the killed process above. The error is then raised in this process and
        // the table can be checked at once.
        gProgressBar = [](int) { gAbortMaintenance = true; };
        const auto error = ErrorOf([&] { table.Restructure(); });
        gProgressBar = nullptr;
        QCOMPARE(error.first, AdsErrorCodes::EngineError);
        // Clears away the copy of the stopped run. Left in place, it would make the second
        // Restructure fail for the leftover copy and not for the open cursor that is tested there.
        table.RemoveSavedCopy();
        if (OnServer()) {
            table.SetConnectionObject(FConnection.get());
        }
        // Put back before opening, so that StructureMatches compares the table with the structure
        // it had before the stopped rebuild.
        table.Declared = kPeople.split(QLatin1Char(';'));
        table.OpenTable();
        QVERIFY(table.StructureMatches());
        QCOMPARE(table.RecordCount(), 2500);
        // While another cursor has the table open, the rebuild is refused at once.
        TAdsConnection other(PrivateServerSettings(ServerFolder()), TAdsServerType::Remote);
        TOrnAdsTable second;
        ConfigureSecond(second, table, other);
        second.OpenTable();
        table.Declared = kPeopleRestructured.split(QLatin1Char(';'));
        QCOMPARE(ErrorOf([&] { table.Restructure(); }),
            qMakePair(1,
                QStringLiteral("Unable to open table %1people for restructuring").arg(table.DatabaseName)));
    }

    QByteArray ExportedBytes(const QString& path)
    {
        QFile file(path);
        // Empty when there is no such file, so a comparison with expected text fails instead of
        // breaking off.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    void exportFormat()
    {
        TOrnAdsTable table;
        Configure(table, NewFolder(), QStringLiteral("codes"));
        table.CreateTable(QStringLiteral("CODE,Char,6,0;ACTIVE,Logical,1,0"));
        table.Open();
        table.AddIndex({QStringLiteral("PRIMARY"), QStringLiteral("CODE"), QString(), false, false});
        table.OpenTable();
        table.AppendRec();
        table.sStr(QStringLiteral("CODE"), QStringLiteral("ABC"));
        table.sBool(QStringLiteral("ACTIVE"), true);
        table.PostRec();
        table.FExportFile = table.DatabaseName + QStringLiteral("export.txt");
        table.ExportRec(false, QString(), false);
        // Names are filled up to 26 characters before the value, lines end in CR LF and a blank
        // line closes the block. The key keeps its padding to 6 characters, while the field value
        // is written without it.
        QCOMPARE(ExportedBytes(table.FExportFile),
            QByteArray(".STARTREC\r\n"
                       ".FILE                     codes\r\n"
                       ".KEY                      ABC   \r\n"
                       ".FIELDS                   2\r\n"
                       "CODE                      ABC\r\n"
                       "ACTIVE                    Y\r\n"
                       ".ENDREC\r\n"
                       "\r\n"));
        // Skipped fields still count; an old key that differs gives the new key too.
        table.FOldKey = QStringLiteral("XYZ   ");
        table.ExportRec(false, QStringLiteral("code"), false);
        QVERIFY(ExportedBytes(table.FExportFile)
                    .endsWith(".KEY                      XYZ   \r\n"
                              ".NEWKEY                   ABC   \r\n"
                              ".FIELDS                   2\r\n"
                              "ACTIVE                    Y\r\n"
                              ".ENDREC\r\n\r\n"));
        QVERIFY(table.FOldKey.isEmpty());
        // Blanks and a pair of underscores count as no file name, just like an empty one.
        for (const QString& blank : {QString(), QStringLiteral("   "), QStringLiteral("__")}) {
            table.FExportFile = blank;
            QCOMPARE(ErrorOf([&] { table.ExportRec(false, QString(), false); }),
                qMakePair(1, QStringLiteral("ExportRec: Missing Export filename")));
        }
    }

    void exportEveryFieldType()
    {
        auto table = People();
        table->AppendRec();
        table->sStr(QStringLiteral("LAST"), QStringLiteral(".Dotted"));
        table->sStr(QStringLiteral("FIRST"), QStringLiteral("Ann"));
        table->sStr(QStringLiteral("BORN"), QStringLiteral("03/14/1961"));
        table->sStr(QStringLiteral("VISITS"), QStringLiteral("7"));
        table->sStr(QStringLiteral("FEE"), QStringLiteral("12.5"));
        table->sStr(QStringLiteral("NOTES"), QStringLiteral("first line\n.second line"));
        table->PostRec();
        table->FExportFile = table->DatabaseName + QStringLiteral("all.txt");
        table->ExportRec(true, QString(), true);
        // A memo has its name on a line of its own, then its lines as they are, then .ENDMEMO. A
        // memo line that begins with a dot is not escaped. ACTIVE was never set and comes out as
        // N, and with both flags true the file begins with .ZAP.
        QCOMPARE(ExportedBytes(table->FExportFile),
            QByteArray(".ZAP\r\n"
                       ".STARTREC\r\n"
                       ".FILE                     people\r\n"
                       ".KEY                      .DOTTED     Ann       \r\n"
                       ".FIELDS                   8\r\n"
                       "LAST                      .Dotted\r\n"
                       "FIRST                     Ann\r\n"
                       "BORN                      03/14/1961\r\n"
                       "VISITS                    7\r\n"
                       "FEE                       12.5\r\n"
                       "ACTIVE                    N\r\n"
                       "NOTES\r\n"
                       "first line\r\n"
                       ".second line\r\n"
                       ".ENDMEMO\r\n"
                       "ID                        1\r\n"
                       ".ENDREC\r\n"
                       "\r\n"));
    }

    void exportDeleteOnAdt()
    {
        // The deleted record is gone from an ADT table: its block says so instead of exporting
        // the record the cursor moved on to.
        auto table = People(TAdsTableType::Adt, QStringLiteral("LAST;FIRST"),
            {QStringLiteral("Anna Smith 03/03/1970"), QStringLiteral("Bob Smith 04/04/1980")});
        table->FExportFile = table->DatabaseName + QStringLiteral("changes.txt");
        table->FExportOnChange = true;
        table->First();
        table->DeleteRec();
        QCOMPARE(ExportedBytes(table->FExportFile), QByteArray(".DELETE\r\n.ENDREC\r\n\r\n"));
        QCOMPARE(table->vStr(QStringLiteral("FIRST")), QStringLiteral("Bob"));
    }

    void exportOtherFieldTypes()
    {
        // No index: no key line.
        TOrnAdsTable table;
        Configure(table, NewFolder(), QStringLiteral("misc"));
        table.CreateTable(QStringLiteral("RATE,Double,0,0;SEEN,TimeStamp,8,0;BLOB,Binary,10,0"));
        table.OpenTable();
        table.AppendRec();
        table.SetFieldValue(QStringLiteral("RATE"), 2.5);
        table.SetFieldValue(QStringLiteral("SEEN"), QDateTime(QDate(2026, 12, 31), QTime(23, 59, 58)));
        table.SetFieldValue(QStringLiteral("BLOB"), QByteArray("one\r\ntwo"));
        table.PostRec();
        QStringList block;
        table.ExportRecToStringList(block, QString());
        // Binary data is written like a memo, split at its line ends. The list has no blank line
        // at its end; that line is added when a block is written to a file.
        QCOMPARE(block,
            (QStringList{QStringLiteral(".STARTREC"), QStringLiteral(".FILE                     misc"),
                QStringLiteral(".FIELDS                   3"),
                QStringLiteral("RATE                      2.5"),
                QStringLiteral("SEEN                      12/31/2026 23:59:58"), QStringLiteral("BLOB"),
                QStringLiteral("one"), QStringLiteral("two"), QStringLiteral(".ENDMEMO"),
                QStringLiteral(".ENDREC")}));
    }

    void exportOnChange()
    {
        auto table = People(TAdsTableType::Default, QStringLiteral("UPPER(LAST)+FIRST"),
            {QStringLiteral("Anna Smith 03/03/1970"), QStringLiteral("Bob Smith 04/04/1980")});
        table->FExportFile = table->DatabaseName + QStringLiteral("changes.txt");
        table->FExportOnChange = true;
        // Leaves FIRST as the only exported field, so each posted change adds exactly one line
        // that the helper below picks up.
        table->FChangeExportSkip = QStringLiteral("NOTES,ID,BORN,VISITS,FEE,ACTIVE,LAST");
        const auto firstNames = [&] {
            QStringList names;
            for (const QByteArray& line : ExportedBytes(table->FExportFile).split('\n')) {
                if (line.startsWith("FIRST")) {
                    // Values start at column 26, after the padded name; trimmed() takes away the
                    // CR that remains when the text is split at LF.
                    names << QString::fromUtf8(line.mid(26).trimmed());
                }
            }
            return names;
        };
        // Unfiltered: exported after the write; filtered: before it, while the record is still
        // visible (after the write it leaves the filter and the cursor moves on).
        table->First();
        table->sStr(QStringLiteral("FIRST"), QStringLiteral("Annie"));
        table->PostRec();
        table->SetFilter(QStringLiteral("FIRST = 'Bob'"));
        table->SetFiltered(true);
        table->sStr(QStringLiteral("FIRST"), QStringLiteral("Robert"));
        table->PostRec();
        QCOMPARE(firstNames(), (QStringList{QStringLiteral("Annie"), QStringLiteral("Robert")}));
        // The renamed record no longer fits the filter and none is left to see, yet its export
        // above shows the new name, Robert.
        QCOMPARE(table->RecordCount(), 0);
        table->SetFiltered(false);
        table->First();
        table->DeleteRec();
        QVERIFY(ExportedBytes(table->FExportFile).endsWith(".DELETE\r\n.ENDREC\r\n\r\n"));
        QCOMPARE(table->RecordCount(), 1);
    }

    void lostServer()
    {
        if (!OnServer()) {
            QSKIP("a server connection is PostgreSQL's");
        }
        auto table = People(TAdsTableType::Default, QStringLiteral("UPPER(LAST)+FIRST"),
            {QStringLiteral("John Smith 01/01/1980")});
        QVERIFY2(FServer->Kill(), qPrintable(FServer->ErrorText()));
        const auto error = ErrorOf([&] { table->Refresh(); });
        // The server is started again before the error is checked. A failed check leaves the
        // function at once, and the tests after it would then have no server.
        QVERIFY2(FServer->Restart(), qPrintable(FServer->ErrorText()));
        QCOMPARE(error.first, AdsErrorCodes::ConnectionLost);
        QVERIFY2(error.second.contains(QLatin1String("6624")), qPrintable(error.second));
        // The reconnection: a new session, and the table back where it was.
        table->CloseForReopen();
        FConnection->Disconnect();
        FConnection->Connect();
        table->SetConnection(FConnection.get());
        QCOMPARE(table->vStr(QStringLiteral("LAST")), QStringLiteral("Smith"));
    }
};

// Settings and folder rules that do not depend on an engine.
class TestDatabaseSettings : public QObject {
    Q_OBJECT

private slots:
    void networkFilesystems_data()
    {
        QTest::addColumn<qlonglong>("type");
        QTest::addColumn<QString>("name");
        QTest::newRow("NFS") << 0x6969LL << "NFS";
        QTest::newRow("SMB") << 0x517BLL << "SMB";
        // Values such as this one do not fit a signed 32-bit integer, hence the wide column type.
        // SMB and SMB2 share one name, and local filesystems give an empty one.
        QTest::newRow("SMB2") << 0xFE534D42LL << "SMB";
        QTest::newRow("CIFS") << 0xFF534D42LL << "CIFS";
        QTest::newRow("ext4") << 0xEF53LL << "";
        QTest::newRow("tmpfs") << 0x01021994LL << "";
    }

    void networkFilesystems();

    void passwordFile();
    void sslModes();
};

#include "common/TIniFile.h"
#include "data/TableFolders.h"
#include <sys/stat.h>

void TestDatabaseSettings::networkFilesystems()
{
    QFETCH(qlonglong, type);
    QFETCH(QString, name);
    QCOMPARE(NetworkFilesystemName(type), name);
}

void TestDatabaseSettings::passwordFile()
{
    QTemporaryDir folder;
    const QString ini = folder.filePath(QStringLiteral("ads.ini"));
    {
        // The block closes both files, so their text is written out before the settings are read.
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[database]\nHost=/nowhere/socket\nPasswordFile=db.password\n");
        QFile secret(folder.filePath(QStringLiteral("db.password")));
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write("s3cret-value\n");
    }
    ::chmod(QFile::encodeName(folder.filePath(QStringLiteral("db.password"))).constData(), 0644);
    const TDatabaseSettings settings = TDatabaseSettings::Read(vmr::common::TIniFile(ini), folder.path());
    // No user is given in the file, so this is the default. The password file was given as a bare
    // name and is resolved against the folder passed to Read.
    QCOMPARE(settings.User, QStringLiteral("adssys"));
    QCOMPARE(settings.PasswordFile, folder.filePath(QStringLiteral("db.password")));
    TAdsConnection connection(settings, TAdsServerType::Remote);
    const auto error = ErrorOf([&] { connection.Connect(); });
    QCOMPARE(error.first, AdsErrorCodes::ConnectionLost);
    // The host does not exist either, so the text must show that the password file, readable by
    // group and others after the chmod, is what the error is about. What the file holds must not
    // appear in it.
    QVERIFY2(error.second.contains(QLatin1String("the database password")), qPrintable(error.second));
    QVERIFY(!error.second.contains(QLatin1String("s3cret")));
}

void TestDatabaseSettings::sslModes()
{
    TDatabaseSettings settings;
    QCOMPARE(settings.EffectiveSslMode(TAdsServerType::Internet), QStringLiteral("verify-full"));
    QCOMPARE(settings.EffectiveSslMode(TAdsServerType::Remote), QString());
    // An explicit mode wins over the default; only an Internet connection without one falls back
    // to verify-full.
    settings.SslMode = QStringLiteral("require");
    QCOMPARE(settings.EffectiveSslMode(TAdsServerType::Internet), QStringLiteral("require"));
}

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    // Program name, switch and four arguments make six. An empty socket folder is still passed as
    // an argument, so the count is the same for both engines. This check has to come before the
    // test runs, or a child would start the whole suite.
    if (arguments.size() == 6 && arguments[1] == kChildSwitch) {
        return RunChildScenario(arguments.mid(2));
    }
    int failures = 0;
    {
        TestDatabaseSettings settings;
        failures += QTest::qExec(&settings, argc, argv);
    }
    // Each run returns its number of failed tests, and the sum becomes the exit status, so 0 means
    // that all runs passed.
    return failures + vmr::testing::RunOnBothEngines(argc, argv, [](TPrivatePostgres* server) {
        return std::make_unique<TestOrnAdsTable>(server);
    });
}

#include "testornadstable.moc"
