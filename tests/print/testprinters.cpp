/*
 * Runs the printer functions and the command line tool against a private CUPS scheduler with three
 * known printers, so the printers of the machine play no part. The name rules are checked on plain
 * strings first; selection, tray lists and tool output then rely on the printers set up in
 * initTestCase. The selected printer is state of the whole process, so a test that depends on it
 * selects one first, except the one that checks the starting default, which must run before any
 * selection. The last two tests start a further scheduler to show what happens without printers
 * and without an answer.
 */
#include "TPrivateCups.h"
#include "TestStrings.h"
#include "common/MachineInfo.h"
#include "print/EPrinterError.h"
#include "print/Printers.h"
#include "print/TPrinterList.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace vmr::print;
using vmr::testing::Strings;
using vmr::testing::TPrivateCups;

class TestPrinters : public QObject {
    Q_OBJECT

private:
    TPrivateCups FCups;
    QTemporaryDir FTemp;

    // Runs the action and turns its outcome into a string that can be compared: the message of a
    // thrown Exception, or an empty string when nothing was thrown. Exceptions of other types pass
    // through and fail the test.
    static QString ErrorOf(const std::function<void()>& action)
    {
        try {
            action();
        } catch (const vmr::common::Exception& e) {
            return e.Message();
        }
        return QString();
    }

private slots:
    void initTestCase()
    {
        // Set before anything else runs, so that files meant for the Unix temporary directory land
        // in FTemp and go away with the test object. Child processes inherit the setting too.
        qputenv("TMPDIR", FTemp.path().toUtf8());
        QVERIFY2(FCups.Start(), qPrintable(FCups.ErrorText()));
        QVERIFY2(FCups.AddTwoTrayPrinter(QStringLiteral("Alpha")), qPrintable(FCups.ErrorText()));
        QVERIFY2(FCups.AddPrinterWithoutTrays(QStringLiteral("Beta")), qPrintable(FCups.ErrorText()));
        // This printer comes with its own PPD file, which has a third tray with a name too long to
        // be kept whole.
        QVERIFY2(FCups.AddPrinter(QStringLiteral("LongTrays"), QStringLiteral("longtray.ppd")),
            qPrintable(FCups.ErrorText()));
        // The default is deliberately not the first printer by name, so a test can tell "the
        // default" from "the first in the list".
        QVERIFY2(FCups.SetDefault(QStringLiteral("Beta")), qPrintable(FCups.ErrorText()));
    }

    void nameRules_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("nameOnly");
        QTest::addColumn<QString>("shareOnly");
        QTest::addColumn<QString>("key");
        QTest::newRow("plain") << "Alpha"
                               << "Alpha"
                               << "Alpha"
                               << "ALPHA";
        // The key is what names are compared by: port cut off, server and share prefix cut off,
        // outer blanks trimmed, upper case. Here "HP 4050 on LPT1:" becomes "HP 4050".
        QTest::newRow("port") << "HP 4050 on LPT1:"
                              << "HP 4050"
                              << "HP 4050 on LPT1:"
                              << "HP 4050";
        QTest::newRow("port any case") << "hp 4050 ON ne01:"
                                       << "hp 4050"
                                       << "hp 4050 ON ne01:"
                                       << "HP 4050";
        // The cut is made at the first " on ", so "a on b on c" leaves "a" and not "a on b".
        QTest::newRow("first on") << "a on b on c"
                                  << "a"
                                  << "a on b on c"
                                  << "A";
        // The letters "on" end this name, but no blank stands before them, so they are part of the
        // name and nothing is cut.
        QTest::newRow("no blank before on") << "Canon"
                                            << "Canon"
                                            << "Canon"
                                            << "CANON";
        QTest::newRow("share") << "\\\\server\\Laser"
                               << "\\\\server\\Laser"
                               << "Laser"
                               << "LASER";
        // The two cuts are independent: PrinterNameOnly drops the port and keeps the server,
        // ShareNameOnly drops the server and keeps the port. The key needs both.
        QTest::newRow("share and port") << "\\\\srv\\Front Desk on Ne02:"
                                        << "\\\\srv\\Front Desk"
                                        << "Front Desk on Ne02:"
                                        << "FRONT DESK";
        // No share follows the server, so there is nothing to reduce the name to and it stays
        // whole, backslashes included.
        QTest::newRow("server only") << "\\\\server"
                                     << "\\\\server"
                                     << "\\\\server"
                                     << "\\\\SERVER";
        QTest::newRow("trailing blanks") << "Alpha   "
                                         << "Alpha   "
                                         << "Alpha   "
                                         << "ALPHA";
        // The cut takes just one blank along with "on": of the three blanks after Alpha two remain
        // in the name. The key trims those as well.
        QTest::newRow("blanks before on") << "Alpha   on x"
                                          << "Alpha  "
                                          << "Alpha   on x"
                                          << "ALPHA";
    }

    void nameRules()
    {
        QFETCH(QString, name);
        QFETCH(QString, nameOnly);
        QFETCH(QString, shareOnly);
        QFETCH(QString, key);
        QCOMPARE(PrinterNameOnly(name), nameOnly);
        QCOMPARE(ShareNameOnly(name), shareOnly);
        QCOMPARE(PrinterKey(name), key);
    }

    void startsOnTheDefaultPrinter()
    {
        // Refresh makes the list ask the scheduler again, so that it shows the printers added in
        // initTestCase.
        Printers().Refresh();
        QCOMPARE(Printers().Names(),
            QStringList({QStringLiteral("Alpha"), QStringLiteral("Beta"), QStringLiteral("LongTrays")}));
        QCOMPARE(Printers().DefaultName(), QStringLiteral("Beta"));
        // Nothing has been selected yet at this point, because Qt runs the tests in the order they
        // are declared. The current printer is therefore the scheduler's default.
        QCOMPARE(CurrentPrinterName(), QStringLiteral("Beta"));
    }

    void selectPrinter_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("selected");
        QTest::addColumn<QString>("error");
        QTest::newRow("exact") << "Alpha"
                               << "Alpha"
                               << "";
        QTest::newRow("lower case") << "longtrays"
                                    << "LongTrays"
                                    << "";
        QTest::newRow("port") << "BETA on ipp://printhost:631"
                              << "Beta"
                              << "";
        // A name stored on a Windows machine still finds its queue: server and port are dropped
        // and case is ignored, which leaves ALPHA to match "Alpha".
        QTest::newRow("share and port") << "\\\\clinic-srv\\alpha on Ne01:"
                                        << "Alpha"
                                        << "";
        QTest::newRow("trailing blanks") << "LongTrays  "
                                         << "LongTrays"
                                         << "";
        QTest::newRow("unknown") << "Gamma on LPT1:"
                                 << ""
                                 << "Printer not defined in CUPS - GAMMA";
        // "\\alpha" counts as a server without a share, so it does not match the printer Alpha
        // although that one exists. The message shows the key, not the stored text.
        QTest::newRow("server only") << "\\\\alpha"
                                     << ""
                                     << "Printer not defined in CUPS - \\\\ALPHA";
    }

    void selectPrinter()
    {
        QFETCH(QString, stored);
        QFETCH(QString, selected);
        QFETCH(QString, error);
        // A failed selection leaves a list of the known printers here, one name on each line. The
        // file is removed first, since an earlier row may have written it and a successful row
        // must find none.
        const QString printersFile = vmr::common::TempDirectory() + QStringLiteral("printers.txt");
        QFile::remove(printersFile);
        // A fixed starting point that differs from the names in most rows: after a failed
        // selection Beta must still be the current printer.
        SelectPrinter(QStringLiteral("Beta"));
        QCOMPARE(ErrorOf([&] { SelectPrinter(stored); }), error);
        if (error.isEmpty()) {
            QCOMPARE(CurrentPrinterName(), selected);
            QVERIFY(!QFile::exists(printersFile));
        } else {
            QCOMPARE(CurrentPrinterName(), QStringLiteral("Beta"));
            QFile file(printersFile);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("Alpha\nBeta\nLongTrays\n"));
        }
    }

    void paperBinNames_data()
    {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QStringList>("choices");
        QTest::newRow("two trays") << "Alpha" << Strings({"Tray 1 (letterhead)", "Tray 2 (plain)"})
                                   << Strings({"Tray1", "Tray2"});
        QTest::newRow("no trays") << "Beta" << QStringList() << QStringList();
        // Tray names are cut to 24 characters: "Large Capacity Feeder fo" is exactly that long.
        // The choice "LCF", which is what a job has to name, is not touched by the cut.
        QTest::newRow("long name cut to 24")
            << "LongTrays" << Strings({"Tray 1 (letterhead)", "Tray 2 (plain)", "Large Capacity Feeder fo"})
            << Strings({"Tray1", "Tray2", "LCF"});
    }

    void paperBinNames()
    {
        QFETCH(QString, printer);
        QFETCH(QStringList, names);
        QFETCH(QStringList, choices);
        SelectPrinter(printer);
        const QList<TPaperBin> bins = PaperBinNames();
        QStringList gotNames, gotChoices;
        for (int i = 0; i < bins.size(); ++i) {
            // Bins are numbered from 1 in list order without gaps, so a bin's number is its index
            // plus one.
            QCOMPARE(bins[i].Number, i + 1);
            gotNames.append(bins[i].Name);
            gotChoices.append(bins[i].Choice);
        }
        QCOMPARE(gotNames, names);
        QCOMPARE(gotChoices, choices);
        // With trays the source is the PPD; a printer without trays reports None rather than an
        // empty list that claims to come from a PPD.
        QCOMPARE(PrinterTrays(printer).Source, names.isEmpty() ? TTraySource::None : TTraySource::Ppd);
    }

    void toolListsPrintersAndTrays_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QString>("output");
        QTest::addColumn<QString>("errors");
        QTest::newRow("printers") << Strings({"printers"}) << 0 << "  Alpha\n* Beta\n  LongTrays\n"
                                  << "";
        QTest::newRow("trays") << Strings({"trays", "\\\\srv\\alpha on Ne01:"}) << 0
                               << "1\tTray 1 (letterhead)\n2\tTray 2 (plain)\n"
                               << "";
        // Having no trays is an answer, not a failure: the exit code stays 0, standard output
        // stays empty for scripts, and the explanation goes to standard error. An unknown printer,
        // in the next row, gives exit code 1.
        QTest::newRow("no trays") << Strings({"trays", "beta"}) << 0 << ""
                                  << "The printer offers no tray choices; it prints from its default tray.\n";
        QTest::newRow("unknown") << Strings({"trays", "gamma"}) << 1 << ""
                                 << "Printer not defined in CUPS - GAMMA\n";
    }

    void toolListsPrintersAndTrays()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QString, output);
        QFETCH(QString, errors);
        QProcess tool;
        // Without a runtime folder, as under cron or ssh: the tool still says only its answer.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        // The environment was copied from this process just now, so values set with qputenv, such
        // as TMPDIR, reach the tool.
        tool.setProcessEnvironment(environment);
        tool.start(QStringLiteral(VELMORA_TOOL), args);
        QVERIFY(tool.waitForFinished(30000));
        QCOMPARE(tool.exitCode(), exitCode);
        QCOMPARE(QString::fromUtf8(tool.readAllStandardOutput()), output);
        QCOMPARE(QString::fromUtf8(tool.readAllStandardError()), errors);
    }

    void noPrintersAtAll()
    {
        // Once started, this scheduler is the one the print functions ask, in place of FCups, and
        // it has no printers.
        TPrivateCups empty;
        QVERIFY2(empty.Start(), qPrintable(empty.ErrorText()));
        QCOMPARE(ErrorOf([] { SelectPrinter(QStringLiteral("Alpha")); }),
            QStringLiteral("No printers defined on this computer"));
        // Unlike an unknown name among existing printers, which leaves the selection alone, an
        // empty scheduler leaves no current printer at all.
        QCOMPARE(CurrentPrinterName(), QString());
        QVERIFY(PaperBinNames().isEmpty());
    }

    void schedulerDown()
    {
        {
            TPrivateCups other;
            QVERIFY2(other.Start(), qPrintable(other.ErrorText()));
            QVERIFY2(other.AddTwoTrayPrinter(QStringLiteral("Solo")), qPrintable(other.ErrorText()));
            SelectPrinter(QStringLiteral("solo"));
            // Both trays are seen while the scheduler still runs, so the empty list after Stop can
            // only come from the missing answer.
            QCOMPARE(PaperBinNames().size(), 2);
            other.Stop();
            // Asking quietly gives nothing; selecting says why it cannot.
            QVERIFY(PaperBinNames().isEmpty());
            // The selected name outlives the scheduler: losing the connection does not clear the
            // selection.
            QCOMPARE(CurrentPrinterName(), QStringLiteral("Solo"));
            const QString error = ErrorOf([] { SelectPrinter(QStringLiteral("Solo")); });
            QVERIFY2(error.contains(QStringLiteral("does not answer")), qPrintable(error));
            // The message has to name the server that was asked, so that a user can tell which
            // scheduler is down.
            QVERIFY2(error.contains(other.Server()), qPrintable(error));
        }
        // Back on the first scheduler.
        SelectPrinter(QStringLiteral("Alpha"));
        QCOMPARE(CurrentPrinterName(), QStringLiteral("Alpha"));
    }
};

// Uses a QCoreApplication, which QProcess can work with and which needs no display.
QTEST_GUILESS_MAIN(TestPrinters)
#include "testprinters.moc"
