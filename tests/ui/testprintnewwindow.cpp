/*
 * Clicks the "print new" button of a real main window against a private CUPS instance and checks
 * the whole round trip. The fixture adds a printer, opens a journal in a temporary directory and
 * saves one print profile in the user's ini file. The test then drops in a report, records it in
 * the journal, and follows it through the two questions, the CUPS job and the move to the backup
 * folder. A second click must find nothing left to print.
 */
#include "TPrivateCups.h"
#include "TScriptedUserInterface.h"
#include "TestFiles.h"
#include "common/MachineInfo.h"
#include "common/TJournalSink.h"
#include "data/TPrintJournal.h"
#include "print/TPrintProfiles.h"
#include "print/TPrinterList.h"
#include "printing/TPrintNew.h"
#include "ui/TFolderList.h"
#include "ui/TFormQVPrint.h"

#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using vmr::common::TYesNoCancel;
using vmr::testing::TPrivateCups;
using vmr::testing::TScriptedUserInterface;

class TestPrintNewWindow : public QObject {
    Q_OBJECT

    TPrivateCups FCups;
    QTemporaryDir FDir;
    // Declared after FDir, so it is destroyed before the directory that holds the journal is
    // removed.
    std::unique_ptr<vmr::data::TPrintJournal> FJournal;

private slots:
    void initTestCase()
    {
        QVERIFY2(FCups.Start(), qPrintable(FCups.ErrorText()));
        QVERIFY2(FCups.AddTwoTrayPrinter(QStringLiteral("Desk")), qPrintable(FCups.ErrorText()));
        // The printer list is read again because Desk was added only just now.
        vmr::print::Printers().Refresh();
        FJournal = vmr::data::TPrintJournal::OpenLocal(FDir.filePath(QStringLiteral("journal")));
        vmr::data::SetPrintJournal(FJournal.get());
        QFile::remove(vmr::common::UserIniFileName());
        // The pattern matches the test's 0815_consult_smith.rtf, and the tray names carry their
        // remarks in brackets.
        vmr::print::TPrintProfiles(vmr::common::UserIniFileName())
            .Save({QStringLiteral("Consults"), QStringLiteral("*_consult_*"), QStringLiteral("Desk"),
                QStringLiteral("Tray 1 (letterhead)"), QStringLiteral("Tray 2 (plain)"), 1, true});
    }

    // Clears the global pointer while FJournal still exists, so it does not outlive the journal.
    void cleanupTestCase() { vmr::data::SetPrintJournal(nullptr); }

    // After the summary, each new report prints once; the profile moves it to the backup.
    void printNewAsksThenPrintsAndMoves()
    {
        TScriptedUserInterface ui;
        vmr::ui::TFormQVPrint window(FDir.filePath(QStringLiteral("root")));
        vmr::printing::TPrintNew::SwitchedOnSince(vmr::common::UserIniFileName());
        // Puts a few milliseconds between the switch-on call and the journal event recorded below.
        QTest::qWait(5);
        const QString report = window.ReportsPath() + QStringLiteral("0815_consult_smith.rtf");
        vmr::testing::WriteAll(report, "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Findings.\\par}");
        vmr::common::TJournalEvent event
            = vmr::common::FileEvent(vmr::common::TJournalKind::Extracted, report);
        // Set before the event is recorded, so the entry carries the hash of the content just
        // written.
        event.Hash = vmr::common::FileSha256(report);
        vmr::common::RecordJournalEvent(event);
        window.cxShellReports->Refresh();

        // Answers in the order of the questions: first the printing summary, then the move to the
        // backup.
        ui.Answers = {TYesNoCancel::Yes, TYesNoCancel::Yes};
        window.btnReportPrintNew->click();
        QCOMPARE(ui.Questions.size(), 2);
        QCOMPARE(ui.Questions.first(),
            QStringLiteral("1 new report(s), 1 sheet(s).\nDesk, Tray 1 (letterhead): 1 sheet(s) for 1 "
                           "report(s)\nPrint them?"));
        QCOMPARE(ui.Questions.last(), QStringLiteral("OK to move selected report(s) to the BACKUP folder?"));
        QVERIFY(ui.Messages.isEmpty());
        QCOMPARE(FCups.Jobs().size(), 1);
        QCOMPARE(FCups.Jobs().first().InputSlot, QStringLiteral("Tray1"));
        QVERIFY(!QFile::exists(report));
        QVERIFY(QFile::exists(window.BackupPath() + QStringLiteral("0815_consult_smith.rtf")));

        // The report has been printed and moved, so this click asks no question and the job count
        // stays at 1.
        window.btnReportPrintNew->click();
        QCOMPARE(ui.Messages.size(), 1);
        QCOMPARE(ui.Messages.first().second, QStringLiteral("There are no new reports to print."));
        QCOMPARE(FCups.Jobs().size(), 1);
    }
};

QTEST_MAIN(TestPrintNewWindow)
#include "testprintnewwindow.moc"
