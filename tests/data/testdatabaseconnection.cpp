/*
 * Opens, loses and reopens the global gAdsConnection, both with an embedded dictionary file and
 * against a private PostgreSQL server. SetUpInstallation builds a folder tree and the start-up
 * globals for each test; the tests then break the connection by killing the server or removing
 * files and call ReconnectAds. The gReconnectWait hook runs between attempts, so a test can use it
 * to bring the database back or to request a cancel, while a scripted user interface supplies
 * answers and records what was shown. Refusing to go on ends the process, so that case runs in a
 * child process of this same program.
 */
#include "TChildProcess.h"
#include "TPrivatePostgres.h"
#include "TScriptedUserInterface.h"
#include "TTestCertificates.h"
#include "common/Exception.h"
#include "common/FileUtils.h"
#include "common/Messages.h"
#include "common/ProcessEnd.h"
#include "common/StartupSettings.h"
#include "common/TIniFile.h"
#include "data/ComLog.h"
#include "data/DatabaseConnection.h"
#include "data/EADSDatabaseError.h"
#include "data/TOrnAdsTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vmr::data;
using namespace vmr::common;
using vmr::testing::RunChild;
using vmr::testing::TEchoUserInterface;
using vmr::testing::TPrivatePostgres;
using vmr::testing::TScriptedUserInterface;
using vmr::testing::TTestCertificates;

namespace {

// As the first argument this makes main run RunAbortScenario instead of the tests.
const QString kChildSwitch = QStringLiteral("--connection-child");
// PeopleOnConnection refers to these two field names in its index and filter expressions, so they
// have to change together.
const QString kPeople = QStringLiteral("NAME,Char,12,0;AGE,Integer,4,0");

// The settings start-up leaves for an installation under root, with the event log open in
// a table of its own (outside the database that gets lost).
void SetUpInstallation(const QString& root)
{
    // Must come before the assignments below, which set up the settings anew.
    ClearStartupSettings();
    gProgramName = QStringLiteral("QVCLIENT");
    gProcessId = QString::number(QCoreApplication::applicationPid());
    gRootPath = AddBackslash(root);
    gHostRoot_Path = gRootPath;
    gDataDictionary = QLatin1String(DefaultDataDictionary);
    gBinPath = gRootPath + QStringLiteral("bin/");
    gAdsIniPath = gRootPath + QStringLiteral("etc/ads.ini");
    // Under source 3 the server check runs and a lost connection is reopened. Tests that need
    // another source set it after this function has run.
    gSource = QStringLiteral("3");
    gServerType = TServerType::Local;
    // The dictionary file lives in system/shared. Tests remove that folder to make every new
    // attempt fail, so nothing else that they need may be put there.
    QDir().mkpath(gRootPath + QStringLiteral("system/shared"));
    QDir().mkpath(gBinPath);
    QDir().mkpath(gRootPath + QStringLiteral("etc"));
    QDir().mkpath(gRootPath + QStringLiteral("log"));
    QFile ini(gAdsIniPath);
    if (ini.open(QIODevice::WriteOnly)) {
        // An entry that exists beforehand lets serverComesBackOnTheThirdAttempt check that writing
        // the retry counter keeps the rest of the file.
        ini.write("[velmora]\r\nSerialNumber=000001\r\n");
    }
    SetErrorLogFolder(gRootPath + QStringLiteral("system/logs/errors/"));
    gDatabaseSettings = TDatabaseSettings();
    gAdsConnection.reset();
    // Slots, connection and check hook are put back to empty, so that an earlier test's tables and
    // captured variables are not used again.
    gConnectionTables = {};
    gAdsConnectionCheck = nullptr;
    gComLog = std::make_unique<ComLog>();
    CommLog_Table& log = gComLog->FTable;
    log.DatabaseName = gRootPath + QStringLiteral("log/");
    log.TableName = QStringLiteral("commlog");
    log.DefineFields();
    log.CreateTable(log.FieldDefString());
    log.OpenTable();
}

QStringList LogMessages()
{
    // Each entry is the level, a space and the trimmed message, such as "2 LOST CONNECTION TO
    // DATABASE SERVER".
    QStringList messages;
    CommLog_Table& log = gComLog->FTable;
    log.Refresh();
    for (log.First(); !log.Eof(); log.Next()) {
        messages << log.vStr(QStringLiteral("LEVEL")) + QLatin1Char(' ')
                + log.vStr(QStringLiteral("MSG")).trimmed();
        // Stops after the last counted record without another Next, so the loop ends even if Eof
        // is not reported there.
        if (log.RecordCount() == messages.size()) {
            break;
        }
    }
    return messages;
}

int ErrorLogLineCount()
{
    int count = 0;
    QDirIterator it(ErrorLogFolder(), {QStringLiteral("*.2")}, QDir::Files);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly)) {
            // Counts line ends, so a line is included once its closing CRLF has been written.
            count += static_cast<int>(file.readAll().count("\r\n"));
        }
    }
    return count;
}

// The exact status text for a failed attempt: the message, an empty line and, for example,
// "Attempt #2".
QString AttemptText(int attempt)
{
    return QLatin1String(ReconnectingMessage) + QStringLiteral("\n\nAttempt #") + QString::number(attempt);
}

// A child process: the dictionary's folder is gone, the user presses Cancel and answers No.
int RunAbortScenario(const QString& root)
{
    TEchoUserInterface ui;
    SetUpInstallation(root);
    // What the program's clean-up frees before the process ends.
    SetProcessCleanup([] {
        // On the expected path ReconnectAds does not return, so this release cannot simply follow
        // the call; it has to be registered beforehand.
        gAdsConnection.reset();
        gComLog.reset();
    });
    OpenAdsConnection(true);
    // Removing the whole folder, and not just the file, keeps further attempts failing. With the
    // folder still there a new dictionary can be made at once, as
    // retrySettingThatCannotBeWrittenIsLogged shows.
    QDir(gRootPath + QStringLiteral("system/shared")).removeRecursively();
    // The cancel is requested during the wait after the first failed attempt, as if the user had
    // pressed the button then.
    gReconnectWait = [&ui](int) { ui.CancelRequested = true; };
    ui.Answers = {TYesNoCancel::No};
    ReconnectAds();
    // Reached only if ReconnectAds comes back. The extra output line and exit code 3 then both
    // fail the parent's comparisons, which expect one line and code 0.
    TEchoUserInterface::Echo(QStringLiteral("RETURNED"));
    return 3;
}

} // namespace

class TestDatabaseConnection : public QObject {
    Q_OBJECT

private:
    QTemporaryDir FDir;
    int FCounter = 0;

    // Only forms a new path; SetUpInstallation creates the folders below it.
    QString NewRoot() { return FDir.filePath(QStringLiteral("root%1").arg(++FCounter)); }

    // A table on the connection with three people, on its index NAMES, filtered to the
    // adults and standing on the last one.
    std::unique_ptr<TOrnAdsTable> PeopleOnConnection()
    {
        auto table = std::make_unique<TOrnAdsTable>();
        // With a server DatabaseName is a plain name, otherwise a folder. That folder is outside
        // system/shared, so the table files survive when a test removes the dictionary's folder.
        table->DatabaseName
            = gAdsConnection->UsesServer() ? QStringLiteral("clinic") : gRootPath + QStringLiteral("tables/");
        QDir().mkpath(gRootPath + QStringLiteral("tables"));
        table->TableName = QStringLiteral("people");
        table->FLocationKind = 4;
        table->SetConnectionObject(gAdsConnection.get());
        table->CreateTable(kPeople);
        table->Open();
        table->AddIndex({QStringLiteral("PRIMARY"), QStringLiteral("STR(AGE)"), QString(), false, false});
        table->AddIndex({QStringLiteral("NAMES"), QStringLiteral("UPPER(NAME)"), QString(), false, false});
        table->Close();
        table->OpenTable();
        // The records are added in an order that differs from the NAMES order Anna, Bert, Carl.
        // The filter drops Anna (12), so Last stands on Carl; in the order of entry it would be
        // Bert, which would show a lost index.
        for (const auto& [name, age] :
            {std::pair{"Carl", 40}, std::pair{"Anna", 12}, std::pair{"Bert", 30}}) {
            table->AppendRec();
            table->sStr(QStringLiteral("NAME"), QLatin1String(name));
            table->SetFieldValue(QStringLiteral("AGE"), age);
            table->PostRec();
        }
        table->SetIndexName(QStringLiteral("NAMES"));
        table->SetFilter(QStringLiteral("AGE > 18"));
        table->SetFiltered(true);
        table->Last();
        return table;
    }

    static void VerifyPlaceKept(TOrnAdsTable& table)
    {
        // Compares all that PeopleOnConnection set up: open state, index, filter, current record,
        // and a count of 2 out of 3 records, which holds only while the filter is in force.
        QVERIFY(table.Active());
        QCOMPARE(table.IndexName(), QStringLiteral("NAMES"));
        QVERIFY(table.Filtered());
        QCOMPARE(table.vStr(QStringLiteral("NAME")).trimmed(), QStringLiteral("Carl"));
        QCOMPARE(table.RecordCount(), 2);
    }

private slots:
    void initTestCase() { QVERIFY(FDir.isValid()); }

    void init()
    {
        SetUpInstallation(NewRoot());
        // Set anew for each test, because several tests install a hook that refers to their own
        // local variables, which are gone when they return.
        gReconnectWait = [](int ticks) { WaitTicks(ticks); };
    }

    void cleanup()
    {
        // The slots hold plain pointers to tables that the tests own, so they are emptied before
        // anything else is released.
        gConnectionTables = {};
        gAdsConnection.reset();
        gComLog.reset();
    }

    void blankSettingsAreRefused_data()
    {
        QTest::addColumn<bool>("blankRoot");
        QTest::addColumn<QString>("message");
        QTest::newRow("root") << true << QStringLiteral("OpenAdsConnection: gHostRoot_Path is blank");
        QTest::newRow("dictionary") << false << QStringLiteral("OpenAdsConnection: gDataDictionary is blank");
    }

    void blankSettingsAreRefused()
    {
        QFETCH(bool, blankRoot);
        QFETCH(QString, message);
        (blankRoot ? gHostRoot_Path : gDataDictionary).clear();
        int checks = 0;
        gAdsConnectionCheck = [&checks] { ++checks; };
        try {
            OpenAdsConnection(false);
            QFAIL("no error");
        } catch (const EVmrError& error) {
            QCOMPARE(error.Message(), message);
        }
        // The settings are checked before any work: no connection object is left behind and the
        // server check has not been called. The message names the blank global.
        QVERIFY(!gAdsConnection);
        QCOMPARE(checks, 0);
    }

    void serverTypeFollowsTheSource_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<int>("serverType");
        QTest::addColumn<int>("expected");
        // Source 1 passes gServerType on. Sources 3 and 4 give Internet whatever gServerType says,
        // as the last row shows with Local.
        QTest::newRow("hosted, remote") << "1" << int(TServerType::Remote) << int(TAdsServerType::Remote);
        QTest::newRow("hosted, local") << "1" << int(TServerType::Local) << int(TAdsServerType::Local);
        QTest::newRow("this program") << "3" << int(TServerType::Remote) << int(TAdsServerType::Internet);
        QTest::newRow("other source") << "4" << int(TServerType::Local) << int(TAdsServerType::Internet);
    }

    void serverTypeFollowsTheSource()
    {
        QFETCH(QString, source);
        QFETCH(int, serverType);
        QFETCH(int, expected);
        gSource = source;
        gServerType = static_cast<TServerType>(serverType);
        QCOMPARE(int(AdsServerType()), expected);
    }

    void serverCheckOnlyForSourceThree_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("skip");
        QTest::addColumn<int>("checks");
        // The check needs both source 3 and a false argument; source 4 gets none even though
        // skipping was not asked for.
        QTest::newRow("source 3") << "3" << false << 1;
        QTest::newRow("source 3, skipped") << "3" << true << 0;
        QTest::newRow("source 4") << "4" << false << 0;
    }

    void serverCheckOnlyForSourceThree()
    {
        QFETCH(QString, source);
        QFETCH(bool, skip);
        QFETCH(int, checks);
        gSource = source;
        int made = 0;
        gAdsConnectionCheck = [&made] { ++made; };
        OpenAdsConnection(skip);
        QCOMPARE(made, checks);
        // Skipping the check does not skip the connection, which is open in all three rows.
        QVERIFY(gAdsConnection->IsConnected());
    }

    void embeddedDictionaryRecordsTables()
    {
        OpenAdsConnection(true);
        QCOMPARE(
            gAdsConnection->ConnectPath(), gRootPath + QStringLiteral("system/shared/velmorashared.add"));
        QVERIFY(QFileInfo(gAdsConnection->ConnectPath()).isFile());
        QVERIFY(!gAdsConnection->UsesServer());
        TOrnAdsTable table;
        // The table is never opened here; its name and folder are enough for the dictionary entry.
        table.DatabaseName = gRootPath + QStringLiteral("tables/");
        table.TableName = QStringLiteral("distrib");
        SetConnectionTable(1, &table);
        QCOMPARE(gConnectionTables[1], &table);
        // Recorded as "distrib" and asked for as "DISTRIB": the lookup ignores letter case.
        QCOMPARE(gAdsConnection->RecordedFolder(QStringLiteral("DISTRIB")), table.DatabaseName);
        // A second connection reads what the first recorded.
        gAdsConnection.reset();
        OpenAdsConnection(true);
        QCOMPARE(gAdsConnection->RecordedFolder(QStringLiteral("distrib")), table.DatabaseName);
    }

    void embeddedAliveTestSeesTheFile_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("alive");
        QTest::newRow("untouched") << "none" << true;
        QTest::newRow("removed") << "remove" << false;
        QTest::newRow("replaced") << "replace" << false;
        QTest::newRow("folder gone") << "folder" << false;
    }

    void embeddedAliveTestSeesTheFile()
    {
        QFETCH(QString, change);
        QFETCH(bool, alive);
        OpenAdsConnection(true);
        const QString path = gAdsConnection->ConnectPath();
        if (change == QLatin1String("remove")) {
            QVERIFY(QFile::remove(path));
        } else if (change == QLatin1String("replace")) {
            // The copy has the same content and ends up under the same path, yet it is a different
            // file. Testing that the path exists would therefore not be enough for IsAlive.
            QVERIFY(QFile::copy(path, path + QStringLiteral(".new")));
            QVERIFY(::rename(QFile::encodeName(path + QStringLiteral(".new")).constData(),
                        QFile::encodeName(path).constData())
                == 0);
        } else if (change == QLatin1String("folder")) {
            QVERIFY(QDir(QFileInfo(path).absolutePath()).removeRecursively());
        }
        QCOMPARE(gAdsConnection->IsAlive(), alive);
    }

    void reconnectionNotNeeded_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("connection");
        QTest::addColumn<bool>("lost");
        QTest::newRow("no connection") << "3" << false << false;
        QTest::newRow("alive") << "3" << true << false;
        // The connection really is lost in this row, but ReconnectAds leaves it alone because the
        // source is 1.
        QTest::newRow("source 1, lost") << "1" << true << true;
    }

    void reconnectionNotNeeded()
    {
        QFETCH(QString, source);
        QFETCH(bool, connection);
        QFETCH(bool, lost);
        TScriptedUserInterface ui;
        if (connection) {
            OpenAdsConnection(true);
        }
        if (lost) {
            QFile::remove(gAdsConnection->ConnectPath());
        }
        gSource = source;
        // Null in the row without a connection, where the comparison below checks that
        // ReconnectAds did not create one.
        const TAdsConnection* before = gAdsConnection.get();
        ReconnectAds();
        QCOMPARE(gAdsConnection.get(), before);
        QVERIFY(ui.StatusTexts.isEmpty());
        QCOMPARE(LogMessages(), QStringList());
        // Without a reconnection there is no status window, no event and no retry counter; the
        // counter must not even be created as zero.
        QVERIFY(!TIniFile(gAdsIniPath)
                     .ValueExists(QStringLiteral("settings"), QStringLiteral("Retry_ADS_Connects")));
    }

    // The server stops under open tables and comes back while the third attempt is made.
    void serverComesBackOnTheThirdAttempt()
    {
        TPrivatePostgres server;
        QVERIFY2(server.Start(), qPrintable(server.ErrorText()));
        gDatabaseSettings.Host = server.SocketFolder();
        gDatabaseSettings.User = TPrivatePostgres::User();
        gDatabaseSettings.Name = TPrivatePostgres::Database();
        // Through the socket folder the Internet type's verify-full has no TLS to check.
        QCOMPARE(gDatabaseSettings.EffectiveSslMode(AdsServerType()), QStringLiteral("verify-full"));
        // Counts the checks made by ReconnectAds: the opening below skips its own, so the expected
        // 3 are one for each attempt.
        int checks = 0;
        gAdsConnectionCheck = [&checks] { ++checks; };
        OpenAdsConnection(true);
        auto people = PeopleOnConnection();
        TOrnAdsTable elsewhere; // a slot whose table lives elsewhere stays as it is
        SetConnectionTable(0, people.get());
        SetConnectionTable(2, &elsewhere);

        TScriptedUserInterface ui;
        int waits = 0;
        QElapsedTimer timer;
        gReconnectWait = [&](int ticks) {
            QCOMPARE(ticks, 36);
            // Attempt 1 fails and wait 1 follows; attempt 2 fails and the server is restarted in
            // wait 2, so attempt 3 succeeds. That gives two status texts and TRIES=2, which counts
            // the failures and not the final success.
            if (++waits == 2) {
                QVERIFY2(server.Restart(), qPrintable(server.ErrorText()));
            }
        };
        // The installation settings may hold a key: their rewrite keeps them from others.
        const auto privateMode = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup;
        QVERIFY(QFile::setPermissions(gAdsIniPath, privateMode));
        QVERIFY(server.Kill());
        QVERIFY(!gAdsConnection->IsAlive());
        timer.start();
        ReconnectAds();
        const qint64 elapsed = timer.elapsed();

        QCOMPARE(ui.StatusTexts, (QStringList{AttemptText(1), AttemptText(2)}));
        QVERIFY(!ui.StatusOpen);
        QCOMPARE(checks, 3);
        QCOMPARE(LogMessages(),
            (QStringList{QStringLiteral("2 LOST CONNECTION TO DATABASE SERVER"),
                QStringLiteral("2 RECONNECTED TO ADVANTAGE AFTER LOST CONNECTION. TRIES=2")}));
        QCOMPARE(ErrorLogLineCount(), 2);
        const TIniFile ini(gAdsIniPath);
        // One lost connection adds 1 to the counter, however many attempts it took; here there
        // were three.
        QCOMPARE(ini.ReadInteger(QStringLiteral("settings"), QStringLiteral("Retry_ADS_Connects"), 0), 1);
        QCOMPARE(ini.ReadString(QStringLiteral("velmora"), QStringLiteral("SerialNumber"), QString()),
            QStringLiteral("000001"));
        // On Unix QFile::permissions also reports what the current user may do, as separate
        // ReadUser and WriteUser flags. They are masked out so that the owner and group bits can
        // be compared exactly.
        QCOMPARE(QFile::permissions(gAdsIniPath) & ~(QFile::ReadUser | QFile::WriteUser), privateMode);
        QVERIFY(gAdsConnection->IsAlive());
        VerifyPlaceKept(*people);
        // ReconnectAds reopens the people table, but a slot whose table was not open on the lost
        // connection must stay closed.
        QVERIFY(!elsewhere.Active());
        // Moving back from Carl to Bert shows that the reopened table can be navigated, and not
        // just that its old values are still held in memory.
        people->Prior();
        QCOMPARE(people->vStr(QStringLiteral("NAME")).trimmed(), QStringLiteral("Bert"));
        qInfo("reconnection: 3 attempts (2 failed), %d waits of 2 s on the real clock, %lld ms of "
              "connecting and restarting the server",
            waits, elapsed);
        people.reset();
    }

    void cancelThenYesGoesOn()
    {
        OpenAdsConnection(true);
        auto people = PeopleOnConnection();
        SetConnectionTable(0, people.get());
        const QString shared = gRootPath + QStringLiteral("system/shared");
        QVERIFY(QDir(shared).removeRecursively());
        TScriptedUserInterface ui;
        ui.Answers = {TYesNoCancel::Yes};
        int waits = 0;
        // The first wait asks to cancel, and the answer Yes continues with attempt 2, which fails
        // because the folder is still missing. The second wait brings the folder back, so attempt
        // 3 can create a new dictionary file and connect.
        gReconnectWait = [&](int) {
            if (++waits == 1) {
                ui.CancelRequested = true;
            } else {
                QDir().mkpath(shared);
            }
        };
        ReconnectAds();
        // One question for one request: the cancel must not still be pending after the second
        // failed attempt, or the user would be asked again.
        QCOMPARE(ui.Questions, QStringList{QLatin1String(ContinueReconnectQuestion)});
        QCOMPARE(ui.StatusTexts, (QStringList{AttemptText(1), AttemptText(2)}));
        QVERIFY(gAdsConnection->IsAlive());
        QCOMPARE(LogMessages().last(),
            QStringLiteral("2 RECONNECTED TO ADVANTAGE AFTER LOST CONNECTION. TRIES=2"));
        VerifyPlaceKept(*people);
        // The people table is destroyed when this function returns, so its pointer is taken out of
        // the slots first.
        gConnectionTables = {};
    }

    void cancelThenNoEndsTheProgram()
    {
        const QString root = NewRoot();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Sends the child's temporary files into FDir, which is removed together with this test
        // object.
        environment.insert(QStringLiteral("TMPDIR"), FDir.path());
        const auto result = RunChild({kChildSwitch, root}, environment);
        QVERIFY2(result.Finished, qPrintable(result.Errors));
        QCOMPARE(result.ExitCode, 0);
        // The question is the whole output. A further line "RETURNED" would mean that ReconnectAds
        // came back after the answer No.
        QCOMPARE(result.Lines,
            QStringList{QStringLiteral("QUESTION: ") + QLatin1String(ContinueReconnectQuestion)});
        // Points this process's log object at the table which the child wrote under its own root.
        // The table is closed before its folder is changed and opened again afterwards.
        gComLog->FTable.CloseTable();
        gComLog->FTable.DatabaseName = AddBackslash(root) + QStringLiteral("log/");
        gComLog->FTable.OpenTable();
        QCOMPARE(LogMessages(),
            (QStringList{QStringLiteral("2 LOST CONNECTION TO DATABASE SERVER"),
                QStringLiteral("2 RECONNECT ABORTED BY USER. PROGRAM HALTED.")}));
    }

    void retrySettingThatCannotBeWrittenIsLogged()
    {
        OpenAdsConnection(true);
        // Only the file is removed, so the first attempt already succeeds: no status text appears
        // and the event says TRIES=0.
        QFile::remove(gAdsConnection->ConnectPath());
        // This folder does not exist, so writing the retry counter fails. The failure must be
        // logged without stopping the reconnection.
        gAdsIniPath = gRootPath + QStringLiteral("missing/ads.ini");
        TScriptedUserInterface ui;
        ReconnectAds();
        QVERIFY(gAdsConnection->IsAlive());
        QVERIFY(ui.StatusTexts.isEmpty());
        QCOMPARE(LogMessages().last(),
            QStringLiteral("2 RECONNECTED TO ADVANTAGE AFTER LOST CONNECTION. TRIES=0"));
        // Two event lines and the failed write.
        QCOMPARE(ErrorLogLineCount(), 3);
    }

    // Over TCP the server's certificate is verified against the site's authority.
    void tcpWithVerifiedTls_data()
    {
        QTest::addColumn<bool>("trusted");
        QTest::newRow("site authority") << true;
        QTest::newRow("unknown authority") << false;
    }

    void tcpWithVerifiedTls()
    {
        QFETCH(bool, trusted);
        TTestCertificates certificates;
        QVERIFY2(certificates.IsValid(), qPrintable(certificates.Error()));
        TPrivatePostgres server;
        // The server shows the same signed certificate in both rows; what changes is the authority
        // that the client is told to accept.
        server.UseTcpWithTls(
            certificates.Pem(TTestCertificates::Signed), certificates.Key(TTestCertificates::Signed));
        QVERIFY2(server.Start(), qPrintable(server.ErrorText()));
        // A numeric address goes over TCP instead of the socket folder. The verify-full mode also
        // compares the host with the certificate, so the signed certificate has to cover this
        // address.
        gDatabaseSettings.Host = QStringLiteral("127.0.0.1");
        gDatabaseSettings.Port = server.Port();
        gDatabaseSettings.User = TPrivatePostgres::User();
        gDatabaseSettings.Name = TPrivatePostgres::Database();
        gDatabaseSettings.SslRootCert
            = trusted ? certificates.CAFile() : certificates.Pem(TTestCertificates::Unknown);
        QCOMPARE(gDatabaseSettings.EffectiveSslMode(AdsServerType()), QStringLiteral("verify-full"));
        if (!trusted) {
            try {
                OpenAdsConnection(true);
                QFAIL("connected without a trusted certificate");
            } catch (const vmr::data::EADSDatabaseError& error) {
                QCOMPARE(error.Code(), 6624);
            }
            // Unlike with blank settings, the connection object exists after this failure, but it
            // is not connected.
            QVERIFY(!gAdsConnection->IsConnected());
            return;
        }
        OpenAdsConnection(true);
        QVERIFY(gAdsConnection->IsAlive());
        QSqlQuery query(gAdsConnection->Database());
        // pg_stat_ssl has a row for each server process; the condition selects the one serving
        // this very session, so the answer tells whether this connection is encrypted.
        QVERIFY(query.exec(QStringLiteral("SELECT ssl FROM pg_stat_ssl WHERE pid = pg_backend_pid()")));
        QVERIFY(query.next());
        QVERIFY(query.value(0).toBool());
    }
};

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // The child's switch and root folder are recognized before the command line is handed to Qt
    // Test, and the child's result becomes the exit code that the parent compares.
    if (argc == 3 && QString::fromLocal8Bit(argv[1]) == kChildSwitch) {
        return RunAbortScenario(QString::fromLocal8Bit(argv[2]));
    }
    TestDatabaseConnection test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "testdatabaseconnection.moc"
