#include "TPrivatePostgres.h"
#include "common/Exception.h"
#include "data/SiteTables.h"
#include "data/TAdsConnection.h"
#include "data/TExamsTable.h"
#include "data/TOrdersTable.h"
#include "data/TSitesTable.h"
#include "reports/site/TTableSiteRecords.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using namespace vmr::data;
using vmr::reports::TTableSiteRecords;
using vmr::testing::TPrivatePostgres;

class TestSiteTables : public QObject {
    Q_OBJECT

public:
    explicit TestSiteTables(TPrivatePostgres* server) : FServer(server) { }

private:
    TPrivatePostgres* FServer; // null: the embedded engine
    QTemporaryDir FRoot;
    std::unique_ptr<TAdsConnection> FConnection;
    int FCounter = 0;

    QString NewFolder() { return FRoot.filePath(QStringLiteral("shared%1/").arg(++FCounter)); }

    void Open(TOrnAdsTable& table, const QString& folder)
    {
        OpenProductTable(table, FConnection.get(), folder);
    }

private slots:
    void initTestCase()
    {
        QVERIFY(FRoot.isValid());
        if (!FServer)
            return;
        TDatabaseSettings settings;
        settings.Host = FServer->SocketFolder();
        settings.User = TPrivatePostgres::User();
        settings.Name = TPrivatePostgres::Database();
        settings.SslMode = QStringLiteral("disable");
        FConnection = std::make_unique<TAdsConnection>(settings, TAdsServerType::Remote);
        FConnection->Connect();
    }

    void tablesAreCreatedWithTheirKeys_data()
    {
        QTest::addColumn<QString>("table");
        QTest::addColumn<QString>("key");
        QTest::addColumn<int>("fields");
        QTest::newRow("SITES") << "SITES"
                               << "UPPER(SITE)" << 28;
        QTest::newRow("EXAMS") << "EXAMS"
                               << "ORDERNO" << 4;
        QTest::newRow("ORDERS") << "ORDERS"
                                << "ORDERNO" << 3;
    }

    void tablesAreCreatedWithTheirKeys()
    {
        QFETCH(QString, table);
        std::unique_ptr<TOrnAdsTable> product;
        if (table == QLatin1String("SITES"))
            product = std::make_unique<TSitesTable>();
        else if (table == QLatin1String("EXAMS"))
            product = std::make_unique<TExamsTable>();
        else
            product = std::make_unique<TOrdersTable>();
        const QString folder = NewFolder();
        Open(*product, folder);
        QTEST(product->FieldCount(), "fields");
        QCOMPARE(product->IndexDefs().size(), 1);
        QCOMPARE(product->IndexDefs().first().Name, QStringLiteral("PRIMARY"));
        QTEST(product->IndexDefs().first().Expression, "key");
        product->AppendRec();
        product->sStr(product->Fields().first().Name, QStringLiteral("k1"));
        product->PostRec();
        product->CloseTable();
        Open(*product, folder); // a second open keeps the records
        QCOMPARE(product->RecordCount(), 1);
        product->CloseTable();
    }

    void recordsReadByTheRules()
    {
        const QString folder = NewFolder();
        TSitesTable sites;
        TExamsTable exams;
        TOrdersTable orders;
        Open(sites, folder);
        Open(exams, folder);
        Open(orders, folder);
        sites.AppendRec();
        sites.sStr(QStringLiteral("SITE"), QStringLiteral("CLIN1"));
        sites.SetFieldValue(QStringLiteral("left_marg"), 0.625);
        sites.SetFieldValue(QStringLiteral("right2_Mar"), 1.5);
        sites.SetFieldValue(QStringLiteral("PointSize"), 11);
        sites.SetFieldValue(QStringLiteral("MINFONT"), 8);
        sites.sBool(QStringLiteral("FITTOPAGE"), true);
        sites.sBool(QStringLiteral("NoPg2Head"), true);
        sites.sStr(QStringLiteral("FontName"), QStringLiteral("Liberation Sans"));
        sites.sStr(QStringLiteral("IncMarker"), QStringLiteral("(underscores)"));
        sites.sStr(QStringLiteral("BITMAP2"), QStringLiteral("sign.bmp"));
        sites.PostRec();
        exams.AppendRec();
        exams.sStr(QStringLiteral("ORDERNO"), QStringLiteral("200"));
        exams.SetFieldValue(QStringLiteral("EXAMCOUNT"), 2);
        exams.sStr(QStringLiteral("EXAMS"), QStringLiteral("CT head^70450\r\nCT neck^70490"));
        exams.PostRec();
        orders.AppendRec();
        orders.sStr(QStringLiteral("ORDERNO"), QStringLiteral("100"));
        orders.sStr(QStringLiteral("ORDERS"), QStringLiteral("200\r\n300"));
        orders.sStr(QStringLiteral("VMRJOB"), QStringLiteral("J7"));
        orders.PostRec();

        TTableSiteRecords records(&sites, QStringLiteral("clin1"), &orders, &exams);
        const auto site = records.Site();
        QVERIFY(site);
        QCOMPARE(site->Site, QStringLiteral("CLIN1"));
        QCOMPARE(site->LeftMargin, 0.625);
        QCOMPARE(site->Right2Margin, 1.5);
        QCOMPARE(site->PointSize, 11);
        QCOMPARE(site->MinFont, 8);
        QVERIFY(site->FitToPage && site->NoPg2Head && !site->NoPg1Head && !site->Landscape);
        QCOMPARE(site->FontName, QStringLiteral("Liberation Sans"));
        QCOMPARE(site->IncMarker, QStringLiteral("(underscores)"));
        QCOMPARE(site->Bitmap2, QStringLiteral("sign.bmp"));
        const auto order = records.Order();
        QVERIFY(order);
        QCOMPARE(order->Orders, (QStringList{QStringLiteral("200"), QStringLiteral("300")}));
        QCOMPARE(order->VmrJob, QStringLiteral("J7"));
        const auto exam = records.FindExam(QStringLiteral("200"));
        QVERIFY(exam);
        QCOMPARE(exam->ExamCount, 2);
        QCOMPARE(exam->Exams.size(), 2);
        QVERIFY(!records.FindExam(QStringLiteral("300")));
        QVERIFY(!TTableSiteRecords(&sites, QStringLiteral("OTHER")).Site());
        sites.CloseTable();
        QVERIFY(!records.Site()); // a closed table is no open record
        QVERIFY(!TTableSiteRecords(nullptr, QStringLiteral("CLIN1")).Site());
        exams.CloseTable();
        orders.CloseTable();
    }
};

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    return vmr::testing::RunOnBothEngines(
        argc, argv, [](TPrivatePostgres* server) { return std::make_unique<TestSiteTables>(server); });
}

#include "testsitetables.moc"
