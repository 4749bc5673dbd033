/*
 * Starts the command-line tool as a separate process and judges it by its exit code and printed
 * text. Tool() is the one way in: it puts "table" in front of the arguments and, for a server,
 * adds the ini file that initTestCase() wrote. The steps of lifeOfATable build on one another,
 * each working on the table as the last one left it, while the rows of refusals stand alone. main
 * has the whole set run once for each engine.
 */
#include "TPrivatePostgres.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using vmr::testing::TPrivatePostgres;

// The table command of the tool, on table files and on a PostgreSQL server.
class TestTableCommand : public QObject {
    Q_OBJECT

public:
    explicit TestTableCommand(TPrivatePostgres* server) : FServer(server) { }

private:
    // Null when the tests work on table files. The object does not own the server.
    TPrivatePostgres* FServer;
    QTemporaryDir FRoot;
    // A real folder path for table files, but just the name "tooltables" on a server. The tool
    // takes either in the same place.
    QString FFolder;
    QString FIni;

    // Gives the exit code and the text of both output streams, standard output first, so a test
    // finds a message whichever stream it was written to.
    QPair<int, QString> Tool(QStringList arguments)
    {
        if (FServer) {
            arguments << QStringLiteral("--ini") << FIni;
        }
        QProcess tool;
        tool.start(QStringLiteral(VELMORA_TOOL), QStringList{QStringLiteral("table")} + arguments);
        // Waits up to a minute, given in milliseconds. The exit code and the output are read only
        // after this.
        tool.waitForFinished(60000);
        return {
            tool.exitCode(), QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError())};
    }

private slots:
    void initTestCase()
    {
        FFolder = FServer ? QStringLiteral("tooltables") : FRoot.filePath(QStringLiteral("tables"));
        QDir().mkpath(FRoot.filePath(QStringLiteral("tables")));
        if (FServer) {
            FIni = FRoot.filePath(QStringLiteral("ads.ini"));
            // The file object is local to this block, so it is closed and its content written out
            // before the first test starts the tool.
            QFile ini(FIni);
            QVERIFY(ini.open(QIODevice::WriteOnly));
            ini.write(QStringLiteral("[database]\nHost=%1\nUser=velmora\nName=tables\nSslMode=disable\n")
                          .arg(FServer->SocketFolder())
                          .toUtf8());
        }
    }

    void lifeOfATable()
    {
        // A field is written as name, type, length and decimals, with semicolons between fields.
        // An index is given as PRIMARY=CODE but printed back as "PRIMARY CODE".
        auto result = Tool({QStringLiteral("create"), FFolder, QStringLiteral("codes"),
            QStringLiteral("--fields"), QStringLiteral("CODE,Char,6,0;NAME,Char,20,0"),
            QStringLiteral("--index"), QStringLiteral("PRIMARY=CODE")});
        QVERIFY2(result.first == 0, qPrintable(result.second));
        QVERIFY(result.second.contains(QLatin1String("fields=CODE,Char,6,0;NAME,Char,20,0\n")));
        QVERIFY(result.second.contains(QLatin1String("index=PRIMARY CODE\n")));

        // Without --fields the check has no outside definition to compare with, and the new table
        // must be found in order.
        result = Tool({QStringLiteral("check"), FFolder, QStringLiteral("codes")});
        QCOMPARE(result.first, 0);
        QVERIFY(result.second.contains(QLatin1String("fields=match\nindexes=match\n")));

        // CODE is 6 long in the table and 8 in this definition. The difference is reported by exit
        // code 3, and the check only looks: the restructure below is what makes the change.
        result = Tool({QStringLiteral("check"), FFolder, QStringLiteral("codes"), QStringLiteral("--fields"),
            QStringLiteral("CODE,Char,8,0;NAME,Char,20,0")});
        QCOMPARE(result.first, 3);
        QVERIFY(result.second.contains(QLatin1String("fields=differ\n")));

        // Widens CODE from 6 to 8 and adds SEEN in one step. No index is named, yet the reindex
        // that follows must still find PRIMARY.
        result = Tool({QStringLiteral("restructure"), FFolder, QStringLiteral("codes"),
            QStringLiteral("--fields"), QStringLiteral("CODE,Char,8,0;NAME,Char,20,0;SEEN,Date,8,0")});
        QVERIFY2(result.first == 0, qPrintable(result.second));
        QVERIFY(result.second.contains(QLatin1String("fields=CODE,Char,8,0;NAME,Char,20,0;SEEN,Date,8,0\n")));

        result = Tool({QStringLiteral("reindex"), FFolder, QStringLiteral("codes")});
        QVERIFY2(result.first == 0, qPrintable(result.second));
        QVERIFY(result.second.contains(QLatin1String("index=PRIMARY CODE\n")));

        const QString out = FRoot.filePath(QStringLiteral("codes.txt"));
        result = Tool(
            {QStringLiteral("export"), FFolder, QStringLiteral("codes"), QStringLiteral("--out"), out});
        QVERIFY2(result.first == 0, qPrintable(result.second));
        // No record was ever added, so the count is 0, but the file has to be written even then.
        QVERIFY(result.second.contains(QLatin1String("exported=0\n")));
        QVERIFY(QFile::exists(out));
    }

    // "@" stands for the table folder, which differs between the two engines; refusals() puts the
    // real one in.
    void refusals_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<QString>("message");
        QTest::newRow("missing table") << QStringList{QStringLiteral("info"), QStringLiteral("@"),
            QStringLiteral("absent")} << "Error 7008: ";
        QTest::newRow("unknown action") << QStringList{QStringLiteral("drop"), QStringLiteral("@"),
            QStringLiteral("codes")} << "Usage: velmora table";
        // An index may name a field but not a calculation, and the message has to quote the
        // expression that was refused.
        QTest::newRow("index expression") << QStringList{QStringLiteral("create"), QStringLiteral("@"),
            QStringLiteral("odd"), QStringLiteral("--fields"), QStringLiteral("A,Char,4,0"),
            QStringLiteral("--index"), QStringLiteral("PRIMARY=SUBSTR(A,1,2)")}
                                          << "The index expression \"SUBSTR(A,1,2)\" is not supported";
        // A length of 0 is not valid for a Char field, so the table must not be created.
        QTest::newRow("bad field") << QStringList{QStringLiteral("create"), QStringLiteral("@"),
            QStringLiteral("bad"), QStringLiteral("--fields"), QStringLiteral("A,Char,0,0")}
                                   << "has an unknown type or a bad length";
    }

    void refusals()
    {
        QFETCH(QStringList, arguments);
        QFETCH(QString, message);
        // Replaces "@" anywhere inside an argument, not just where it stands alone, so no row may
        // use that character for something else.
        arguments.replaceInStrings(QStringLiteral("@"), FFolder);
        const auto result = Tool(arguments);
        // Any exit code but 0 will do here; the message tells the refusals apart.
        QVERIFY(result.first != 0);
        QVERIFY2(result.second.contains(message), qPrintable(result.second));
    }
};

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // The function passed in makes a new test object for the engine it is given, so no folder or
    // ini path carries over from one run to the other.
    return vmr::testing::RunOnBothEngines(
        argc, argv, [](TPrivatePostgres* server) { return std::make_unique<TestTableCommand>(server); });
}

#include "testtablecommand.moc"
