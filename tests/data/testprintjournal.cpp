/*
 * Runs one set of tests on the print journal twice: on the per-user SQLite file, then on a private
 * PostgreSQL server. init() puts the location of an empty journal into FWhere; the tests open it
 * from that string, record events and deliveries, and read them back as rows, states or CSV. The
 * program is also its own child process: started with the child switch and a location, it queues a
 * delivery and kills itself, so that a test can open what it left. The server is shared by the
 * tests of the second run, so a test that stops it must start it again.
 */
#include "TChildProcess.h"
#include "TPrivatePostgres.h"
#include "TScriptedUserInterface.h"
#include "TestDatabase.h"
#include "common/TJournalSink.h"
#include "data/TAdsConnection.h"
#include "data/TPrintJournal.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <csignal>
#include <cstdio>

using namespace vmr::data;
using vmr::common::TJournalKind;
using vmr::testing::PrivateServerSettings;
using vmr::testing::RunChild;
using vmr::testing::TPrivatePostgres;
using vmr::testing::TScriptedUserInterface;

namespace {

// "a b c" gives the list of names a, b and c.
QStringList Names(const char* names)
{
    // Empty parts are dropped, so an empty string gives an empty list and not a list with one
    // empty name.
    return QString::fromUtf8(names).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

QString S(const char* text)
{
    return QString::fromUtf8(text);
}

// main looks for this switch before QtTest gets the arguments, because QtTest would take it for an
// unknown option of its own.
const QString kChildSwitch = QStringLiteral("--journal-child");

// where: a folder for the local journal, or "pg:" and the server's socket folder.
std::unique_ptr<TPrintJournal> OpenAt(const QString& where)
{
    // One string names either kind of journal, so it can be handed to the child process as a
    // single argument. "pg:/tmp/x" connects through the socket folder "/tmp/x"; a string without
    // the prefix is a local folder.
    if (where.startsWith(QLatin1String("pg:")))
        return TPrintJournal::OpenShared(PrivateServerSettings(where.mid(3)));
    return TPrintJournal::OpenLocal(where);
}

// The trays, the copies and the "/reports/" path are fixed here and spelled out again in the texts
// that recordsEventsAndDeliveries and csvExport expect, so change them together.
TDelivery Delivery(const QString& report, const QByteArray& hash, const QString& printer)
{
    TDelivery delivery;
    delivery.Report = report;
    delivery.Path = QStringLiteral("/reports/") + report;
    delivery.Hash = hash;
    delivery.Printer = printer;
    delivery.Tray1 = QStringLiteral("Letterhead");
    delivery.Tray2 = QStringLiteral("Plain");
    delivery.Copies = 2;
    return delivery;
}

// The child begins a delivery, has its jobs queued and is killed in the middle of following
// them, as a crash or a power cut would end the program.
int RunChildScenario(const QString& where)
{
    TScriptedUserInterface ui;
    const std::unique_ptr<TPrintJournal> journal = OpenAt(where);
    const qint64 id
        = journal->BeginDelivery(Delivery(QStringLiteral("killed.rtf"), "cafe", QStringLiteral("Office")));
    journal->SetQueued(id, {41, 42}, 3);
    // SIGKILL cannot be caught: no destructor runs and nothing is flushed on the way out. Whatever
    // the parent finds later was already stored when SetQueued returned.
    std::raise(SIGKILL);
    // Reached only if the signal did not end the process. The child then exits normally, and the
    // parent's check on Finished fails.
    return 1;
}

} // namespace

// Holds the tests for one kind of journal, chosen by the constructor argument. The server is
// borrowed: main owns it and declares it before the test object, so it lives longer.
class TestPrintJournal : public QObject {
    Q_OBJECT

public:
    explicit TestPrintJournal(TPrivatePostgres* server) : FServer(server) { }

private:
    TPrivatePostgres* FServer; // null: the per-user SQLite file
    QTemporaryDir FRoot;
    QString FWhere;
    // Numbers the local folders. QtTest calls init before each test function and each data row, so
    // each of them gets a new name: journal_1, journal_2 and so on.
    int FCounter = 0;

    // Calling this twice in one test opens the same journal again, which is how a restart of the
    // program is played.
    std::unique_ptr<TPrintJournal> Open() { return OpenAt(FWhere); }

private slots:
    void init()
    {
        if (!FServer) {
            // Only the name is set. The folder is left for the journal to create, and
            // unavailableJournalIsToldOnce needs the name to be free for a plain file.
            FWhere = FRoot.filePath(QStringLiteral("journal_%1").arg(++FCounter));
            return;
        }
        FWhere = QStringLiteral("pg:") + FServer->SocketFolder();
        TAdsConnection connection(PrivateServerSettings(FServer->SocketFolder()), TAdsServerType::Remote);
        connection.Connect();
        QSqlQuery query(connection.Database());
        // The server keeps its data between tests, so the old tables are dropped and opening the
        // journal makes them anew. IF EXISTS covers the first test, when there are none yet.
        query.exec(QStringLiteral("DROP TABLE IF EXISTS journal_event, journal_delivery"));
    }

    void localFolderIsPrivate()
    {
        if (FServer)
            QSKIP("the local journal only");
        TScriptedUserInterface ui;
        const auto journal = Open();
        QVERIFY(journal->Available());
        // In Qt's permission flags 0x0070 is the group and 0x0007 is everyone else, so the masked
        // value must be zero. A folder with 0x7700 passes; one the group may read, 0x7740, leaves
        // 0x0040 and fails.
        QCOMPARE(QFileInfo(FWhere).permissions() & 0x0077, QFileDevice::Permissions());
        QCOMPARE(QFileInfo(FWhere + QStringLiteral("/journal.db")).permissions() & 0x0077,
            QFileDevice::Permissions());
    }

    void recordsEventsAndDeliveries()
    {
        TScriptedUserInterface ui;
        const auto journal = Open();
        // RecordJournalEvent takes no journal, so the one to write to has to be set first. Only a
        // raw pointer is handed over, which is why it is set back to null before the journal goes
        // out of scope.
        SetPrintJournal(journal.get());
        vmr::common::TJournalEvent received;
        received.Kind = TJournalKind::AttachmentReceived;
        received.Name = QStringLiteral("morning.bfe");
        received.Size = 1234;
        received.Hash = "aa11";
        vmr::common::RecordJournalEvent(received);
        // The rows are expected newest first. A pause of two milliseconds keeps neighbouring
        // entries from sharing a time stamp, which would leave their order open.
        QTest::qWait(2);
        vmr::common::TJournalEvent failed;
        failed.Kind = TJournalKind::Failed;
        failed.Name = QStringLiteral("broken.bfe");
        failed.Message = QStringLiteral("Decryption error- wrong key");
        vmr::common::RecordJournalEvent(failed);
        QTest::qWait(2);
        const qint64 id = journal->BeginDelivery(
            Delivery(QStringLiteral("smith, john.rtf"), "bb22", QStringLiteral("Office")));
        // An id of 0 means that the delivery was not recorded; the tests of an unavailable journal
        // expect just that value.
        QVERIFY2(id > 0, qPrintable(journal->FaultText()));
        journal->SetQueued(id, {7, 8}, 3);
        journal->EndDelivery(id, TDeliveryState::Printed, QString());
        SetPrintJournal(nullptr);

        const QList<TJournalRow> rows = journal->Rows({});
        // Two events and one delivery make three rows: beginning, queueing and ending a delivery
        // update the same row and do not add new ones.
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows.at(0).Kind, QStringLiteral("print"));
        QCOMPARE(rows.at(0).State, QStringLiteral("printed"));
        QCOMPARE(rows.at(0).Printer, QStringLiteral("Office"));
        // The comparison stops after "queued " because a time follows, which differs from run to
        // run. The later step is looked for separately for the same reason.
        QVERIFY2(rows.at(0).Detail.startsWith(
                     QStringLiteral("trays Letterhead / Plain; copies 2; jobs 7 8; pages 3; queued ")),
            qPrintable(rows.at(0).Detail));
        QVERIFY(rows.at(0).Detail.contains(QStringLiteral("; printed ")));
        QCOMPARE(rows.at(1).State, QStringLiteral("failed"));
        QCOMPARE(rows.at(1).Detail, QStringLiteral("Decryption error- wrong key"));
        QCOMPARE(rows.at(2).Kind, QStringLiteral("received"));
        QCOMPARE(rows.at(2).Detail, QStringLiteral("1234 bytes"));
        QCOMPARE(rows.at(2).Hash, QStringLiteral("aa11"));
        QVERIFY(ui.Messages.isEmpty());
    }

    // The expected names are in row order, newest first, so they run against the order in which
    // filters() records them: in.bfe, a.rtf, b.rtf, c_100%.rtf.
    void filters_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("all") << QString() << QString() << QString() << Names("c_100%.rtf b.rtf a.rtf in.bfe");
        QTest::newRow("name in any case")
            << QStringLiteral("A.R") << QString() << QString() << Names("a.rtf");
        // As an SQL LIKE pattern "c%1" would match "c_100%.rtf". Taken as plain text it occurs in
        // no name, so the list must be empty. The next row checks that a real percent sign is
        // still found.
        QTest::newRow("like characters are plain")
            << QStringLiteral("c%1") << QString() << QString() << QStringList();
        QTest::newRow("percent is plain")
            << QStringLiteral("0%") << QString() << QString() << Names("c_100%.rtf");
        QTest::newRow("failed finds failures of both kinds")
            << QString() << QStringLiteral("failed") << QString() << Names("b.rtf in.bfe");
        // An event has no printer, so in.bfe drops out as soon as a printer is asked for.
        QTest::newRow("printer leaves events out")
            << QString() << QString() << QStringLiteral("Front") << Names("b.rtf");
    }

    void filters()
    {
        QFETCH(QString, name);
        QFETCH(QString, state);
        QFETCH(QString, printer);
        QFETCH(QStringList, expected);
        TScriptedUserInterface ui;
        const auto journal = Open();
        // Kind is left at its default, and the row that filters by "failed" expects this event to
        // count as a failure.
        vmr::common::TJournalEvent failed;
        failed.Name = QStringLiteral("in.bfe");
        failed.Message = QStringLiteral("Archive error: x");
        journal->Record(failed);
        QTest::qWait(2);
        // The id goes straight from BeginDelivery to EndDelivery: a delivery may end without ever
        // having been queued.
        journal->EndDelivery(
            journal->BeginDelivery(Delivery(QStringLiteral("a.rtf"), "a1", QStringLiteral("Office"))),
            TDeliveryState::Printed, QString());
        QTest::qWait(2);
        journal->EndDelivery(
            journal->BeginDelivery(Delivery(QStringLiteral("b.rtf"), "b1", QStringLiteral("Front"))),
            TDeliveryState::Failed, QStringLiteral("paper jam"));
        QTest::qWait(2);
        // This delivery is left unfinished, so a filter on "failed" must pass it by.
        journal->BeginDelivery(Delivery(QStringLiteral("c_100%.rtf"), "c1", QStringLiteral("Office")));
        TJournalFilter filter;
        filter.Name = name;
        filter.State = state;
        filter.Printer = printer;
        QStringList names;
        for (const TJournalRow& row : journal->Rows(filter))
            names.append(row.Name);
        QCOMPARE(names, expected);
    }

    void daysAreSeparate()
    {
        TScriptedUserInterface ui;
        const auto journal = Open();
        journal->BeginDelivery(Delivery(QStringLiteral("today.rtf"), "t1", QStringLiteral("Office")));
        TJournalFilter yesterday;
        // The two ranges meet at the start of today: the end of one is the beginning of the other,
        // and the delivery must show up in the second only.
        yesterday.From = QDate::currentDate().addDays(-1).startOfDay();
        yesterday.To = QDate::currentDate().startOfDay();
        QCOMPARE(journal->Rows(yesterday).size(), 0);
        TJournalFilter today;
        today.From = QDate::currentDate().startOfDay();
        today.To = QDate::currentDate().addDays(1).startOfDay();
        QCOMPARE(journal->Rows(today).size(), 1);
    }

    void previousPrint_data()
    {
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("printer");
        QTest::addColumn<bool>("jobsLive");
        QTest::addColumn<int>("expected");
        // The kinds travel as int, a type that a QtTest column takes without further declaration.
        const int none = int(TPreviousPrint::TKind::None);
        const int printed = int(TPreviousPrint::TKind::Printed);
        const int live = int(TPreviousPrint::TKind::Live);
        // The recorded printer is "Office" in each row of this table, so "office" here shows that
        // case is ignored. A finished print counts for the same printer only, while live jobs
        // count whichever printer is asked about.
        QTest::newRow("printed to the same printer") << S("printed") << S("office") << false << printed;
        QTest::newRow("printed to another printer") << S("printed") << S("Front") << false << none;
        QTest::newRow("failed") << S("failed") << S("Office") << false << none;
        QTest::newRow("queued with live jobs, any printer") << S("queued") << S("Front") << true << live;
        QTest::newRow("pending with live jobs") << S("pending") << S("Office") << true << live;
        QTest::newRow("queued, jobs ended") << S("queued") << S("Office") << false << none;
    }

    void previousPrint()
    {
        QFETCH(QString, state);
        QFETCH(QString, printer);
        QFETCH(bool, jobsLive);
        QFETCH(int, expected);
        TScriptedUserInterface ui;
        const auto journal = Open();
        const qint64 id
            = journal->BeginDelivery(Delivery(QStringLiteral("r.rtf"), "ff00", QStringLiteral("Office")));
        journal->SetQueued(id, {5}, 1);
        // SetQueued has already left the delivery in the state "queued". The other states,
        // "pending" among them, are set through EndDelivery.
        if (state != QLatin1String("queued"))
            journal->EndDelivery(id, DeliveryStateFromName(state), QString());
        QList<int> asked;
        // The callback stands in for the question whether the recorded jobs are still active, so
        // the test decides the answer without a print system.
        const TPreviousPrint previous = journal->PreviousPrint("ff00", printer, [&](const QList<int>& jobs) {
            asked += jobs;
            return jobsLive;
        });
        QCOMPARE(int(previous.Kind), expected);
        // The answer names the printer that was used, not the one asked about: a question for
        // "Front" with live jobs still gives "Office".
        if (expected != int(TPreviousPrint::TKind::None))
            QCOMPARE(previous.Printer, QStringLiteral("Office"));
        // The difference is taken without its sign, so a time up to a minute off in either
        // direction passes.
        if (expected == int(TPreviousPrint::TKind::Printed))
            QVERIFY(qAbs(previous.At.secsTo(QDateTime::currentDateTime())) < 60);
        QCOMPARE(
            journal->PreviousPrint("other", QStringLiteral("Office"), {}).Kind, TPreviousPrint::TKind::None);
    }

    void csvExport()
    {
        TScriptedUserInterface ui;
        const auto journal = Open();
        // The name holds a comma and quotes, and the message below a line break: the three things
        // that force quoting in CSV. Doe, "Jane".rtf has to come out as "Doe, ""Jane"".rtf".
        const qint64 id = journal->BeginDelivery(
            Delivery(QStringLiteral("Doe, \"Jane\".rtf"), "d0", QStringLiteral("Office")));
        journal->EndDelivery(id, TDeliveryState::Failed, QStringLiteral("stopped:\nout of toner"));
        QBuffer out;
        out.open(QIODevice::WriteOnly);
        // The result counts the exported rows without the heading, so one delivery gives 1.
        QCOMPARE(journal->ExportCsv({}, out), qint64(1));
        // Lines end in CR LF, so splitting at LF leaves the CR on the heading. The line break
        // inside the message is split as well, which is why only the first piece is used and the
        // rest is searched as a whole.
        const QList<QByteArray> lines = out.data().split('\n');
        QCOMPARE(lines.first(), QByteArray("time,kind,name,printer,state,detail,hash,host,path\r"));
        QVERIFY2(
            out.data().contains(",print,\"Doe, \"\"Jane\"\".rtf\",Office,failed,\"trays Letterhead / Plain; "
                                "copies 2; failed "),
            out.data().constData());
        QVERIFY(out.data().contains("; stopped:\nout of toner\",d0,"));
        QVERIFY(out.data().endsWith("/reports/Doe, \"\"Jane\"\".rtf\"\r\n"));
    }

    void survivesRestart()
    {
        TScriptedUserInterface ui;
        {
            // The inner block closes this journal before the next one opens, so the second can
            // know the delivery only from what was stored.
            const auto journal = Open();
            journal->EndDelivery(
                journal->BeginDelivery(Delivery(QStringLiteral("kept.rtf"), "k1", QStringLiteral("Office"))),
                TDeliveryState::Printed, QString());
        }
        const auto journal = Open();
        bool found = false;
        QCOMPARE(journal->LatestState("k1", found), TDeliveryState::Printed);
        QVERIFY(found);
        // Whether the hash is known is told through found alone, so the returned state is ignored
        // here.
        journal->LatestState("nothing", found);
        QVERIFY(!found);
    }

    void killedRunIsFollowedUp_data()
    {
        QTest::addColumn<int>("cupsSays");
        QTest::addColumn<QString>("expected");
        QTest::newRow("jobs completed meanwhile") << int(TDeliveryState::Printed) << S("printed");
        QTest::newRow("jobs failed meanwhile") << int(TDeliveryState::Failed) << S("failed");
        QTest::newRow("cups cannot tell") << int(TDeliveryState::Unknown) << S("unknown");
    }

    void killedRunIsFollowedUp()
    {
        QFETCH(int, cupsSays);
        QFETCH(QString, expected);
        TScriptedUserInterface ui;
        // The returned journal is destroyed at the end of this statement, so the parent holds
        // nothing open while the child runs.
        Open(); // the tables exist before the child writes
        const auto child = RunChild({kChildSwitch, FWhere}, QProcessEnvironment::systemEnvironment());
        // The child must have been killed; a normal end would mean that it never broke off in the
        // middle.
        QVERIFY(!child.Finished);
        const auto journal = Open();
        QList<TJournalRow> rows = journal->Rows({});
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.first().State, QStringLiteral("queued"));
        QList<int> asked;
        // The single delivery is counted once although it has two jobs, and both job numbers
        // arrive in one call. The state returned by the callback becomes the state of the row.
        QCOMPARE(journal->FollowUpUnfinished([&](const QList<int>& jobs) {
            asked = jobs;
            return TDeliveryState(cupsSays);
        }),
            1);
        QCOMPARE(asked, (QList<int>{41, 42}));
        rows = journal->Rows({});
        QCOMPARE(rows.first().State, expected);
        // Done once: a second start finds nothing left unless CUPS could not tell.
        QCOMPARE(journal->FollowUpUnfinished({}), expected == QLatin1String("unknown") ? 1 : 0);
    }

    void unavailableJournalIsToldOnce()
    {
        if (FServer)
            QSKIP("a folder that cannot be made is the local journal's fault");
        TScriptedUserInterface ui;
        // A plain file takes the place of the parent folder, so the journal folder below it cannot
        // be made.
        QFile blocker(FWhere);
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        const auto journal = OpenAt(FWhere + QStringLiteral("/journal"));
        QVERIFY(!journal->Available());
        // Recording, beginning a delivery and reading rows must all get by without storage.
        // Together with the failed opening they may produce only one message.
        journal->Record({});
        QCOMPARE(journal->BeginDelivery(Delivery(QStringLiteral("x.rtf"), "x", QStringLiteral("Office"))),
            qint64(0));
        QVERIFY(journal->Rows({}).isEmpty());
        QCOMPARE(ui.Messages.size(), 1);
        QVERIFY2(ui.Messages.first().second.startsWith(QStringLiteral("The print journal is unavailable: ")),
            qPrintable(ui.Messages.first().second));
        QVERIFY(ui.Messages.first().second.endsWith(
            QStringLiteral("|Printing goes on, but it is not recorded until the program is started again.")));
    }

    void lostServerIsToldOnce()
    {
        if (!FServer)
            QSKIP("a server that goes away is the shared journal's fault");
        TScriptedUserInterface ui;
        const auto journal = Open();
        QVERIFY(journal->Available());
        QVERIFY(FServer->Kill());
        QCOMPARE(journal->BeginDelivery(Delivery(QStringLiteral("x.rtf"), "x", QStringLiteral("Office"))),
            qint64(0));
        // No delivery has the id 1 here. The call only makes a second use of the lost server,
        // which must not bring a second message.
        journal->EndDelivery(1, TDeliveryState::Printed, QString());
        QVERIFY(!journal->Available());
        QCOMPARE(ui.Messages.size(), 1);
        // init connects to this same server before each test, so it has to run again before any
        // other test can start.
        QVERIFY(FServer->Restart());
    }
};

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    // The child must not fall through to the tests, or it would run the whole set again instead of
    // leaving one broken-off delivery.
    if (arguments.size() == 3 && arguments[1] == kChildSwitch)
        return RunChildScenario(arguments[2]);
    int failures = 0;
    {
        std::printf("*** local journal\n");
        TestPrintJournal local(nullptr);
        failures += QTest::qExec(&local, argc, argv);
    }
    TPrivatePostgres server;
    if (!server.Start()) {
        std::printf(
            "FAIL: the private PostgreSQL server did not start: %s\n", qPrintable(server.ErrorText()));
        // A server that does not start counts as one more failure, so the program cannot end with
        // success after testing only the local journal.
        return failures + 1;
    }
    std::printf("*** shared journal on PostgreSQL\n");
    TestPrintJournal shared(&server);
    failures += QTest::qExec(&shared, argc, argv);
    return failures;
}

#include "testprintjournal.moc"
