/*
 * Tests the printing of newly arrived reports, from finding them to the jobs that reach a private
 * CUPS scheduler. A report arrives as a file plus a journal event with its hash; Find picks those
 * not yet printed, and Run sends them with their profile and tells its progress through hooks. The
 * journal, the profiles and the printer are set up once and shared, so a later test sees as new
 * just what earlier ones did not print. Run blocks until it is done, so the tests act on the
 * printer from inside its Wait hook.
 */
#include "TPrivateCups.h"
#include "TestFiles.h"
#include "common/MachineInfo.h"
#include "common/TJournalSink.h"
#include "data/TPrintJournal.h"
#include "print/TPrintProfiles.h"
#include "print/TPrinterList.h"
#include "printing/TPrintNew.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using vmr::printing::TNewReport;
using vmr::printing::TPrintNew;
using vmr::printing::TPrintNewHooks;
using vmr::testing::TPrivateCups;
using vmr::testing::WriteAll;

namespace {

// lines paragraphs: one page for a few, several for many.
QByteArray Report(int lines)
{
    // At 12 points a few such paragraphs fit on one page, while 150 need several, which gives the
    // tests a report with a first page and following pages.
    QByteArray text = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 ";
    for (int line = 0; line < lines; ++line)
        text += "Line " + QByteArray::number(line) + " of the report.\\par ";
    return text + "}";
}

// These are the tray names shown to users, as profiles store them. The jobs carry the PPD choices
// Tray1 and Tray2 instead.
const QString Letterhead = QStringLiteral("Tray 1 (letterhead)");
const QString Plain = QStringLiteral("Tray 2 (plain)");

} // namespace

class TestPrintNew : public QObject {
    Q_OBJECT

    TPrivateCups FCups;
    QTemporaryDir FDir;
    // Initialized from FDir, so FDir must stay declared above it: members are initialized in the
    // order of their declaration.
    QString FReports = FDir.filePath(QStringLiteral("email/reports"));
    // Owned here, while SetPrintJournal is given a bare pointer to it. The pointer therefore has
    // to be taken back in cleanupTestCase, before this object is destroyed.
    std::unique_ptr<vmr::data::TPrintJournal> FJournal;

    // A report unpacked now, as Process records it.
    QString Arrive(const QString& name, int lines)
    {
        const QString path = FReports + QLatin1Char('/') + name;
        WriteAll(path, Report(lines));
        vmr::common::TJournalEvent event = vmr::common::FileEvent(vmr::common::TJournalKind::Extracted, path);
        event.Hash = vmr::common::FileSha256(path);
        vmr::common::RecordJournalEvent(event);
        // Without the pause two reports could get the same time, and the order in which Find lists
        // them would not be certain.
        QTest::qWait(5); // arrival order is by time
        return path;
    }

    QStringList Found(TPrintNew& run)
    {
        QStringList names;
        for (const TNewReport& report : run.Find().Reports)
            names.append(QFileInfo(report.Path).fileName());
        return names;
    }

    // Jobs of the scheduler by title: the tray of each.
    QStringList JobTrays(const QString& title)
    {
        // Each entry is the tray and the page range joined by a colon: "Tray2:2-3" is pages 2 to 3
        // from tray 2, and "Tray1:" is a job without a page range.
        QStringList trays;
        for (const TPrivateCups::TJob& job : FCups.Jobs())
            if (job.Name == title)
                trays.append(job.InputSlot + QLatin1Char(':') + job.PageRanges);
        return trays;
    }

private slots:
    void initTestCase()
    {
        QVERIFY2(FCups.Start(), qPrintable(FCups.ErrorText()));
        QVERIFY2(FCups.AddTwoTrayPrinter(QStringLiteral("Desk")), qPrintable(FCups.ErrorText()));
        // The printer list has to be read again after Desk was added, or it could still lack it.
        vmr::print::Printers().Refresh();
        QDir().mkpath(FReports);
        // The tests write to the real user settings path, so a file left there by an earlier run
        // is removed before the profiles are saved.
        QFile::remove(vmr::common::UserIniFileName());
        FJournal = vmr::data::TPrintJournal::OpenLocal(FDir.filePath(QStringLiteral("journal")));
        vmr::data::SetPrintJournal(FJournal.get());
        vmr::print::TPrintProfiles profiles(vmr::common::UserIniFileName());
        // Consults takes its first page from the letterhead tray and the rest from the plain one.
        profiles.Save({QStringLiteral("Consults"), QStringLiteral("*_consult_*"), QStringLiteral("Desk"),
            Letterhead, Plain, 1, false});
        // Letters has no pattern and serves as the default. Both sources are the same tray and it
        // prints two copies, which makes it the counterpart to Consults in the sheet counts and
        // the jobs.
        profiles.Save({QStringLiteral("Letters"), QString(), QStringLiteral("Desk"), Plain, Plain, 2, false});
        profiles.SetDefault(QStringLiteral("Letters"));
    }

    void cleanupTestCase() { vmr::data::SetPrintJournal(nullptr); }

    void printsEachNewReportOnceWithItsProfile()
    {
        // This report arrives before printing is switched on, so it must never be offered. The
        // short waits around the switch keep the times on either side of it apart.
        Arrive(QStringLiteral("old_consult.rtf"), 3);
        QTest::qWait(5);
        TPrintNew::SwitchedOnSince(vmr::common::UserIniFileName());
        QTest::qWait(5);
        Arrive(QStringLiteral("0815_consult_smith.rtf"), 150);
        Arrive(QStringLiteral("0816_letter.rtf"), 3);
        TPrintNew run(FReports, QString());
        QCOMPARE(Found(run),
            QStringList({QStringLiteral("0815_consult_smith.rtf"), QStringLiteral("0816_letter.rtf")}));
        const QList<TNewReport> reports = run.Find().Reports;
        QVERIFY(reports.first().Pages > 1);
        const int consultPages = reports.first().Pages;
        // With a consult of 3 pages the total is 5 sheets: 1 from tray 1, and from tray 2 the 2
        // remaining pages plus 2 copies of the one-page letter. A report that draws on two trays
        // is counted in the line of each, so the report counts add up to 3 for 2 reports.
        QCOMPARE(TPrintNew::SummaryText(reports),
            QStringLiteral("2 new report(s), %1 sheet(s).\n"
                           "Desk, Tray 1 (letterhead): 1 sheet(s) for 1 report(s)\n"
                           "Desk, Tray 2 (plain): %2 sheet(s) for 2 report(s)")
                .arg(consultPages + 2)
                .arg(consultPages - 1 + 2));

        QStringList printed;
        TPrintNewHooks hooks;
        hooks.Printed = [&printed](const QString& path) { printed.append(QFileInfo(path).fileName()); };
        hooks.Wait = [](int ms) { QTest::qWait(ms); };
        // Run returns the number of reports printed, not of jobs: the consult alone needs two
        // jobs.
        QCOMPARE(run.Run(reports, hooks), 2);
        QCOMPARE(printed,
            QStringList({QStringLiteral("0815_consult_smith.rtf"), QStringLiteral("0816_letter.rtf")}));
        // A report that changes trays is split into two jobs, page 1 from the first tray and pages
        // 2 to the end from the second.
        QCOMPARE(JobTrays(QStringLiteral("0815_consult_smith.rtf")),
            QStringList({QStringLiteral("Tray1:1-1"), QStringLiteral("Tray2:2-%1").arg(consultPages)}));
        // With the same tray for both sources no split is needed: one job without a page range,
        // and the two copies do not add a second one.
        QCOMPARE(JobTrays(QStringLiteral("0816_letter.rtf")), QStringList({QStringLiteral("Tray2:")}));
        // Printed once: a second run has nothing to print, nor has one after a restart.
        QVERIFY(Found(run).isEmpty());
        // A new object has no memory of the run before, so the empty result has to come from the
        // journal.
        QVERIFY(TPrintNew(FReports, QString()).Find().Reports.isEmpty());
    }

    void pausesWhileThePrinterIsStoppedAndGoesOn()
    {
        const QString path = Arrive(QStringLiteral("0817_consult_jones.rtf"), 3);
        QVERIFY2(FCups.StopPrinter(QStringLiteral("Desk"), QStringLiteral("Out of paper in tray 1")),
            qPrintable(FCups.ErrorText()));
        TPrintNew run(FReports, QString());
        QStringList told;
        int waits = 0;
        TPrintNewHooks hooks;
        hooks.Paused = [&told](const QString& text) { told.append(text); };
        hooks.Resumed = [&told](const QString& text) { told.append(text); };
        // Run does not return while the printer is stopped, so the printer is started again from
        // within its own waiting. Letting three waits pass first shows that the run keeps waiting
        // instead of giving up.
        hooks.Wait = [&](int ms) {
            if (++waits == 4)
                QVERIFY(FCups.StartPrinter(QStringLiteral("Desk")));
            QTest::qWait(ms);
        };
        QCOMPARE(run.Run(run.Find().Reports, hooks), 1);
        // One message for the pause and one for the end of it, however many times the run waited
        // in between.
        QCOMPARE(told.size(), 2);
        QVERIFY2(told.first().contains(QStringLiteral("Out of paper in tray 1")), qPrintable(told.first()));
        QVERIFY(told.first().startsWith(QStringLiteral("Printing paused: the printer Desk stopped")));
        QCOMPARE(told.last(), QStringLiteral("Printing goes on: the printer Desk is ready again."));
        // Three lines make one page, so nothing is left for the second tray and the report goes
        // out as one job.
        QCOMPARE(JobTrays(QFileInfo(path).fileName()), QStringList({QStringLiteral("Tray1:")}));
    }

    // A run ended while its job waits at a stopped printer: the next run leaves the report
    // to that job, and once CUPS has completed it, never prints it again.
    void runEndedMidwayPrintsNothingTwice()
    {
        const QString path = Arrive(QStringLiteral("0818_consult_brown.rtf"), 3);
        TPrintNew run(FReports, QString());
        const QList<TNewReport> reports = run.Find().Reports;
        QCOMPARE(reports.size(), 1);
        // Sent, the printer stops with the job queued, and the run is ended.
        bool sent = false;
        TPrintNewHooks hooks;
        // Run asks this hook whether to end. It turns true at the first Paused call, which stands
        // in for a run that is broken off while its job is queued.
        hooks.Stop = [&] { return sent; };
        hooks.Paused = [&](const QString&) { sent = true; };
        hooks.Wait = [&](int ms) {
            // The printer is stopped as soon as the job shows up in the scheduler. The job may
            // complete before that takes effect, so both outcomes are accepted below.
            if (!sent && !JobTrays(QFileInfo(path).fileName()).isEmpty())
                FCups.StopPrinter(QStringLiteral("Desk"), QStringLiteral("Paper jam"));
            QTest::qWait(ms);
        };
        // The return value is left unchecked because it depends on which of the two outcomes
        // occurred.
        run.Run(reports, hooks);
        QCOMPARE(JobTrays(QFileInfo(path).fileName()).size(), 1);
        qInfo(sent ? "the printer stopped with the job queued"
                   : "the job completed before the printer stopped");
        // A new object stands for the next start of the program: what it knows about the report
        // comes from the journal and the scheduler.
        TPrintNew next(FReports, QString());
        const vmr::printing::TNewReports found = next.Find();
        if (!sent) {
            // The job completed before the printer stopped: it counts as printed.
            QVERIFY(found.Reports.isEmpty());
        } else {
            QVERIFY(found.Reports.isEmpty());
            // The report is held back with a note rather than dropped silently, so a user can see
            // why it is not offered.
            QCOMPARE(found.Notes,
                QStringList{QStringLiteral("Report 0818_consult_brown.rtf still has print jobs queued.")});
            QVERIFY(FCups.StartPrinter(QStringLiteral("Desk")));
            // Once the printer runs again the queued job completes in its own time, so Find is
            // repeated for up to 20 seconds until the note is gone.
            QTRY_VERIFY_WITH_TIMEOUT(next.Find().Notes.isEmpty(), 20000);
            QVERIFY(next.Find().Reports.isEmpty());
        }
        QVERIFY(FCups.StartPrinter(QStringLiteral("Desk")));
        // Whichever way it went, the report has had exactly one job.
        QCOMPARE(JobTrays(QFileInfo(path).fileName()).size(), 1);
    }
};

QTEST_MAIN(TestPrintNew)
#include "testprintnew.moc"
