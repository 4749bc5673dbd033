#include "TPrivateCups.h"
#include "TScriptedUserInterface.h"
#include "TestWindows.h"
#include "print/EPrinterError.h"
#include "print/Printers.h"
#include "print/TPrinterList.h"
#include "ui/ReportFileActions.h"
#include "ui/TFolderList.h"
#include "ui/TFormPreview.h"
#include "ui/TFormQVPrint.h"
#include "ui/TVmrRTFFile.h"
#include "ui/TfrmPrintDialog.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <cups/cups.h>
#include <functional>
#include <memory>

using vmr::common::TYesNoCancel;
using vmr::testing::TPrivateCups;
using vmr::testing::TScriptedUserInterface;
using vmr::testing::WhenShown;
using vmr::ui::TFormQVPrint;
using vmr::ui::TVmrRTFFile;

namespace {

const QString kMoveReports = QStringLiteral("OK to move selected report(s) to the BACKUP folder?");

// A report of the given number of pages, each page ending in a page break.
QByteArray Report(int pages)
{
    QByteArray rtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\paperw12240\\paperh15840\\f0\\fs24 ");
    for (int page = 1; page <= pages; ++page) {
        rtf += "Page " + QByteArray::number(page) + " of the report\\par";
        if (page < pages)
            rtf += "\\page ";
    }
    return rtf + "}";
}

void Write(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(data);
}

// The page count of a PDF as poppler reads it; 0 when it cannot be read.
int PdfPages(const QString& path)
{
    QProcess info;
    info.start(QStringLiteral("pdfinfo"), {path});
    if (!info.waitForFinished(30000))
        return 0;
    for (const QByteArray& line : info.readAllStandardOutput().split('\n'))
        if (line.startsWith("Pages:"))
            return line.mid(6).trimmed().toInt();
    return 0;
}

void Choose(QComboBox* list, const QString& text)
{
    const int index = list->findText(text, Qt::MatchStartsWith);
    QVERIFY2(index >= 0, qPrintable(text));
    list->setCurrentIndex(index);
}

} // namespace

class TestReportPrinting : public QObject {
    Q_OBJECT

private:
    QTemporaryDir FSettings;
    TPrivateCups FCups;
    QTemporaryDir FDir;
    std::unique_ptr<TVmrRTFFile> FDocument;

    QString Path(const QString& name) const { return FDir.filePath(name); }

    QList<TPrivateCups::TJob> JobsAfter(int lastId) const
    {
        QList<TPrivateCups::TJob> jobs;
        for (const TPrivateCups::TJob& job : FCups.Jobs())
            if (job.Id > lastId)
                jobs.append(job);
        return jobs;
    }

    int LastJobId() const
    {
        const QList<TPrivateCups::TJob> jobs = FCups.Jobs();
        return jobs.isEmpty() ? 0 : jobs.last().Id;
    }

    // "page-ranges|InputSlot|copies" of each job.
    static QStringList Describe(const QList<TPrivateCups::TJob>& jobs)
    {
        QStringList list;
        for (const TPrivateCups::TJob& job : jobs)
            list.append(job.PageRanges + QLatin1Char('|') + job.InputSlot + QLatin1Char('|')
                + QString::number(job.Copies));
        return list;
    }

    QString PrintError(const QString& report, const QString& tray1, const QString& tray2)
    {
        try {
            vmr::ui::PrintReportFile(*FDocument, report, QStringLiteral("x.rtf"), tray1, tray2, 1);
        } catch (const vmr::common::Exception& e) {
            return e.Message();
        }
        return QString();
    }

private slots:
    void initTestCase()
    {
        // The print dialog remembers its choices in the user's settings: a fresh file per run.
        QVERIFY(FSettings.isValid());
        qputenv("AppData", QFile::encodeName(FSettings.path()));
        QVERIFY2(FCups.Start(), qPrintable(FCups.ErrorText()));
        for (const char* name : {"Desk", "Stopped", "Removed"})
            QVERIFY2(FCups.AddTwoTrayPrinter(QLatin1String(name)), qPrintable(FCups.ErrorText()));
        QVERIFY2(FCups.AddPrinterWithoutTrays(QStringLiteral("Plain")), qPrintable(FCups.ErrorText()));
        QVERIFY2(FCups.AddFailingPrinter(QStringLiteral("Broken")), qPrintable(FCups.ErrorText()));
        Write(Path(QStringLiteral("three.rtf")), Report(3));
        Write(Path(QStringLiteral("one.rtf")), Report(1));
        FDocument = std::make_unique<TVmrRTFFile>();
        FDocument->Init(false);
    }

    void cleanupTestCase() { FDocument.reset(); }

    void init() { vmr::print::SelectPrinter(QStringLiteral("Desk")); }

    void printReportFile_data()
    {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QString>("report");
        QTest::addColumn<QString>("tray1");
        QTest::addColumn<QString>("tray2");
        QTest::addColumn<int>("copies");
        QTest::addColumn<QStringList>("jobs");
        const QStringList none;
        QTest::newRow("both trays empty: the first tray")
            << "Desk"
            << "three.rtf"
            << ""
            << "" << 1 << QStringList{QStringLiteral("|Tray1|1")};
        QTest::newRow("different trays: two jobs")
            << "Desk"
            << "three.rtf"
            << "Tray 2 (plain)"
            << " tray 1 " << 1 << QStringList{QStringLiteral("1-1|Tray2|1"), QStringLiteral("2-3|Tray1|1")};
        QTest::newRow("same tray: one job")
            << "Desk"
            << "three.rtf"
            << "Tray 2"
            << "TRAY 2 (any remark)" << 1 << QStringList{QStringLiteral("|Tray2|1")};
        QTest::newRow("copies 0 prints one") << "Desk"
                                             << "three.rtf"
                                             << "Tray 1"
                                             << "Tray 1" << 0 << QStringList{QStringLiteral("|Tray1|1")};
        QTest::newRow("copies 3, same tray") << "Desk"
                                             << "three.rtf"
                                             << "Tray 1"
                                             << "" << 3 << QStringList{QStringLiteral("|Tray1|3")};
        QTest::newRow("copies 3, two trays: each copy whole and in order")
            << "Desk"
            << "three.rtf"
            << "Tray 1"
            << "Tray 2" << 3
            << QStringList{QStringLiteral("1-1|Tray1|1"), QStringLiteral("2-3|Tray2|1"),
                   QStringLiteral("1-1|Tray1|1"), QStringLiteral("2-3|Tray2|1"),
                   QStringLiteral("1-1|Tray1|1"), QStringLiteral("2-3|Tray2|1")};
        QTest::newRow("negative copies print nothing") << "Desk"
                                                       << "three.rtf"
                                                       << ""
                                                       << "" << -1 << none;
        QTest::newRow("one page: the first-page tray")
            << "Desk"
            << "one.rtf"
            << "Tray 2"
            << "Tray 1" << 1 << QStringList{QStringLiteral("|Tray2|1")};
        QTest::newRow("printer without trays: its own tray") << "Plain"
                                                             << "three.rtf"
                                                             << ""
                                                             << "" << 1 << QStringList{QStringLiteral("||1")};
    }

    void printReportFile()
    {
        QFETCH(QString, printer);
        QFETCH(QString, report);
        QFETCH(QString, tray1);
        QFETCH(QString, tray2);
        QFETCH(int, copies);
        QFETCH(QStringList, jobs);
        vmr::print::SelectPrinter(printer);
        const int before = LastJobId();
        FDocument->SetViewMode(3, 0);
        vmr::ui::PrintReportFile(
            *FDocument, Path(report), QStringLiteral("Report 7.rtf"), tray1, tray2, copies);
        QCOMPARE(FDocument->ViewMode(), 6);

        const QList<TPrivateCups::TJob> sent = JobsAfter(before);
        QCOMPARE(Describe(sent), jobs);
        const int pageCount = FDocument->LayoutPages()->PageCount();
        QCOMPARE(pageCount, report == QLatin1String("one.rtf") ? 1 : 3);
        for (const TPrivateCups::TJob& job : sent) {
            QCOMPARE(job.Printer, printer);
            QCOMPARE(job.Name, QStringLiteral("Report 7.rtf"));
            QCOMPARE(PdfPages(job.DocumentFile), pageCount);
        }
    }

    void unknownTrayListsTheTraysAndPrintsNothing()
    {
        const int before = LastJobId();
        QCOMPARE(PrintError(Path(QStringLiteral("three.rtf")), QStringLiteral("Tray 1"),
                     QStringLiteral(" Drawer (lower) ")),
            QStringLiteral("Invalid paper bin: Drawer\r\rAvailable bins for this printer: \r"
                           "    Tray 1\r    Tray 2\r"));
        QVERIFY(JobsAfter(before).isEmpty());
    }

    void missingReportFile()
    {
        const QString missing = Path(QStringLiteral("gone.rtf"));
        QCOMPARE(PrintError(missing, QString(), QString()), QStringLiteral("File not found- ") + missing);
    }

    void faultsPrintNothing_data()
    {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<QString>("message");
        QTest::newRow("removed after selection")
            << "Removed"
            << "Printer \"Removed\" does not exist any more. Choose another printer.";
        QTest::newRow("stopped") << "Stopped"
                                 << "Printer \"Stopped\" is stopped: toner low. Start it again or choose "
                                    "another printer.";
    }

    void faultsPrintNothing()
    {
        QFETCH(QString, printer);
        QFETCH(QString, message);
        vmr::print::SelectPrinter(printer);
        if (printer == QLatin1String("Removed"))
            QVERIFY2(FCups.RemovePrinter(printer), qPrintable(FCups.ErrorText()));
        else
            QVERIFY2(FCups.StopPrinter(printer, QStringLiteral("toner low")), qPrintable(FCups.ErrorText()));
        const int before = LastJobId();
        const QString error = PrintError(Path(QStringLiteral("three.rtf")), QString(), QString());
        QVERIFY2(error.startsWith(message), qPrintable(error));
        QVERIFY(JobsAfter(before).isEmpty());
        if (printer == QLatin1String("Stopped"))
            QVERIFY2(FCups.StartPrinter(printer), qPrintable(FCups.ErrorText()));
    }

    void noPrintersAtAll()
    {
        {
            TPrivateCups empty;
            QVERIFY2(empty.Start(), qPrintable(empty.ErrorText()));
            try {
                vmr::print::SelectPrinter(QStringLiteral("Desk"));
                QFAIL("a printer was selected");
            } catch (const vmr::print::EPrinterError& e) {
                QCOMPARE(e.Message(), QStringLiteral("No printers defined on this computer"));
            }
            QCOMPARE(PrintError(Path(QStringLiteral("three.rtf")), QString(), QString()),
                QStringLiteral("No printers defined on this computer"));
        }
        vmr::print::Printers().Refresh();
    }

    void previewKeepsTheViewModeAndPrintsThePreviewedPages()
    {
        QTemporaryDir root;
        TFormQVPrint window(root.path());
        Write(window.ReportsPath() + QStringLiteral("a.rtf"), Report(3));
        window.cxShellReports->Refresh();
        window.SelectAllReports();
        window.ReportFile().SetViewMode(2, 0);
        const int before = LastJobId();
        int previewPages = 0;
        WhenShown<vmr::ui::TFormPreview>([&](vmr::ui::TFormPreview& preview) {
            previewPages = preview.findChild<QSpinBox*>()->maximum();
            WhenShown<vmr::ui::TfrmPrintDialog>([&](vmr::ui::TfrmPrintDialog& dialog) {
                Choose(dialog.cboPrinter, QStringLiteral("Desk"));
                Choose(dialog.cboBin1, QStringLiteral("Tray 2"));
                Choose(dialog.cboBin2, QStringLiteral("Tray 2"));
                dialog.edtCopies->setText(QStringLiteral("2"));
                dialog.btnOK->click();
                QTimer::singleShot(0, &preview, &QDialog::accept);
            });
            for (QPushButton* button : preview.findChildren<QPushButton*>())
                if (button->text() == QLatin1String("&Print"))
                    button->click();
        });
        window.PreviewReport();
        QCOMPARE(window.ReportFile().ViewMode(), 2);
        QCOMPARE(previewPages, 3);
        QCOMPARE(window.StatusBarText(), QStringLiteral("Sent to Desk: a.rtf, 3 page(s), 2 copies"));
        const QList<TPrivateCups::TJob> sent = JobsAfter(before);
        QCOMPARE(Describe(sent), QStringList{QStringLiteral("|Tray2|2")});
        QCOMPARE(sent.first().Name, QStringLiteral("a.rtf"));
        QCOMPARE(PdfPages(sent.first().DocumentFile), 3);
    }

    void mainWindowPrintsInListOrderThenOffersTheBackup_data()
    {
        QTest::addColumn<QString>("printer");
        QTest::addColumn<bool>("printed");
        QTest::newRow("printed") << "Desk" << true;
        QTest::newRow("printer stopped: nothing moved") << "Halted" << false;
    }

    void mainWindowPrintsInListOrderThenOffersTheBackup()
    {
        QFETCH(QString, printer);
        QFETCH(bool, printed);
        if (printer == QLatin1String("Halted")) {
            QVERIFY2(FCups.AddTwoTrayPrinter(printer), qPrintable(FCups.ErrorText()));
            QVERIFY2(FCups.StopPrinter(printer, QStringLiteral("door open")), qPrintable(FCups.ErrorText()));
        }
        TScriptedUserInterface ui;
        ui.Answers = {TYesNoCancel::Yes};
        QTemporaryDir root;
        TFormQVPrint window(root.path());
        const QStringList names{
            QStringLiteral("a 1.rtf"), QStringLiteral("b 2.rtf"), QStringLiteral("c 3.rtf")};
        for (const QString& name : names)
            Write(window.ReportsPath() + name, Report(2));
        Write(window.ReportsPath() + QStringLiteral("notes.txt"), "x");
        window.cxShellReports->Refresh();
        window.SelectAllReports();
        vmr::print::Printers().Refresh();
        const int before = LastJobId();

        WhenShown<vmr::ui::TfrmPrintDialog>([&](vmr::ui::TfrmPrintDialog& dialog) {
            Choose(dialog.cboPrinter, printer);
            Choose(dialog.cboBin1, QStringLiteral("Tray 1"));
            Choose(dialog.cboBin2, QStringLiteral("Tray 2"));
            dialog.edtCopies->setText(QStringLiteral("1"));
            dialog.btnOK->click();
        });
        QString error;
        try {
            window.PrintReports();
        } catch (const vmr::common::Exception& e) {
            error = e.Message();
        }
        // Cleared after the run; the move to backup leaves its last status.
        QCOMPARE(window.StatusBarText(),
            printed ? QStringLiteral("Backing up ") + window.ReportsPath() + names.first() : QString());
        const QList<TPrivateCups::TJob> sent = JobsAfter(before);
        const QStringList backup = QDir(window.BackupPath()).entryList(QDir::Files, QDir::Name);
        const QStringList left
            = QDir(window.ReportsPath()).entryList({QStringLiteral("*.rtf")}, QDir::Files, QDir::Name);
        if (!printed) {
            QVERIFY2(error.startsWith(QStringLiteral("Printer \"Halted\" is stopped: door open")),
                qPrintable(error));
            QVERIFY(sent.isEmpty());
            QVERIFY(ui.Questions.isEmpty());
            QVERIFY(backup.isEmpty());
            QCOMPARE(left, names);
            return;
        }
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QStringList order;
        for (const TPrivateCups::TJob& job : sent)
            order.append(job.Name + QLatin1Char(' ') + job.PageRanges + QLatin1Char(' ') + job.InputSlot);
        QCOMPARE(order,
            (QStringList{QStringLiteral("a 1.rtf 1-1 Tray1"), QStringLiteral("a 1.rtf 2-2 Tray2"),
                QStringLiteral("b 2.rtf 1-1 Tray1"), QStringLiteral("b 2.rtf 2-2 Tray2"),
                QStringLiteral("c 3.rtf 1-1 Tray1"), QStringLiteral("c 3.rtf 2-2 Tray2")}));
        QCOMPARE(ui.Questions, QStringList{kMoveReports});
        QCOMPARE(backup, names);
        QVERIFY(left.isEmpty());
    }

    // A printer that fails on the device: the report is not printed, nothing is offered for
    // the backup, and jobs left queued make a second print ask first.
    void mainWindowOffersOnlyPrintedReports_data()
    {
        QTest::addColumn<QList<TYesNoCancel>>("answers"); // to the stop question, then the reprint
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("secondRunQuestions"); // left queued: a.rtf is skipped, b.rtf stops
        QTest::newRow("jobs cancelled") << QList<TYesNoCancel>{TYesNoCancel::Yes, TYesNoCancel::Yes}
                                        << QStringLiteral("Report \"a.rtf\" was not printed: ") << 1;
        QTest::newRow("jobs left queued")
            << QList<TYesNoCancel>{TYesNoCancel::No, TYesNoCancel::No}
            << QStringLiteral("Report \"a.rtf\" is not confirmed as printed: ") << 2;
    }
    void mainWindowOffersOnlyPrintedReports()
    {
        QFETCH(QList<TYesNoCancel>, answers);
        QFETCH(QString, message);
        QFETCH(int, secondRunQuestions);
        TScriptedUserInterface ui;
        ui.Answers = answers;
        QTemporaryDir root;
        TFormQVPrint window(root.path());
        for (const QString& name : {QStringLiteral("a.rtf"), QStringLiteral("b.rtf")})
            Write(window.ReportsPath() + name, Report(1));
        window.cxShellReports->Refresh();
        window.SelectAllReports();
        vmr::print::Printers().Refresh();
        const auto choose = [](vmr::ui::TfrmPrintDialog& dialog) {
            Choose(dialog.cboPrinter, QStringLiteral("Broken"));
            dialog.btnOK->click();
        };
        const int before = LastJobId();
        WhenShown<vmr::ui::TfrmPrintDialog>(choose);
        window.PrintReports();
        QCOMPARE(ui.Questions.size(), 1);
        QVERIFY2(ui.Questions.first().startsWith(QStringLiteral("The printer stopped on report \"a.rtf\"")),
            qPrintable(ui.Questions.first()));
        QCOMPARE(ui.Messages.size(), 1);
        QVERIFY2(ui.Messages.first().second.startsWith(message), qPrintable(ui.Messages.first().second));
        QCOMPARE(JobsAfter(before).size(), 1);
        QCOMPARE(QDir(window.BackupPath()).entryList(QDir::Files), QStringList());

        // Printing again: a report whose jobs are still queued is asked about first.
        ui.Questions.clear();
        WhenShown<vmr::ui::TfrmPrintDialog>(choose);
        window.PrintReports();
        const bool queued = answers.first() == TYesNoCancel::No;
        QCOMPARE(ui.Questions.size(), secondRunQuestions);
        QCOMPARE(
            ui.Questions.first().startsWith(QStringLiteral("Report \"a.rtf\" still has print jobs queued")),
            queued);
        for (const TPrivateCups::TJob& job : JobsAfter(before))
            cupsCancelJob(nullptr, job.Id);
    }

    // The tool prints through the same path: reports in the order given, and the first
    // failure ends the run with its message and a non-zero exit.
    void commandLine_data()
    {
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QStringList>("jobs");
        QTest::addColumn<QString>("message");
        QTest::newRow("two reports, two trays")
            << QStringList{QStringLiteral("one.rtf"), QStringLiteral("three.rtf"),
                   QStringLiteral("--printer"), QStringLiteral("desk"), QStringLiteral("--tray1"),
                   QStringLiteral("Tray 2"), QStringLiteral("--tray2"), QStringLiteral("Tray 1"),
                   QStringLiteral("--copies"), QStringLiteral("2")}
            << 0
            << QStringList{QStringLiteral("one.rtf||Tray2|2"), QStringLiteral("three.rtf|1-1|Tray2|1"),
                   QStringLiteral("three.rtf|2-3|Tray1|1"), QStringLiteral("three.rtf|1-1|Tray2|1"),
                   QStringLiteral("three.rtf|2-3|Tray1|1")}
            << QString();
        QTest::newRow("unknown tray") << QStringList{QStringLiteral("one.rtf"), QStringLiteral("--printer"),
            QStringLiteral("Desk"), QStringLiteral("--tray2"), QStringLiteral("Tray 9")}
                                      << 1 << QStringList() << QStringLiteral("Invalid paper bin: Tray 9");
        QTest::newRow("missing report stops the run") << QStringList{QStringLiteral("one.rtf"),
            QStringLiteral("gone.rtf"), QStringLiteral("three.rtf"), QStringLiteral("--printer"),
            QStringLiteral("Desk")} << 1 << QStringList{QStringLiteral("one.rtf||Tray1|1")}
                                                      << QStringLiteral("File not found- gone.rtf");
        QTest::newRow("unknown printer")
            << QStringList{QStringLiteral("one.rtf"), QStringLiteral("--printer"), QStringLiteral("Nowhere")}
            << 1 << QStringList() << QStringLiteral("Printer not defined in CUPS - NOWHERE");
        // Queued is not printed: the tool waits for CUPS's word on each report.
        const QStringList broken{
            QStringLiteral("one.rtf"), QStringLiteral("--printer"), QStringLiteral("Broken")};
        const QStringList brokenJob{QStringLiteral("one.rtf||Tray1|1")};
        QTest::newRow("failing printer: jobs stay queued")
            << broken + QStringList{QStringLiteral("three.rtf")} << 1 << brokenJob
            << QStringLiteral("Report \"one.rtf\" is not confirmed as printed: ");
        QTest::newRow("failing printer, --cancel-failed")
            << broken + QStringList{QStringLiteral("--cancel-failed")} << 1 << brokenJob
            << QStringLiteral("Report \"one.rtf\" was not printed: ");
        QTest::newRow("failing printer, --no-wait")
            << broken + QStringList{QStringLiteral("--no-wait")} << 0 << brokenJob << QString();
    }

    void commandLine()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, exitCode);
        QFETCH(QStringList, jobs);
        QFETCH(QString, message);
        const int before = LastJobId();
        QProcess tool;
        tool.setWorkingDirectory(FDir.path());
        tool.start(QStringLiteral(VELMORA_TOOL), QStringList{QStringLiteral("print")} + arguments);
        QVERIFY(tool.waitForFinished(60000));
        const QString errors = QString::fromUtf8(tool.readAllStandardError());
        QCOMPARE(tool.exitCode(), exitCode);
        if (!message.isEmpty())
            QVERIFY2(errors.contains(message), qPrintable(errors));
        QStringList sent;
        for (const TPrivateCups::TJob& job : JobsAfter(before))
            sent.append(job.Name + QLatin1Char('|') + job.PageRanges + QLatin1Char('|') + job.InputSlot
                + QLatin1Char('|') + QString::number(job.Copies));
        QCOMPARE(sent, jobs);
    }
};

QTEST_MAIN(TestReportPrinting)
#include "testreportprinting.moc"
