/*
 * Prints PDF files with PrintPdfFile to queues of a private CUPS scheduler and compares the jobs
 * found there with what the request should produce. The queues are made once in initTestCase and
 * jobs pile up during the run, so tests that compare job lists take LastJobId first and then look
 * at JobsAfter that number. The faults are never undone, which is why each has a queue of its own.
 * Two tests go on to the device: they wait for the job to finish and search the output file for
 * the PostScript tray command.
 */
#include "TPrivateCups.h"
#include "TestFiles.h"
#include "TestStrings.h"
#include "print/EPrinterError.h"
#include "print/PrintJobs.h"
#include "print/Printers.h"

#include <QFile>
#include <QTest>
#include <cups/cups.h>

using namespace vmr::print;
using vmr::testing::ReadAll;
using vmr::testing::Strings;
using vmr::testing::TPrivateCups;

namespace {

// A request carries its page count separately from the file, so whoever changes PdfFile has to
// change PageCount with it: 3 for this file, 1 for OnePage.
const QString ThreePages = QStringLiteral(VELMORA_TEST_DATA "/print/three-pages.pdf");
const QString OnePage = QStringLiteral(VELMORA_TEST_DATA "/print/one-page.pdf");

} // namespace

class TestPrintJobs : public QObject {
    Q_OBJECT

private:
    TPrivateCups FCups;

    // Relies on CUPS giving each new job a higher number than the ones before, and keeps the order
    // in which Jobs() lists them.
    QList<TPrivateCups::TJob> JobsAfter(int lastId)
    {
        QList<TPrivateCups::TJob> jobs;
        for (const TPrivateCups::TJob& job : FCups.Jobs())
            if (job.Id > lastId)
                jobs.append(job);
        return jobs;
    }

    // Takes the last entry as the newest, so Jobs() has to list by rising number. Without jobs the
    // result is 0, which is below the first CUPS job number, and JobsAfter(0) then returns all
    // jobs.
    int LastJobId()
    {
        const QList<TPrivateCups::TJob> jobs = FCups.Jobs();
        return jobs.isEmpty() ? 0 : jobs.last().Id;
    }

    // Catches EPrinterError only, so an exception of another type is not mistaken for a printer
    // fault. Empty means that PrintPdfFile returned normally.
    static QString ErrorOf(const TPrintRequest& request)
    {
        try {
            PrintPdfFile(request);
        } catch (const EPrinterError& e) {
            return e.Message();
        }
        return QString();
    }

    // Bin 0 means no tray chosen. Copies is not set here and keeps the default of TPrintRequest
    // unless the test sets it.
    static TPrintRequest Request(const QString& printer, int first = 0, int other = 0)
    {
        TPrintRequest request;
        request.Printer = printer;
        request.PdfFile = ThreePages;
        request.PageCount = 3;
        request.Title = QStringLiteral("report 0042.rtf");
        request.FirstPageBin = first;
        request.OtherPagesBin = other;
        return request;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(FCups.Start(), qPrintable(FCups.ErrorText()));
        // Stopped, Closed and Removed are each spoiled for good by one row of faultsPrintNothing,
        // so other tests must not print to them.
        for (const char* name : {"Desk", "Output", "Stopped", "Closed", "Removed"})
            QVERIFY2(FCups.AddTwoTrayPrinter(QLatin1String(name)), qPrintable(FCups.ErrorText()));
        QVERIFY2(FCups.AddPrinterWithoutTrays(QStringLiteral("Plain")), qPrintable(FCups.ErrorText()));
        // Network is created with Relay as its target, so Relay comes first.
        QVERIFY2(FCups.AddTwoTrayPrinter(QStringLiteral("Relay")), qPrintable(FCups.ErrorText()));
        QVERIFY2(FCups.AddIppEverywherePrinter(QStringLiteral("Network"), QStringLiteral("Relay")),
            qPrintable(FCups.ErrorText()));
    }

    // Each expected job is "page-ranges|InputSlot|copies".
    void trays_data()
    {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<int>("first");
        QTest::addColumn<int>("other");
        QTest::addColumn<bool>("onePage");
        QTest::addColumn<int>("copies");
        QTest::addColumn<QStringList>("jobs");
        // An empty field means that the job lacks the option: "||1" is all pages, no tray named,
        // one copy.
        QTest::newRow("no trays chosen") << "Desk" << 0 << 0 << false << 1 << Strings({"||1"});
        // Page 1 goes out as range 1-1 from the first bin and the rest as 2-3 from the second. The
        // order of the jobs is the order of the sheets.
        QTest::newRow("different trays: two jobs")
            << "Desk" << 1 << 2 << false << 1 << Strings({"1-1|Tray1|1", "2-3|Tray2|1"});
        QTest::newRow("same tray: one job") << "Desk" << 2 << 2 << false << 1 << Strings({"|Tray2|1"});
        // A single page leaves no other pages, so bin 1 is not used, and one job needs no page
        // range.
        QTest::newRow("one page: first tray only") << "Desk" << 2 << 1 << true << 1 << Strings({"|Tray2|1"});
        QTest::newRow("same tray, three copies") << "Desk" << 1 << 1 << false << 3 << Strings({"|Tray1|3"});
        // A copy count on each of the two jobs would print page 1 three times and then pages 2-3
        // three times. Six jobs of one copy, taking turns, keep every copy in order.
        QTest::newRow("different trays, three copies in order")
            << "Desk" << 1 << 2 << false << 3
            << Strings({"1-1|Tray1|1", "2-3|Tray2|1", "1-1|Tray1|1", "2-3|Tray2|1", "1-1|Tray1|1",
                   "2-3|Tray2|1"});
        // Zero copies is a valid request: no job, no error and an empty list of ids.
        QTest::newRow("no copies") << "Desk" << 1 << 2 << false << 0 << QStringList();
        // On a printer without trays the bin numbers are ignored and not rejected, unlike bin 3 on
        // Desk in unknownTrayPrintsNothing.
        QTest::newRow("printer without trays") << "Plain" << 1 << 2 << false << 1 << Strings({"||1"});
    }

    void trays()
    {
        QFETCH(QString, printer);
        QFETCH(int, first);
        QFETCH(int, other);
        QFETCH(bool, onePage);
        QFETCH(int, copies);
        QFETCH(QStringList, jobs);
        // Has to be read before printing, or the new jobs would not count as new.
        const int before = LastJobId();
        TPrintRequest request = Request(printer, first, other);
        request.Copies = copies;
        if (onePage) {
            request.PdfFile = OnePage;
            request.PageCount = 1;
        }
        const QList<int> ids = PrintPdfFile(request);

        const QList<TPrivateCups::TJob> sent = JobsAfter(before);
        // Both sizes are checked before the loop, which uses one index for sent, ids and jobs.
        QCOMPARE(ids.size(), jobs.size());
        QCOMPARE(sent.size(), jobs.size());
        const QByteArray document = ReadAll(request.PdfFile);
        for (int i = 0; i < sent.size(); ++i) {
            const TPrivateCups::TJob& job = sent[i];
            QCOMPARE(job.Id, ids[i]);
            QCOMPARE(job.Printer, printer);
            QCOMPARE(job.Name, request.Title);
            QCOMPARE(job.PageRanges + QLatin1Char('|') + job.InputSlot + QLatin1Char('|')
                    + QString::number(job.Copies),
                jobs[i]);
            // The tray has to travel as InputSlot alone; trayOptionsReachTheDevice shows that CUPS
            // ignores a bare media-source.
            QVERIFY(job.MediaSource.isEmpty());
            // The scheduler works on while the test looks, so a job may be waiting, printing or
            // done. Held, stopped, cancelled and aborted jobs fail.
            QVERIFY2(job.State == IPP_JSTATE_PENDING || job.State == IPP_JSTATE_PROCESSING
                    || job.State == IPP_JSTATE_COMPLETED,
                qPrintable(QString::number(job.State)));
            // Each job holds the complete PDF, also when it has a page range; the range picks the
            // pages only when the job is printed.
            QCOMPARE(ReadAll(job.DocumentFile), document);
        }
    }

    // The first bin is valid and only the second is not. Both have to be checked before a job is
    // sent, otherwise page 1 would already be on its way when the error comes.
    void unknownTrayPrintsNothing()
    {
        const int before = LastJobId();
        const QString error = ErrorOf(Request(QStringLiteral("Desk"), 1, 3));
        QVERIFY2(error.startsWith(QStringLiteral("Invalid paper bin: 3")), qPrintable(error));
        QVERIFY2(error.endsWith(QStringLiteral("Available bins for this printer: \r    Tray 1 (letterhead)\r"
                                               "    Tray 2 (plain)\r")),
            qPrintable(error));
        QVERIFY(JobsAfter(before).isEmpty());
    }

    // The message is compared as a beginning, since more text may follow, but the CUPS reason has
    // to match exactly, also when it is empty.
    void faultsPrintNothing_data()
    {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("cupsReason");
        QTest::newRow("removed after selection")
            << "Removed"
            << "Printer \"Removed\" does not exist any more. Choose another printer."
            << "The printer or class does not exist.";
        QTest::newRow("stopped")
            << "Stopped"
            << "Printer \"Stopped\" is stopped: paper jam. Start it again or choose another "
               "printer."
            << "paused";
        QTest::newRow("not accepting")
            << "Closed"
            << "Printer \"Closed\" does not accept jobs: Rejecting Jobs. Let it accept "
               "jobs again or choose another printer."
            << "";
    }

    // Selects the printer while it still works and causes the fault afterwards, so the fault has
    // to be found by PrintPdfFile and not by SelectPrinter.
    void faultsPrintNothing()
    {
        QFETCH(QString, printer);
        QFETCH(QString, message);
        QFETCH(QString, cupsReason);
        SelectPrinter(printer);
        if (printer == QLatin1String("Removed"))
            QVERIFY2(FCups.RemovePrinter(printer), qPrintable(FCups.ErrorText()));
        else if (printer == QLatin1String("Stopped"))
            QVERIFY2(FCups.StopPrinter(printer, QStringLiteral("paper jam")), qPrintable(FCups.ErrorText()));
        else
            QVERIFY2(FCups.RejectJobs(printer), qPrintable(FCups.ErrorText()));
        const int before = LastJobId();
        try {
            PrintPdfFile(Request(CurrentPrinterName(), 1, 2));
            // QFAIL leaves the function, so a job that was printed after all ends the test here.
            QFAIL("printed");
        } catch (const EPrinterError& e) {
            QVERIFY2(e.Message().startsWith(message), qPrintable(e.Message()));
            QCOMPARE(e.CupsReason(), cupsReason);
        }
        QVERIFY(JobsAfter(before).isEmpty());
    }

    void schedulerDown()
    {
        // The queue is made before the scheduler stops, so an unknown printer cannot be the cause
        // of the error.
        TPrivateCups other;
        QVERIFY2(other.Start(), qPrintable(other.ErrorText()));
        QVERIFY2(other.AddTwoTrayPrinter(QStringLiteral("Desk")), qPrintable(other.ErrorText()));
        other.Stop();
        const QString error = ErrorOf(Request(QStringLiteral("Desk"), 1, 2));
        QVERIFY2(error.startsWith(QStringLiteral("The print system (CUPS at ") + other.Server()
                     + QStringLiteral(") does not answer.")),
            qPrintable(error));
        QVERIFY2(error.contains(QStringLiteral("(CUPS: ")), qPrintable(error));
    }

    // A driverless queue of a network IPP printer: the tray chosen here comes out of the
    // network printer's tray.
    void driverlessQueueReachesTheNetworkPrinter()
    {
        const TPrinterTrays trays = PrinterTrays(QStringLiteral("Network"));
        QCOMPARE(trays.Bins.size(), 2);
        // Output of an earlier run of Relay would satisfy the search at the end.
        QFile::remove(FCups.OutputFile(QStringLiteral("Relay")));
        TPrintRequest request = Request(QStringLiteral("Network"), 2, 2);
        request.PdfFile = OnePage;
        request.PageCount = 1;
        const QList<int> ids = PrintPdfFile(request);
        QCOMPARE(ids.size(), 1);
        // Relay gets its job only while the job on Network is being processed, so the search for
        // it has to wait until that one is finished.
        QVERIFY(FCups.WaitForJob(ids.first(), 60000));
        TPrivateCups::TJob forwarded;
        // If no job reached Relay, forwarded keeps its empty fields and the tray check below
        // fails.
        for (const TPrivateCups::TJob& job : FCups.Jobs())
            if (job.Printer == QLatin1String("Relay"))
                forwarded = job;
        // The relay sees the tray as its own option or inside media-col.
        QVERIFY2(
            forwarded.InputSlot == QLatin1String("Tray2") || forwarded.MediaSource == QLatin1String("tray-2"),
            qPrintable(forwarded.InputSlot + QLatin1Char('/') + forwarded.MediaSource));
        QVERIFY(FCups.WaitForJob(forwarded.Id, 60000));
        QVERIFY(ReadAll(FCups.OutputFile(QStringLiteral("Relay"))).contains("<</MediaPosition 2>>"));
    }

    // What reaches the device: CUPS 2.4 honours InputSlot and a media-source inside
    // media-col, and prints a bare media-source from the default tray.
    void trayOptionsReachTheDevice_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("position");
        QTest::newRow("InputSlot") << "InputSlot"
                                   << "Tray2" << QByteArray("<</MediaPosition 2>>");
        QTest::newRow("media-col") << "media-col"
                                   << "{media-source=tray-2}" << QByteArray("<</MediaPosition 2>>");
        QTest::newRow("bare media-source ignored") << "media-source"
                                                   << "tray-2" << QByteArray("<</MediaPosition 1>>");
    }

    // Calls CUPS directly and not through PrintPdfFile, so it tests how CUPS itself treats the
    // options.
    void trayOptionsReachTheDevice()
    {
        QFETCH(QString, option);
        QFETCH(QString, value);
        QFETCH(QByteArray, position);
        const QString output = FCups.OutputFile(QStringLiteral("Output"));
        QFile::remove(output);
        cups_option_t* options = nullptr;
        // CUPS keeps its own copies of name and value, so the temporary byte arrays may end with
        // this statement. The count returned belongs to the array and is needed again to free it.
        const int count = cupsAddOption(option.toUtf8().constData(), value.toUtf8().constData(), 0, &options);
        const int id = cupsPrintFile2(
            CUPS_HTTP_DEFAULT, "Output", OnePage.toUtf8().constData(), "tray", count, options);
        // Freed before the check on id, because a failing QVERIFY2 returns at once and would leave
        // the array allocated.
        cupsFreeOptions(count, options);
        // CUPS returns 0 instead of a job number when it could not create the job.
        QVERIFY2(id > 0, cupsLastErrorString());
        QVERIFY(FCups.WaitForJob(id, 60000));
        const QByteArray printed = ReadAll(output);
        QVERIFY(printed.contains("setpagedevice"));
        // A failure prints 30 bytes from just before the word MediaPosition, which shows the tray
        // that was really used.
        QVERIFY2(
            printed.contains(position), printed.mid(printed.indexOf("MediaPosition") - 2, 30).constData());
    }
};

QTEST_GUILESS_MAIN(TestPrintJobs)
#include "testprintjobs.moc"
