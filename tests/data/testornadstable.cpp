#include "TChildProcess.h"
#include "TPrivatePostgres.h"
#include "TScriptedUserInterface.h"
#include "common/Exception.h"
#include "data/AdsErrorCodes.h"
#include "data/EADSDatabaseError.h"
#include "data/TAdsConnection.h"
#include "data/TAdsSettings.h"
#include "data/TOrnAdsTable.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <cstdlib>
#include <sys/mount.h>

using namespace vmr::data;
using vmr::common::TYesNoCancel;
using vmr::testing::RunChild;
using vmr::testing::TPrivatePostgres;
using vmr::testing::TScriptedUserInterface;

namespace {

const QString kChildSwitch = QStringLiteral("--table-child");
const QString kPeople = QStringLiteral("LAST,Char,12,0;FIRST,Char,10,0;BORN,Date,8,0;VISITS,Integer,4,0;"
                                       "FEE,Numeric,8,2;ACTIVE,Logical,1,0;NOTES,Memo,10,0;ID,AutoInc,4,0");

TDatabaseSettings ServerSettings(const QString& socketFolder)
{
    TDatabaseSettings settings;
    settings.Host = socketFolder;
    settings.User = TPrivatePostgres::User();
    settings.Name = TPrivatePostgres::Database();
    settings.SslMode = QStringLiteral("disable");
    return settings;
}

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
        return {error.Code(), error.Message()};
    } catch (const vmr::common::Exception& error) {
        return {-1, error.Message()};
    }
    return {0, QStringLiteral("no error")};
}

// A table whose appends and locks fail as often as a test says.
class TFlakyTable : public TOrnAdsTable {
public:
    int AppendFailures = 0;
    int LockFailures = 0;
    int AppendAttempts = 0;
    int LockAttempts = 0;

    void Append() override
    {
        ++AppendAttempts;
        if (AppendAttempts <= AppendFailures) {
            throw vmr::common::Exception(QStringLiteral("append refused"));
        }
        TOrnAdsTable::Append();
    }

    int LockRecord() override
    {
        ++LockAttempts;
        return LockAttempts <= LockFailures ? AdsErrorCodes::RecordLocked : TOrnAdsTable::LockRecord();
    }
};

// The child of the two-process tests: opens the table and reports what locking record 1 gives.
int RunChildScenario(const QStringList& arguments)
{
    const QString& action = arguments[0];
    const QString& socketFolder = arguments[1];
    std::unique_ptr<TAdsConnection> connection;
    TOrnAdsTable table;
    if (!socketFolder.isEmpty()) {
        connection = std::make_unique<TAdsConnection>(ServerSettings(socketFolder), TAdsServerType::Remote);
        table.SetConnectionObject(connection.get());
    }
    table.DatabaseName = arguments[2];
    table.TableName = arguments[3];
    try {
        table.OpenTable();
        table.GetRec(1);
        std::printf("lock %d\n", table.LockRecord());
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
    TPrivatePostgres* FServer; // null: the SQLite files
    QTemporaryDir FRoot;
    std::unique_ptr<TAdsConnection> FConnection;
    int FCounter = 0;

    bool OnServer() const { return FServer != nullptr; }

    QString NewFolder()
    {
        const QString folder = FRoot.filePath(QStringLiteral("tables_%1").arg(++FCounter)) + QLatin1Char('/');
        QDir().mkpath(folder);
        return folder;
    }

    void Configure(TAdsTable& table, const QString& folder, const QString& name,
        TAdsTableType type = TAdsTableType::Default)
    {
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
        table->CreateTable(kPeople);
        table->Open();
        table->AddIndex({QStringLiteral("PRIMARY"), primary, QString(), false, false});
        table->AddIndex({QStringLiteral("BYBORN"), QStringLiteral("DTOS(BORN)"), QString(), false, false});
        table->Close();
        table->OpenTable();
        for (const QString& name : names) {
            const QStringList parts = name.split(QLatin1Char(' '));
            table->AppendRec();
            table->sStr(QStringLiteral("FIRST"), parts.value(0));
            table->sStr(QStringLiteral("LAST"), parts.value(1));
            table->sStr(QStringLiteral("BORN"), parts.value(2));
            table->PostRec();
        }
        return table;
    }

    QString ChildFolderArgument() const { return OnServer() ? FServer->SocketFolder() : QString(); }

private slots:
    void initTestCase()
    {
        QVERIFY(FRoot.isValid());
        if (OnServer()) {
            FConnection = std::make_unique<TAdsConnection>(
                ServerSettings(FServer->SocketFolder()), TAdsServerType::Remote);
            FConnection->Connect();
        }
    }

    void cleanupTestCase() { FConnection.reset(); }

    void addField_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("letter");
        QTest::addColumn<int>("length");
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QString>("result");
        QTest::newRow("lower-case char") << "name"
                                         << "c" << 10 << 0 << "NAME,Char,10,0";
        QTest::newRow("numeric") << "TurnTime"
                                 << "N" << 10 << 2 << "TURNTIME,Numeric,10,2";
        QTest::newRow("double without length") << "x"
                                               << "E" << 0 << 0 << "X,Double,0,0";
        QTest::newRow("unknown letter") << "odd"
                                        << "Q" << 4 << 0 << "ODD,,4,0";
        QTest::newRow("memo") << "notes"
                              << "m" << 10 << 0 << "NOTES,Memo,10,0";
        QTest::newRow("numeric without length")
            << "X"
            << "N" << 0 << 0 << "Field definition cannot have a Length of zero. Field=X";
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
        table->sStr(QStringLiteral("last"), QStringLiteral("Abernathy-Longname"));
        table->sStr(QStringLiteral("FIRST"), QStringLiteral("Ann"));
        table->sStr(QStringLiteral("BORN"), QStringLiteral("03/14/1961"));
        table->sStr(QStringLiteral("VISITS"), QStringLiteral("12"));
        table->sStr(QStringLiteral("FEE"), QStringLiteral("12.345"));
        table->sBool(QStringLiteral("ACTIVE"), true);
        table->sStr(QStringLiteral("NOTES"), QStringLiteral("line one\r\nline two\nline three"));
        table->PostRec();
        const qint64 recordNumber = table->RecNo();
        table->CloseTable();
        if (OnServer()) {
            table->SetConnectionObject(FConnection.get());
        }
        table->OpenTable();
        table->GetRec(recordNumber);
        QCOMPARE(table->vStr(QStringLiteral("LAST")), QStringLiteral("Abernathy-Lo"));
        QCOMPARE(table->vStr(QStringLiteral("born")), QStringLiteral("03/14/1961"));
        QCOMPARE(table->vInt(QStringLiteral("VISITS")), 12);
        QCOMPARE(table->vReal(QStringLiteral("FEE")), 12.35);
        QCOMPARE(table->vBool(QStringLiteral("ACTIVE")), true);
        QCOMPARE(table->vInt(QStringLiteral("ID")), recordNumber);
        table->SaveMemoToStrings(QStringLiteral("NOTES"));
        QCOMPARE(table->FMemoLines,
            (QStringList{
                QStringLiteral("line one"), QStringLiteral("line two"), QStringLiteral("line three")}));
        QCOMPARE(table->GetKey(), QStringLiteral("ABERNATHY-LOAnn       "));
    }

    void appendRetries_data()
    {
        QTest::addColumn<int>("failures");
        QTest::addColumn<int>("attempts");
        QTest::addColumn<int>("pauses");
        QTest::addColumn<bool>("raises");
        QTest::newRow("first try") << 0 << 1 << 0 << false;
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
        table.FSleep = [&](int milliseconds) { sleeps.append(milliseconds); };
        table.AppendFailures = failures;
        table.FOldKey = QStringLiteral("old");
        const auto error = ErrorOf([&] { table.AppendRec(); });
        QCOMPARE(table.AppendAttempts, attempts);
        QCOMPARE(sleeps, QList<int>(pauses, 1000));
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
        QTest::newRow("busy once") << 1 << false << 0 << 2 << 1 << 0 << QString();
        QTest::newRow("busy for good")
            << 1000 << false << 0 << 62 << 61 << 0
            << "RLock: Unable to lock record for table: people after 60 seconds. Key=SMITH       John      ";
        QTest::newRow("asked, yes until free") << 7 << true << 7 << 8 << 0 << 7 << QString();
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
        table.FSleep = [&](int milliseconds) { sleeps.append(milliseconds); };
        TScriptedUserInterface ui;
        ui.Answers = QList<TYesNoCancel>(yesAnswers, TYesNoCancel::Yes);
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
        const QStringList where{ChildFolderArgument(), table->DatabaseName, table->TableName};
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();

        table->GetRec(1);
        table->RLock(false);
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
        QCOMPARE(table->LockRecord(), 0);
        child = RunChild(QStringList{kChildSwitch, QStringLiteral("lock")} + where, environment);
        QCOMPARE(child.Lines, QStringList{QStringLiteral("lock 5035")});
    }

    void editOfLockedRecord()
    {
        auto table = People(TAdsTableType::Default, QStringLiteral("UPPER(LAST)+FIRST"),
            {QStringLiteral("John Smith 01/02/1970")});
        // A second cursor, on a session of its own on the server.
        TAdsConnection other(
            ServerSettings(OnServer() ? FServer->SocketFolder() : QString()), TAdsServerType::Remote);
        TOrnAdsTable second;
        Configure(second, table->DatabaseName, table->TableName);
        if (OnServer()) {
            second.SetConnectionObject(&other);
        }
        second.OpenTable();
        table->GetRec(1);
        table->RLock(false);
        second.GetRec(1);
        second.FRetrySeconds = 2;
        int pauses = 0;
        second.FSleep = [&](int) { ++pauses; };
        const auto error = ErrorOf([&] { second.sStr(QStringLiteral("FIRST"), QStringLiteral("Jack")); });
        QCOMPARE(error,
            qMakePair(1,
                QStringLiteral("RLock: Unable to lock record for table: people after 2 seconds. Key=SMITH    "
                               "   John      ")));
        QCOMPARE(pauses, 3);
        table->Cancel();
        table->UnlockRecords();
        second.sStr(QStringLiteral("FIRST"), QStringLiteral("Jack"));
        second.PostRec();
        table->Refresh();
        QCOMPARE(table->vStr(QStringLiteral("FIRST")), QStringLiteral("Jack"));
    }

    void exclusiveOpen()
    {
        auto table = People();
        TAdsConnection other(
            ServerSettings(OnServer() ? FServer->SocketFolder() : QString()), TAdsServerType::Remote);
        TOrnAdsTable second;
        Configure(second, table->DatabaseName, table->TableName);
        if (OnServer()) {
            second.SetConnectionObject(&other);
        }
        second.Exclusive = true;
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
        QCOMPARE(table->FCompoundIndex, current == QLatin1String("PRIMARY"));
    }

    void setIndexNameWithoutIndexes()
    {
        TOrnAdsTable table;
        Configure(table, NewFolder(), QStringLiteral("plain"));
        table.CreateTable(QStringLiteral("NAME,Char,10,0"));
        table.OpenTable();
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
        QTest::newRow("both parts") << 0 << "UPPER(LAST)+FIRST" << Texts({"smith", "John"}) << false << true
                                    << "John";
        QTest::newRow("leading part")
            << 0 << "UPPER(LAST)+FIRST" << Texts({"SMITH"}) << false << true << "Anna";
        QTest::newRow("missing, exact")
            << 0 << "UPPER(LAST)+FIRST" << Texts({"SMITHERS"}) << false << false << "";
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
        QCOMPARE(key,
            QStringLiteral("Smith") + QString(7, QChar(255)) + QStringLiteral("John")
                + QString(6, QChar(255)));
        table->First();
        QVERIFY(table->SeekKey(key));
        QCOMPARE(table->vStr(QStringLiteral("FIRST")), QStringLiteral("John"));
        table->Append();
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
        table->SetFilter(QStringLiteral("LAST = 'Smith' AND BORN < '01/01/1975'"));
        table->SetFiltered(true);
        QCOMPARE(table->RecordCount(), 1);
        QCOMPARE(table->vStr(QStringLiteral("FIRST")), QStringLiteral("Anna"));
        // A filter is data, never SQL.
        const auto refused
            = ErrorOf([&] { table->SetFilter(QStringLiteral("LAST = 'x' OR 1=1; DROP TABLE data")); });
        QCOMPARE(refused.first, AdsErrorCodes::Unsupported);
        table->SetFilter(QStringLiteral("LAST = \"x' OR '1'='1\""));
        QCOMPARE(table->RecordCount(), 0);
        table->SetFiltered(false);
        QCOMPARE(table->RecordCount(), 3);
    }

    void refusedIndexExpressions_data()
    {
        QTest::addColumn<QString>("expression");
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
        gAdsSettings.ShowDeleted = true;
        table->First();
        const bool adt = type == int(TAdsTableType::Adt);
        QCOMPARE(table->RecordCount(), adt ? 1 : 2);
        QCOMPARE(table->IsDeleted(), !adt);
        gAdsSettings.ShowDeleted = false;
    }

    void fieldErrors()
    {
        auto table = People(TAdsTableType::Default, QStringLiteral("UPPER(LAST)+FIRST"),
            {QStringLiteral("John Smith 01/01/1980")});
        QCOMPARE(ErrorOf([&] { table->sStr(QStringLiteral("xyz"), QStringLiteral("abc")); }),
            qMakePair(-1, QStringLiteral("Field XYZ not defined in people\rString Value=abc")));
        table->Cancel();
        QCOMPARE(ErrorOf([&] { table->sBool(QStringLiteral("xyz"), true); }),
            qMakePair(-1, QStringLiteral("Field XYZ not defined in people")));
        table->Cancel();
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
        table->Last();
        const qint64 recordNumber = table->RecNo();
        table->CloseForReopen();
        QVERIFY(table->FSuspended);
        QVERIFY(!table->Active());
        if (OnServer()) {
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
        QVERIFY2(missing.second.contains(QLatin1String("CreateDB: table maintenance is not available")),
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
        for (int i = 0; i < 300; ++i) {
            table->AppendRec();
            table->sStr(QStringLiteral("LAST"), QStringLiteral("Name%1").arg(i));
            table->sStr(QStringLiteral("NOTES"), QString(200, QLatin1Char('x')));
            table->PostRec();
        }
        table->CloseTable();
        const QString path = table->Location();
        QFile::remove(path + QStringLiteral("-wal"));
        QFile::remove(path + QStringLiteral("-shm"));
        {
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
        QCOMPARE(error.first, AdsErrorCodes::IndexOrIntegrity);
        QVERIFY2(error.second.startsWith(QLatin1String("Error 7038: Cannot open table file ") + path),
            qPrintable(error.second));
        QVERIFY(error.second.contains(QLatin1String("Reindex: table maintenance is not available")));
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

    void lostServer()
    {
        if (!OnServer()) {
            QSKIP("a server connection is PostgreSQL's");
        }
        auto table = People(TAdsTableType::Default, QStringLiteral("UPPER(LAST)+FIRST"),
            {QStringLiteral("John Smith 01/01/1980")});
        QVERIFY2(FServer->Kill(), qPrintable(FServer->ErrorText()));
        const auto error = ErrorOf([&] { table->Refresh(); });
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
        QFile file(ini);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("[database]\nHost=/nowhere/socket\nPasswordFile=db.password\n");
        QFile secret(folder.filePath(QStringLiteral("db.password")));
        QVERIFY(secret.open(QIODevice::WriteOnly));
        secret.write("s3cret-value\n");
    }
    ::chmod(QFile::encodeName(folder.filePath(QStringLiteral("db.password"))).constData(), 0644);
    const TDatabaseSettings settings = TDatabaseSettings::Read(vmr::common::TIniFile(ini), folder.path());
    QCOMPARE(settings.User, QStringLiteral("adssys"));
    QCOMPARE(settings.PasswordFile, folder.filePath(QStringLiteral("db.password")));
    TAdsConnection connection(settings, TAdsServerType::Remote);
    const auto error = ErrorOf([&] { connection.Connect(); });
    QCOMPARE(error.first, AdsErrorCodes::ConnectionLost);
    QVERIFY2(error.second.contains(QLatin1String("the database password")), qPrintable(error.second));
    QVERIFY(!error.second.contains(QLatin1String("s3cret")));
}

void TestDatabaseSettings::sslModes()
{
    TDatabaseSettings settings;
    QCOMPARE(settings.EffectiveSslMode(TAdsServerType::Internet), QStringLiteral("verify-full"));
    QCOMPARE(settings.EffectiveSslMode(TAdsServerType::Remote), QString());
    settings.SslMode = QStringLiteral("require");
    QCOMPARE(settings.EffectiveSslMode(TAdsServerType::Internet), QStringLiteral("require"));
}

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    if (arguments.size() == 6 && arguments[1] == kChildSwitch) {
        return RunChildScenario(arguments.mid(2));
    }
    int failures = 0;
    {
        TestDatabaseSettings settings;
        failures += QTest::qExec(&settings, argc, argv);
    }
    {
        std::printf("*** SQLite table files\n");
        TestOrnAdsTable files(nullptr);
        failures += QTest::qExec(&files, argc, argv);
    }
    TPrivatePostgres server;
    if (!server.Start()) {
        std::printf(
            "FAIL: the private PostgreSQL server did not start: %s\n", qPrintable(server.ErrorText()));
        return failures + 1;
    }
    std::printf("*** PostgreSQL server\n");
    TestOrnAdsTable onServer(&server);
    failures += QTest::qExec(&onServer, argc, argv);
    return failures;
}

#include "testornadstable.moc"
