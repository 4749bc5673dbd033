/*
 * Tests which records the delivery queue table keeps, what deleting one does to a file on disk,
 * and the starting contents of two small helper types. init() gives each test an empty table below
 * a new root folder, and AddDelivery() fills in and posts a record. The table folder and the
 * outgoing folders of the sites all hang from the global gRootPath, so it has to be set before a
 * table is created or a path is built.
 */
#include "common/FileUtils.h"
#include "common/StartupSettings.h"
#include "data/Distribute_Table.h"
#include "data/TReportStatus.h"
#include "data/TSiteFileOverrides.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vmr::data;
using namespace vmr::common;

namespace {

// Only the existence of the file matters to the tests, not its content. A failed QVERIFY marks the
// test as failed but returns from this helper only, so the caller runs on.
void WriteFile(const QString& path)
{
    // Opening a file for writing does not create missing folders, and a new root has no site
    // folders yet.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("report");
}

} // namespace

class TestProductTables : public QObject {
    Q_OBJECT

private:
    QTemporaryDir FDir;
    std::unique_ptr<Distribute_Table> FTable;
    int FCounter = 0;

    // Builds the path separately from HostFilePath, so that the two can be compared. "S1" gives
    // gRootPath followed by "system/web/sites/S1/out/"; the final slash lets a file name be
    // appended directly.
    QString OutFolder(const QString& site) const
    {
        return gRootPath + QStringLiteral("system/web/sites/") + site + QStringLiteral("/out/");
    }

    // Posting may turn the record down, and this helper does not report it. A caller that cares
    // has to refresh the table and count the records.
    void AddDelivery(const QString& reportKey, const QString& deviceCode, const QString& location = QString(),
        const QString& site = QString(), const QString& hostFile = QString())
    {
        FTable->AppendRec();
        FTable->sStr(QStringLiteral("REPORTKEY"), reportKey);
        FTable->sStr(QStringLiteral("DEVCODE"), deviceCode);
        FTable->sStr(QStringLiteral("LOCATION"), location);
        FTable->sStr(QStringLiteral("SITE"), site);
        FTable->sStr(QStringLiteral("HOSTFNAME"), hostFile);
        FTable->PostRec();
    }

private slots:
    void init()
    {
        QVERIFY(FDir.isValid());
        // Paths are made by joining strings, so the root must end in a separator. The counter
        // gives each test and data row its own root, and files of an earlier one cannot disturb
        // it.
        gRootPath = AddBackslash(FDir.filePath(QStringLiteral("root%1").arg(++FCounter)));
        FTable = std::make_unique<Distribute_Table>();
        FTable->DatabaseName = gRootPath + QStringLiteral("tables/");
        FTable->TableName = QStringLiteral("distrib");
        QDir().mkpath(FTable->DatabaseName);
        // The order matters: the fields are defined first, the text made from them creates the
        // table, and only then can it be opened.
        FTable->DefineFields();
        FTable->CreateTable(FTable->FieldDefString());
        FTable->OpenTable();
    }

    // Runs after each test, even a failed one, and lets go of the table while gRootPath still
    // names the root it was made under.
    void cleanup() { FTable.reset(); }

    void declaresTheQueueFields()
    {
        // The count together with the first and last names shows a field that was added, lost or
        // moved to either end.
        QCOMPARE(FTable->FieldCount(), 57);
        QCOMPARE(FTable->Fields().first().Name, QStringLiteral("REPORTKEY"));
        QCOMPARE(FTable->Fields().last().Name, QStringLiteral("PRIORITY"));
        QVERIFY(FTable->FieldDefString().contains(QLatin1String("TURNTIME,Numeric,10,2")));
    }

    void recordNeedsReportKeyAndDevice_data()
    {
        QTest::addColumn<QString>("reportKey");
        QTest::addColumn<QString>("deviceCode");
        QTest::addColumn<int>("records");
        QTest::newRow("both") << "K1"
                              << "PRN1" << 1;
        QTest::newRow("no device") << "K1"
                                   << "" << 0;
        QTest::newRow("no report key") << ""
                                       << "PRN1" << 0;
        // Spaces alone count as no device code, just like an empty one.
        QTest::newRow("blank device") << "K1"
                                      << "   " << 0;
    }

    void recordNeedsReportKeyAndDevice()
    {
        QFETCH(QString, reportKey);
        QFETCH(QString, deviceCode);
        QFETCH(int, records);
        AddDelivery(reportKey, deviceCode);
        // A refused record must not leave the table in the middle of an append; it has to be back
        // in browsing whether or not the record was kept.
        QCOMPARE(FTable->State(), TDataSetState::Browse);
        FTable->Refresh();
        QCOMPARE(FTable->RecordCount(), records);
    }

    // What deleting a record does to the file of its site's outgoing folder.
    void deleteErasesTheHostFile_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("hostFile");
        QTest::addColumn<bool>("fileThere");
        QTest::addColumn<bool>("erased");
        QTest::newRow("host delivery") << "R"
                                       << "a.txt" << true << true;
        // With no file to erase, the point of this row is that the record can be deleted all the
        // same.
        QTest::newRow("host file already gone") << "R"
                                                << "a.txt" << false << true;
        QTest::newRow("other location") << "L"
                                        << "a.txt" << true << false;
        QTest::newRow("no host file name") << "R"
                                           << "" << true << false;
        // Seen from the outgoing folder of S1 this path leads up two levels and back to the very
        // same a.txt. The file must stay, because a name with folders in it is refused even when
        // it ends up in the right place.
        QTest::newRow("name leaving the folder") << "R"
                                                 << "../../S1/out/a.txt" << true << false;
        // Taken as a pattern this would match a.txt, so the file must survive to show that nothing
        // is expanded.
        QTest::newRow("wildcard") << "R"
                                  << "*.txt" << true << false;
    }

    void deleteErasesTheHostFile()
    {
        QFETCH(QString, location);
        QFETCH(QString, hostFile);
        QFETCH(bool, fileThere);
        QFETCH(bool, erased);
        const QString file = OutFolder(QStringLiteral("S1")) + QStringLiteral("a.txt");
        if (fileThere) {
            WriteFile(file);
        }
        AddDelivery(QStringLiteral("K1"), QStringLiteral("HOST"), location, QStringLiteral("S1"), hostFile);
        FTable->First();
        FTable->DeleteRec();
        FTable->Refresh();
        QCOMPARE(FTable->RecordCount(), 0);
        // The record goes in every case; only the fate of the file differs. It remains when it was
        // there and was not to be erased: true and not false gives true for the location "L", true
        // and not true gives false for "R".
        QCOMPARE(QFile::exists(file), fileThere && !erased);
    }

    void hostFilePathIsInsideTheSiteFolder_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("file");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("plain") << "S1"
                               << "a.txt" << true;
        QTest::newRow("site with separator") << "../S1"
                                             << "a.txt" << false;
        QTest::newRow("parent as file") << "S1"
                                        << ".." << false;
        QTest::newRow("empty site") << ""
                                    << "a.txt" << false;
        // A backslash is an ordinary character in a Linux file name, but it is refused here like a
        // slash.
        QTest::newRow("backslash") << "S1"
                                   << "x\\a.txt" << false;
    }

    void hostFilePathIsInsideTheSiteFolder()
    {
        QFETCH(QString, site);
        QFETCH(QString, file);
        QFETCH(bool, allowed);
        const QString path = Distribute_Table::HostFilePath(site, file);
        // An empty path is how HostFilePath refuses a site or file name, so callers must check for
        // it before using the result.
        QCOMPARE(path.isEmpty(), !allowed);
        if (allowed) {
            QCOMPARE(path, OutFolder(site) + file);
        }
    }

    void reportStatusCodesAndOverrides()
    {
        const TReportStatus status;
        QCOMPARE(status.Entries().size(), 17);
        QCOMPARE(status.Entries().first(), QStringLiteral("UN=UNTYPED"));
        // Entries have the form code=text and their places are fixed: index 10 is the eleventh of
        // 17.
        QCOMPARE(status.Entries().at(10), QStringLiteral("ES=ON E-SIGN"));
        QCOMPARE(status.Entries().last(), QStringLiteral("RD=DELETED"));
        const TSiteFileOverrides overrides;
        QVERIFY(overrides.FList.isEmpty());
        // Creating the object loads nothing yet; the list is empty and the flag says so.
        QVERIFY(!overrides.FLoaded);
    }
};

QTEST_GUILESS_MAIN(TestProductTables)

#include "testproducttables.moc"
