/*
 * Runs the command-line tool as a child process and checks its exit code, its output and the files
 * it leaves. Tool starts the program in a temporary folder whose ads.ini picks the database, and
 * hands back a TRun for the tests to compare. initTestCase writes that ads.ini and imports site
 * clin1; the tests after it rely on this one record, so none of them may change it. The main
 * function gives RunOnBothEngines a factory, and each object the factory makes has a folder of its
 * own.
 */
#include "TPrivatePostgres.h"
#include "TestFiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>

using vmr::testing::ReadAll;
using vmr::testing::TPrivatePostgres;
using vmr::testing::WriteAll;

namespace {

struct TRun {
    // Stays -1 when the tool could not be started or did not finish in time; both texts are then
    // empty too.
    int ExitCode = -1;
    QString Output;
    QString Errors;
};

} // namespace

// The administrator's site command and a report laid out by the site it set up, on the
// embedded tables or on a PostgreSQL server.
class TestSiteCommand : public QObject {
    Q_OBJECT

public:
    explicit TestSiteCommand(TPrivatePostgres* server) : FServer(server) { }

private:
    // Not owned; null selects the embedded tables.
    TPrivatePostgres* FServer;
    QTemporaryDir FInstallation;

    TRun Tool(const QStringList& arguments)
    {
        QProcess tool;
        tool.setWorkingDirectory(FInstallation.path()); // where ads.ini is found
        tool.start(QStringLiteral(VELMORA_TOOL), arguments);
        TRun run;
        // waitForFinished also returns false when the program never started, so a missing tool
        // ends here as well and not only a slow one.
        if (!tool.waitForFinished(60000))
            return run;
        run.ExitCode = tool.exitCode();
        run.Output = QString::fromLocal8Bit(tool.readAllStandardOutput());
        // Trimmed so that a test can compare a message without its line end. Output keeps its line
        // ends, which showsTheImportedSite searches for.
        run.Errors = QString::fromLocal8Bit(tool.readAllStandardError()).trimmed();
        return run;
    }

    QString File(const char* name) const { return FInstallation.filePath(QString::fromLatin1(name)); }

private slots:
    void initTestCase()
    {
        // An empty Host selects the embedded tables; with a server, Host is the folder of its
        // socket.
        QByteArray database = "[database]\nHost=\n";
        if (FServer)
            database = "[database]\nHost=" + FServer->SocketFolder().toUtf8()
                + "\nUser=" + TPrivatePostgres::User().toUtf8()
                + "\nName=" + TPrivatePostgres::Database().toUtf8() + "\nSslMode=disable\n";
        WriteAll(File("ads.ini"), "[velmora]\nRootPath=" + File("root").toUtf8() + "\n" + database);
        // The names come in mixed case and the Booleans as 1 and yes; show has to print
        // NOPG1HEAD=True and FITTOPAGE=True for them.
        WriteAll(File("site.ini"),
            "[clin1]\nleft_marg=0.5\nright_marg=0.5\ntop_marg=1\nbot_marg=1\nFontName=Liberation Serif\n"
            "PointSize=14\nNoPg1Head=1\nIncMarker=(underscores)\nFITTOPAGE=yes\n");
        const TRun imported = Tool(
            {QStringLiteral("site"), QStringLiteral("import"), QStringLiteral("clin1"), File("site.ini")});
        QVERIFY2(imported.ExitCode == 0, qPrintable(imported.Errors));
    }

    void showsTheImportedSite()
    {
        // Imported as clin1 and asked for as CLIN1: the lookup must not depend on case.
        const TRun shown = Tool({QStringLiteral("site"), QStringLiteral("show"), QStringLiteral("CLIN1")});
        QCOMPARE(shown.ExitCode, 0);
        // INCBOLD is not in site.ini, so its True is a default. The line end belongs to the
        // search, so that POINTSIZE=14 cannot match POINTSIZE=140.
        for (const char* line : {"SITE=CLIN1", "LEFT_MARG=0.5", "FONTNAME=Liberation Serif", "POINTSIZE=14",
                 "NOPG1HEAD=True", "FITTOPAGE=True", "INCBOLD=True", "INCMARKER=(underscores)"})
            QVERIFY2(shown.Output.contains(QString::fromLatin1(line) + QLatin1Char('\n')), line);
        if (!FServer)
            QVERIFY(QFileInfo::exists(File("root/system/shared/SITES.dbf")));
    }

    void refusals_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("error");
        QTest::newRow("unknown field") << QStringList{QStringLiteral("set"), QStringLiteral("clin1"),
            QStringLiteral("bogus"), QStringLiteral("1")}
                                       << "SITES has no field bogus";
        QTest::newRow("not a Boolean") << QStringList{QStringLiteral("set"), QStringLiteral("clin1"),
            QStringLiteral("landscape"), QStringLiteral("maybe")}
                                       << "\"maybe\" is not a value for LANDSCAPE";
        QTest::newRow("not a number") << QStringList{QStringLiteral("set"), QStringLiteral("clin1"),
            QStringLiteral("pagewidth"), QStringLiteral("wide")}
                                      << "\"wide\" is not a value for PAGEWIDTH";
        QTest::newRow("the code") << QStringList{QStringLiteral("set"), QStringLiteral("clin1"),
            QStringLiteral("site"), QStringLiteral("X")}
                                  << "The site code is not a setting";
        QTest::newRow("no such site")
            << QStringList{QStringLiteral("show"), QStringLiteral("nosuch")} << "No site nosuch";
        // drop is no subcommand of site, so the answer is the usage line.
        QTest::newRow("usage")
            << QStringList{QStringLiteral("drop"), QStringLiteral("clin1")}
            << "Usage: velmora site show CODE | site set CODE FIELD VALUE | site import CODE FILE.ini";
    }

    void refusals()
    {
        QFETCH(QStringList, arguments);
        const TRun run = Tool(QStringList{QStringLiteral("site")} + arguments);
        QCOMPARE(run.ExitCode, 1);
        QTEST(run.Errors, "error");
    }

    // PointSize=9 is valid and stands before the unknown name, yet the stored size must still be
    // 14: one bad name keeps the whole import from being written.
    void importChecksEveryNameFirst()
    {
        WriteAll(File("bad.ini"), "[clin1]\nPointSize=9\nnosuch=1\n");
        const TRun run = Tool(
            {QStringLiteral("site"), QStringLiteral("import"), QStringLiteral("clin1"), File("bad.ini")});
        QCOMPARE(run.Errors, QStringLiteral("SITES has no field nosuch"));
        QVERIFY(Tool({QStringLiteral("site"), QStringLiteral("show"), QStringLiteral("clin1")})
                    .Output.contains(QStringLiteral("POINTSIZE=14\n")));
    }

    void renderTakesTheSiteLayout_data()
    {
        QTest::addColumn<QStringList>("site");
        QTest::addColumn<QSize>("pageSize"); // pixels at 10 dpi
        // 8.5 by 11 inches at 10 dpi.
        QTest::newRow("the report's own") << QStringList() << QSize(85, 110);
        // The imported site names no page size; the layout then takes 8.5 by 11.5 inches, so the
        // page is 115 pixels high.
        QTest::newRow("site, 0 size")
            << QStringList{QStringLiteral("--site"), QStringLiteral("clin1")} << QSize(85, 115);
    }

    void renderTakesTheSiteLayout()
    {
        QFETCH(QStringList, site);
        QTemporaryDir out;
        const TRun run = Tool(
            QStringList{QStringLiteral("render"), QStringLiteral(VELMORA_TEST_DATA "/reports/report.rtf"),
                QStringLiteral("--png"), out.path(), QStringLiteral("--dpi"), QStringLiteral("10")}
            + site);
        QVERIFY2(run.ExitCode == 0, qPrintable(run.Errors));
        QTEST(QImage(QDir(out.path()).filePath(QStringLiteral("page-001.png"))).size(), "pageSize");
    }

    void renderRefusesAnUnknownSite()
    {
        QTemporaryDir out;
        const TRun run
            = Tool({QStringLiteral("render"), QStringLiteral(VELMORA_TEST_DATA "/reports/report.rtf"),
                out.filePath(QStringLiteral("r.pdf")), QStringLiteral("--site"), QStringLiteral("nosuch")});
        QCOMPARE(run.ExitCode, 1);
        QCOMPARE(run.Errors, QStringLiteral("No site nosuch"));
        // The site has to be looked up before the output is written, so a refusal leaves no PDF
        // behind.
        QVERIFY(!QFileInfo::exists(out.filePath(QStringLiteral("r.pdf"))));
    }
};

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    return vmr::testing::RunOnBothEngines(
        argc, argv, [](TPrivatePostgres* server) { return std::make_unique<TestSiteCommand>(server); });
}

#include "testsitecommand.moc"
