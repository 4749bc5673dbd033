/*
 * Tests that prints are recorded in a journal and that the journal then steers the program:
 * questions before a repeated print, marks in the report list, the history window and the command
 * line tool. The private CUPS server has a printer for each outcome: Desk prints, Broken fails,
 * Stuck is never reached and Empty reports missing paper. One journal folder serves the windows,
 * the tool and the tests' own queries, and its rows stay for the whole run. Each test therefore
 * uses report names and contents of its own, and the tool test looks for a row left by the first
 * test.
 */
#include "TPrivateCups.h"
#include "TScriptedUserInterface.h"
#include "TestFiles.h"
#include "TestWindows.h"
#include "data/TPrintJournal.h"
#include "print/Printers.h"
#include "print/TPrinterList.h"
#include "ui/TFolderList.h"
#include "ui/TFormJournal.h"
#include "ui/TFormQVPrint.h"
#include "ui/TfrmPrintDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <csignal>
#include <cups/cups.h>
#include <functional>
#include <memory>

using vmr::common::TYesNoCancel;
using vmr::data::TJournalFilter;
using vmr::data::TJournalRow;
using vmr::data::TPrintJournal;
using vmr::testing::TPrivateCups;
using vmr::testing::TScriptedUserInterface;
using vmr::testing::WhenShown;
using vmr::testing::WriteAll;
using vmr::ui::TFormQVPrint;

namespace {

// Compared as a whole entry of the question list, so it has to match the window's text exactly.
const QString kMoveReports = QStringLiteral("OK to move selected report(s) to the BACKUP folder?");

// A one-page report; the text makes its content, and so its hash, its own.
QByteArray Report(const QString& text)
{
    // The text goes in unescaped, so it must not hold braces or backslashes, which RTF would read
    // as markup.
    return "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0\\fs24 " + text.toUtf8() + "\\par}";
}

// Arranges the answer to a print dialog that is not open yet. It must be called before
// PrintReports, which shows the dialog and waits for it.
void ChoosePrinter(const QString& printer)
{
    WhenShown<vmr::ui::TfrmPrintDialog>([printer](vmr::ui::TfrmPrintDialog& dialog) {
        dialog.cboPrinter->setCurrentIndex(dialog.cboPrinter->findText(printer, Qt::MatchStartsWith));
        dialog.btnOK->click();
    });
}

} // namespace

class TestPrintJournalling : public QObject {
    Q_OBJECT

private:
    TPrivateCups FCups;
    QTemporaryDir FDir;
    std::unique_ptr<TPrintJournal> FJournal;
    // Raised for each report WindowWithReport writes, so that two of them do not share a hash by
    // accident and cause a question about printing again.
    int FCounter = 0;

    QString AppData() const { return FDir.filePath(QStringLiteral("appdata")); }

    // The journal's rows of the report, newest first.
    QList<TJournalRow> RowsOf(const QString& name)
    {
        TJournalFilter filter;
        filter.Name = name;
        return FJournal->Rows(filter);
    }

    // The newest job so far, taking the list as ordered by age; 0 before the first job, so that a
    // comparison with a later number holds.
    int LastJobId() const
    {
        const QList<TPrivateCups::TJob> jobs = FCups.Jobs();
        return jobs.isEmpty() ? 0 : jobs.last().Id;
    }

    // A main window over a root of its own with one new report in its list, selected.
    std::unique_ptr<TFormQVPrint> WindowWithReport(QTemporaryDir& root, const QString& name)
    {
        // The list must be refreshed after the file is written, or there would be nothing to
        // select. The caller owns root and has to keep it longer than the window.
        auto window = std::make_unique<TFormQVPrint>(root.path());
        WriteAll(window->ReportsPath() + name, Report(name + QString::number(++FCounter)));
        window->cxShellReports->Refresh();
        window->SelectAllReports();
        return window;
    }

    // Runs the tool and returns its standard output followed by its error output. exitCode is
    // written once the tool has finished; if it does not within 60 seconds, or cannot be started,
    // the text is "timed out" and exitCode keeps the caller's value.
    QString RunTool(const QStringList& arguments, int& exitCode)
    {
        QProcess tool;
        tool.setWorkingDirectory(FDir.path());
        tool.start(QStringLiteral(VELMORA_TOOL), arguments);
        if (!tool.waitForFinished(60000))
            return QStringLiteral("timed out");
        exitCode = tool.exitCode();
        return QString::fromUtf8(tool.readAllStandardOutput() + tool.readAllStandardError());
    }

private slots:
    void initTestCase()
    {
        // The tool started by the tests keeps its journal here, never in the user's folder.
        qputenv("AppData", AppData().toUtf8());
        QVERIFY2(FCups.Start(), qPrintable(FCups.ErrorText()));
        QVERIFY2(FCups.AddTwoTrayPrinter(QStringLiteral("Desk")), qPrintable(FCups.ErrorText()));
        QVERIFY2(FCups.AddTwoTrayPrinter(QStringLiteral("Empty")), qPrintable(FCups.ErrorText()));
        QVERIFY2(FCups.AddFailingPrinter(QStringLiteral("Broken")), qPrintable(FCups.ErrorText()));
        QVERIFY2(FCups.AddUnreachablePrinter(QStringLiteral("Stuck")), qPrintable(FCups.ErrorText()));
        QVERIFY2(FCups.SetPrinterReasons(QStringLiteral("Empty"), {QStringLiteral("media-empty-error")}),
            qPrintable(FCups.ErrorText()));
        vmr::print::Printers().Refresh();
        // The same folder the tool derives from AppData, so rows written by one process can be
        // read by the other.
        FJournal = TPrintJournal::OpenLocal(AppData() + QStringLiteral("/velmora/journal"));
        QVERIFY(FJournal->Available());
        vmr::data::SetPrintJournal(FJournal.get());
    }

    // Takes the journal out of use before its object goes, then cancels the jobs still known to
    // the server, such as those waiting at Stuck. A null connection makes cupsCancelJob use the
    // default server.
    void cleanupTestCase()
    {
        vmr::data::SetPrintJournal(nullptr);
        for (const TPrivateCups::TJob& job : FCups.Jobs())
            cupsCancelJob(nullptr, job.Id);
    }

    // Each print is one delivery with its printer, trays, jobs and outcome; only a printed
    // report is offered for the backup.
    void windowRecordsEachDelivery_data()
    {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QList<TYesNoCancel>>("answers");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("reason");
        // No answer is scripted: a question without one counts as No, so the backup question does
        // not move the report.
        QTest::newRow("completed") << QStringLiteral("Desk") << QList<TYesNoCancel>()
                                   << QStringLiteral("printed") << QString();
        // Yes has the jobs cancelled and the delivery ends as failed; No in the next row leaves
        // them queued, which is pending and not failed.
        QTest::newRow("device fails, jobs cancelled")
            << QStringLiteral("Broken") << QList<TYesNoCancel>{TYesNoCancel::Yes} << QStringLiteral("failed")
            << QStringLiteral("failed ");
        QTest::newRow("device fails, jobs left queued")
            << QStringLiteral("Broken") << QList<TYesNoCancel>{TYesNoCancel::No} << QStringLiteral("pending")
            << QStringLiteral("pending ");
    }

    // Prints one report and checks its row field by field. The job number is predicted from the
    // last one: with 7 before, the detail must contain "; jobs 8; pages 1; queued ". The path and
    // hash can be checked against the reports folder afterwards because the move to the backup is
    // not accepted.
    void windowRecordsEachDelivery()
    {
        QFETCH(QString, printer);
        QFETCH(QList<TYesNoCancel>, answers);
        QFETCH(QString, state);
        QFETCH(QString, reason);
        TScriptedUserInterface ui;
        ui.Answers = answers;
        QTemporaryDir root;
        const QString name
            = QStringLiteral("delivery %1.rtf").arg(QString::fromUtf8(QTest::currentDataTag()));
        const auto window = WindowWithReport(root, name);
        const int before = LastJobId();
        ChoosePrinter(printer);
        window->PrintReports();
        const QList<TJournalRow> rows = RowsOf(name);
        QCOMPARE(rows.size(), 1);
        const TJournalRow& row = rows.first();
        QCOMPARE(row.Kind, QStringLiteral("print"));
        QCOMPARE(row.Printer, printer);
        QCOMPARE(row.State, state);
        QCOMPARE(row.Path, window->ReportsPath() + name);
        QCOMPARE(row.Hash.toLatin1(), vmr::common::FileSha256(window->ReportsPath() + name));
        QVERIFY2(row.Detail.contains(QStringLiteral("; jobs %1; pages 1; queued ").arg(before + 1)),
            qPrintable(row.Detail));
        QVERIFY2(row.Detail.contains(QStringLiteral("; queued ")), qPrintable(row.Detail));
        if (!reason.isEmpty())
            QVERIFY2(row.Detail.contains(reason), qPrintable(row.Detail));
        QCOMPARE(ui.Questions.contains(kMoveReports), state == QLatin1String("printed"));
        // Ends what this row left queued on Broken, so that no live job carries over.
        for (const TPrivateCups::TJob& job : FCups.Jobs())
            if (job.Id > before)
                cupsCancelJob(nullptr, job.Id);
    }

    // The same content printed completely to the same printer is asked about first; No
    // sends nothing.
    void printingAgainAsksFirst_data()
    {
        QTest::addColumn<TYesNoCancel>("answer");
        QTest::newRow("no") << TYesNoCancel::No;
        QTest::newRow("yes") << TYesNoCancel::Yes;
    }

    // Prints the same file twice; its content, and so its hash, does not change in between. With
    // No, job number and row count stay as they were; with Yes there is a second row.
    void printingAgainAsksFirst()
    {
        QFETCH(TYesNoCancel, answer);
        TScriptedUserInterface ui;
        QTemporaryDir root;
        const QString name = QStringLiteral("again %1.rtf").arg(QString::fromUtf8(QTest::currentDataTag()));
        const auto window = WindowWithReport(root, name);
        ChoosePrinter(QStringLiteral("Desk"));
        window->PrintReports();
        // The time is the last part of the detail: everything after "; printed " is parsed, and
        // anything behind it would make the result invalid. The question gives it without seconds,
        // so 09:30:41 appears as 09:30.
        const QDateTime printedAt
            = QDateTime::fromString(RowsOf(name).first().Detail.section(QStringLiteral("; printed "), 1),
                QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        QVERIFY(printedAt.isValid());
        // Drops the backup question of the first print, so that the first entry below is the one
        // about printing again.
        ui.Questions.clear();
        ui.Answers = {answer};
        const int before = LastJobId();
        window->cxShellReports->Refresh();
        window->SelectAllReports();
        ChoosePrinter(QStringLiteral("Desk"));
        window->PrintReports();
        QVERIFY(!ui.Questions.isEmpty());
        QCOMPARE(ui.Questions.first(),
            QStringLiteral("Report \"%1\": printed on %2 at %3 to Desk; print again?")
                .arg(name, printedAt.toString(QStringLiteral("yyyy-MM-dd")),
                    printedAt.toString(QStringLiteral("HH:mm"))));
        QCOMPARE(LastJobId() > before, answer == TYesNoCancel::Yes);
        QCOMPARE(RowsOf(name).size(), answer == TYesNoCancel::Yes ? 2 : 1);
    }

    // Jobs still live anywhere make a new print of the same content ask as well.
    void liveJobsAskFirst()
    {
        // The second print goes to another printer, Desk, and is still asked about, because the
        // job on Broken has not ended. The whole list is compared, so after No nothing further may
        // be asked.
        TScriptedUserInterface ui;
        ui.Answers = {TYesNoCancel::No}; // leave the stopped job queued
        QTemporaryDir root;
        const QString name = QStringLiteral("queued.rtf");
        const auto window = WindowWithReport(root, name);
        ChoosePrinter(QStringLiteral("Broken"));
        window->PrintReports();
        QCOMPARE(RowsOf(name).first().State, QStringLiteral("pending"));
        ui.Questions.clear();
        ui.Answers = {TYesNoCancel::No};
        window->SelectAllReports();
        ChoosePrinter(QStringLiteral("Desk"));
        const int before = LastJobId();
        window->PrintReports();
        QCOMPARE(ui.Questions,
            QStringList{QStringLiteral("Report \"queued.rtf\": still queued on Broken; print again?")});
        QCOMPARE(LastJobId(), before);
    }

    // CUPS says of the whole printer that paper is missing: the user is asked before page 1
    // goes out.
    void missingPaperAsksFirst_data()
    {
        QTest::addColumn<TYesNoCancel>("answer");
        QTest::newRow("no") << TYesNoCancel::No;
        QTest::newRow("yes") << TYesNoCancel::Yes;
    }

    // A refusal comes before anything is sent, so it leaves neither a job nor a row in the
    // journal; with Yes the print goes on and is recorded once.
    void missingPaperAsksFirst()
    {
        QFETCH(TYesNoCancel, answer);
        TScriptedUserInterface ui;
        ui.Answers = {answer};
        QTemporaryDir root;
        const QString name = QStringLiteral("paper %1.rtf").arg(QString::fromUtf8(QTest::currentDataTag()));
        const auto window = WindowWithReport(root, name);
        const int before = LastJobId();
        ChoosePrinter(QStringLiteral("Empty"));
        window->PrintReports();
        QVERIFY(!ui.Questions.isEmpty());
        QCOMPARE(ui.Questions.first(),
            QStringLiteral(
                "The printer Empty reports media-empty: a tray is out of paper or needs other paper "
                "(the printer does not say which tray).\nPrint anyway?"));
        QCOMPARE(LastJobId() > before, answer == TYesNoCancel::Yes);
        QCOMPARE(RowsOf(name).size(), answer == TYesNoCancel::Yes ? 1 : 0);
    }

    // The report list marks each report with what the journal knows of its content.
    void reportListMarks()
    {
        TScriptedUserInterface ui;
        ui.Answers = {TYesNoCancel::No, TYesNoCancel::Yes}; // keep good.rtf, cancel bad.rtf's job
        QTemporaryDir root;
        TFormQVPrint window(root.path());
        WriteAll(window.ReportsPath() + QStringLiteral("good.rtf"), Report(QStringLiteral("marks good")));
        WriteAll(window.ReportsPath() + QStringLiteral("bad.rtf"), Report(QStringLiteral("marks bad")));
        WriteAll(window.ReportsPath() + QStringLiteral("new.rtf"), Report(QStringLiteral("marks new")));
        window.cxShellReports->Refresh();
        // Clears the selection first, since PrintReports would print the other selected reports
        // too.
        const auto print = [&](const QString& name, const QString& printer) {
            window.cxShellReports->clearSelection();
            window.cxShellReports->FindItem(name)->setSelected(true);
            ChoosePrinter(printer);
            window.PrintReports();
        };
        print(QStringLiteral("good.rtf"), QStringLiteral("Desk"));
        print(QStringLiteral("bad.rtf"), QStringLiteral("Broken"));
        // The list is filled again so that its marks take in the rows just written.
        window.cxShellReports->Refresh();
        const auto mark = [&](const QString& name) {
            return window.cxShellReports->FindItem(name)->data(TFormQVPrint::ReportMarkRole).toString();
        };
        QCOMPARE(mark(QStringLiteral("good.rtf")), QStringLiteral("Printed"));
        QCOMPARE(mark(QStringLiteral("bad.rtf")), QStringLiteral("Print failed"));
        QCOMPARE(mark(QStringLiteral("new.rtf")), QStringLiteral("Not printed yet"));
        QVERIFY(window.cxShellReports->FindItem(QStringLiteral("good.rtf"))
                    ->toolTip()
                    .endsWith(QStringLiteral("\nPrinted")));
    }

    // The history window shows the day's rows with their filters, reprints a report that is
    // still there and exports the view.
    void historyWindow()
    {
        TScriptedUserInterface ui;
        QTemporaryDir root;
        const auto window = WindowWithReport(root, QStringLiteral("history.rtf"));
        ChoosePrinter(QStringLiteral("Desk"));
        window->PrintReports(); // the backup question is answered No: the report stays
        vmr::ui::TFormJournal history(*FJournal, {window->ReportsPath(), window->BackupPath()});
        int reprints = 0;
        // Replaces the print itself: the test just counts the calls and checks the path.
        history.OnReprint = [&](const QString& path) {
            QCOMPARE(path, window->ReportsPath() + QStringLiteral("history.rtf"));
            ++reprints;
        };
        QCOMPARE(history.Day(), QDate::currentDate());
        // Rows of earlier tests belong to the same day, so just a lower bound is known until the
        // name filter is set.
        QVERIFY(history.grdRows->rowCount() >= 1);
        history.edtName->setText(QStringLiteral("HISTORY"));
        QCOMPARE(history.grdRows->rowCount(), 1);
        QCOMPARE(history.grdRows->item(0, 1)->text(), QStringLiteral("Print"));
        QCOMPARE(history.grdRows->item(0, 2)->text(), QStringLiteral("history.rtf"));
        QCOMPARE(history.grdRows->item(0, 3)->text(), QStringLiteral("Desk"));
        QCOMPARE(history.grdRows->item(0, 4)->text(), QStringLiteral("printed"));
        QVERIFY2(history.lblSummary->text().contains(QStringLiteral("Printed: 1   Failed: 0")),
            qPrintable(history.lblSummary->text()));
        QVERIFY(!history.btnReprint->isEnabled());
        history.grdRows->selectRow(0);
        QVERIFY(history.btnReprint->isEnabled());
        history.btnReprint->click();
        QCOMPARE(reprints, 1);

        // Entries are found by their data, the stored state or printer name, not by the text
        // shown. Index 0 lifts a filter again, so the two are tested one at a time.
        history.cboState->setCurrentIndex(history.cboState->findData(QStringLiteral("failed")));
        QCOMPARE(history.grdRows->rowCount(), 0);
        history.cboState->setCurrentIndex(0);
        history.cboPrinter->setCurrentIndex(history.cboPrinter->findData(QStringLiteral("Broken")));
        QCOMPARE(history.grdRows->rowCount(), 0);
        history.cboPrinter->setCurrentIndex(0);

        const QString csv = root.filePath(QStringLiteral("day.csv"));
        // The name filter is still set, so the file holds one row and not the whole day.
        QVERIFY(history.ExportCsv(csv));
        QFile file(csv);
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QList<QByteArray> lines = file.readAll().split('\n');
        QCOMPARE(lines.size(), 3); // the header, one row, and the end of the last line
        QVERIFY(lines.at(1).contains(",print,history.rtf,Desk,printed,"));

        // Gone from both folders: nothing to reprint.
        QVERIFY(QFile::remove(window->ReportsPath() + QStringLiteral("history.rtf")));
        history.Reload();
        history.grdRows->selectRow(0);
        QVERIFY(!history.btnReprint->isEnabled());
        // The journal was created in this run, so yesterday is empty.
        history.ShowDay(QDate::currentDate().addDays(-1));
        QCOMPARE(history.grdRows->rowCount(), 0);
        QVERIFY(!history.btnExport->isEnabled());
        // Called directly because the button is disabled; the folder does not exist, so writing
        // fails and the one message of this test appears.
        QVERIFY(!history.ExportCsv(root.filePath(QStringLiteral("no such folder/day.csv"))));
        QCOMPARE(ui.Messages.size(), 1);
        QVERIFY(
            ui.Messages.first().second.startsWith(QStringLiteral("The journal could not be written to ")));
    }

    // The tool records into the same journal, and lists it.
    void toolPrintsAndListsTheJournal()
    {
        const QString report = FDir.filePath(QStringLiteral("tool report.rtf"));
        WriteAll(report, Report(QStringLiteral("from the tool")));
        int exitCode = -1;
        QString output = RunTool(
            {QStringLiteral("print"), report, QStringLiteral("--printer"), QStringLiteral("Desk")}, exitCode);
        QCOMPARE(exitCode, 0);
        // Read through the test's own journal object, which must see what another process wrote.
        QCOMPARE(RowsOf(QStringLiteral("tool report.rtf")).first().State, QStringLiteral("printed"));
        output = RunTool({QStringLiteral("journal"), QStringLiteral("--csv")}, exitCode);
        QCOMPARE(exitCode, 0);
        QVERIFY2(output.startsWith(QStringLiteral("time,kind,name,printer,state,detail,hash,host,path\r\n")),
            qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral(",print,tool report.rtf,Desk,printed,")), qPrintable(output));
        output = RunTool(
            {QStringLiteral("journal"), QStringLiteral("--state"), QStringLiteral("failed")}, exitCode);
        QCOMPARE(exitCode, 0);
        QVERIFY2(!output.contains(QStringLiteral("tool report.rtf")), qPrintable(output));
        // This row comes from windowRecordsEachDelivery, so that test has to run before this one.
        QVERIFY2(output.contains(
                     QStringLiteral("\tprint\tdelivery device fails, jobs cancelled.rtf\tBroken\tfailed\t")),
            qPrintable(output));
        // A wrong date ends in exit code 1 with a message, not in an unfiltered list.
        output = RunTool(
            {QStringLiteral("journal"), QStringLiteral("--since"), QStringLiteral("yesterday")}, exitCode);
        QCOMPARE(exitCode, 1);
        QVERIFY2(output.contains(QStringLiteral("--since needs a date as YYYY-MM-DD.")), qPrintable(output));
    }

    // A run killed while it follows its jobs leaves a whole record in the state queued; the
    // next start follows it up through CUPS.
    void killedPrintIsFollowedUpAtTheNextStart()
    {
        const QString report = FDir.filePath(QStringLiteral("killed.rtf"));
        WriteAll(report, Report(QStringLiteral("killed while printing")));
        // Started by hand instead of through RunTool, which would wait for the end of a run that
        // is to be killed.
        QProcess tool;
        tool.start(QStringLiteral(VELMORA_TOOL),
            {QStringLiteral("print"), report, QStringLiteral("--printer"), QStringLiteral("Stuck")});
        QVERIFY(tool.waitForStarted());
        // Killing earlier could come before the record exists, so the test waits up to 30 seconds
        // for a row in the state queued.
        QTRY_VERIFY_WITH_TIMEOUT(!RowsOf(QStringLiteral("killed.rtf")).isEmpty()
                && RowsOf(QStringLiteral("killed.rtf")).first().State == QLatin1String("queued"),
            30000);
        ::kill(pid_t(tool.processId()), SIGKILL);
        QVERIFY(tool.waitForFinished());
        // SIGKILL cannot be caught, so the tool had no chance to write a last state.
        QCOMPARE(RowsOf(QStringLiteral("killed.rtf")).first().State, QStringLiteral("queued"));
        int exitCode = -1;
        // Listing the journal is itself the next start: the follow-up has to be done before the
        // rows are printed.
        const QString output = RunTool(
            {QStringLiteral("journal"), QStringLiteral("--name"), QStringLiteral("killed")}, exitCode);
        QCOMPARE(exitCode, 0);
        // The job never reached its device: still live, so pending.
        QVERIFY2(output.contains(QStringLiteral("\tkilled.rtf\tStuck\tpending\t")), qPrintable(output));
        // The new state is stored, not just printed: the journal read by the test has it as well.
        QCOMPARE(RowsOf(QStringLiteral("killed.rtf")).first().State, QStringLiteral("pending"));
    }
};

QTEST_MAIN(TestPrintJournalling)

#include "testprintjournalling.moc"
