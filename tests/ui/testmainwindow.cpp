/*
 * Tests the main window from end to end: attachments are decrypted and unpacked from the inbox
 * into the reports folder, and reports are listed, deleted or moved to the backup folder. Each
 * test has its own temporary root, a shown window over it and a scripted user interface that
 * records questions and messages and supplies the answers. Tests put files on disk, refresh and
 * select in the lists, run a command, then compare folders, status bar and recorded questions. The
 * attachment key is set once in the environment, so attachments encrypted here can be decrypted by
 * the window.
 */
#include "TScriptedUserInterface.h"
#include "TTracedRun.h"
#include "intake/Cipher.h"
#include "intake/IntakeSettings.h"
#include "ui/TBreadcrumbBar.h"
#include "ui/TFolderList.h"
#include "ui/TFormQVPrint.h"
#include "ui/TVmrApplication.h"
#include "ui/TWidgetUserInterface.h"
#include "ui/TfrmAbout.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QMimeData>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <memory>

using vmr::common::TMessageType;
using vmr::common::TYesNoCancel;
using vmr::testing::TScriptedUserInterface;
using vmr::ui::TFolderList;
using vmr::ui::TFormQVPrint;

namespace {

// The first line only: the window adds the names of the chosen reports below it, and the tests
// append them in the same way.
const QString kDeleteReports = QStringLiteral("Are you sure you want to delete the selected report files?");
const QString kMoveReports = QStringLiteral("OK to move selected report(s) to the BACKUP folder?");

// Creates missing parent folders and replaces an existing file. QVERIFY2 returns only from this
// helper, so after a failure the calling test goes on, though it is marked as failed.
void Write(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    file.write(data);
}

// A missing or unreadable file gives an empty array, the same as an empty file. Comparing with
// text that is not empty therefore also proves that the file exists.
QByteArray Read(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Builds a small RTF document whose bytes depend only on the text, so a moved or unpacked report
// can be compared byte for byte. The text is not escaped and must hold no braces or backslashes.
QByteArray Report(const char* text)
{
    return QByteArray("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 ") + text + "\\par}";
}

// Lists plain files only, sorted by name. Subfolders and hidden files are left out, and a folder
// that does not exist gives an empty list.
QStringList FilesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files, QDir::Name);
}

} // namespace

class TestMainWindow : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TFormQVPrint> FWindow;
    std::unique_ptr<TScriptedUserInterface> FUi;

    QString Root() const { return FDir->path() + QLatin1Char('/'); }

    // An attachment as a sender makes it: reports zipped, then encrypted.
    void MakeAttachment(const QString& path, const QStringList& reports)
    {
        QTemporaryDir work;
        // The -j option stores the reports without their folders, so the archive holds r1.rtf and
        // not the path of the working folder. The -q option keeps zip quiet.
        QStringList arguments{
            QStringLiteral("-q"), QStringLiteral("-j"), work.filePath(QStringLiteral("a.zip"))};
        for (const QString& name : reports) {
            Write(work.filePath(name), Report(qPrintable(name)));
            arguments.append(work.filePath(name));
        }
        // Needs the zip program. QProcess::execute returns a negative number when it cannot be
        // started, so that fails here as well as an error of zip itself.
        QCOMPARE(QProcess::execute(QStringLiteral("zip"), arguments), 0);
        QDir().mkpath(QFileInfo(path).absolutePath());
        vmr::intake::EncryptFile(work.filePath(QStringLiteral("a.zip")), path);
    }

    // Replaces the selection with the given names; an empty list just clears it. The names must
    // already be shown, so tests refresh the list after writing files.
    void Select(TFolderList* list, const QStringList& names)
    {
        list->clearSelection();
        for (const QString& name : names) {
            QListWidgetItem* item = list->FindItem(name);
            QVERIFY2(item, qPrintable(name));
            item->setSelected(true);
        }
    }

    // These paths come from the window and end in a separator, so names are added directly. They
    // cannot be called while FWindow is null.
    QString Reports() const { return FWindow->ReportsPath(); }
    QString Backup() const { return FWindow->BackupPath(); }
    QString Inbox() const { return FWindow->InboxPath(); }

private slots:
    // Encrypting in MakeAttachment and decrypting in the window both depend on this one key.
    void initTestCase() { qputenv(vmr::intake::AttachmentKeyVariable, "00112233445566778899aabbccddeeff"); }

    void init()
    {
        FDir = std::make_unique<QTemporaryDir>();
        // Made before the window, so questions or messages that come up while the window is being
        // built are recorded too. It is not passed to the window, which reaches it by itself.
        FUi = std::make_unique<TScriptedUserInterface>();
        FWindow = std::make_unique<TFormQVPrint>(FDir->path());
        FWindow->show();
        QVERIFY(QTest::qWaitForWindowExposed(FWindow.get()));
    }

    void cleanup()
    {
        // The window goes first because its lists follow folders on the disk; the temporary folder
        // goes last, when nothing uses it.
        FWindow.reset();
        FUi.reset();
        FDir.reset();
    }

    // What killed runs left in the e-mail folders goes at start; what live ones write stays.
    void startRemovesLeftovers()
    {
        QProcess ended;
        ended.start(QStringLiteral("true"));
        QVERIFY(ended.waitForFinished());
        const QString host = QSysInfo::machineHostName();
        const QString dead = QStringLiteral(".vmr-%1-%2-ab.tmp").arg(host).arg(ended.processId());
        // This name carries the number of the test's own process, which is still running, so the
        // file has to be left alone.
        const QString live
            = QStringLiteral(".vmr-%1-%2-ab.tmp").arg(host).arg(QCoreApplication::applicationPid());
        const QString work = QStringLiteral("vmr-%1-%2-ab").arg(host).arg(ended.processId());
        // Collected before the window is destroyed, since the three helpers ask FWindow for the
        // paths.
        const QStringList folders{Inbox(), Reports(), Backup()};
        // The cleaning happens when a window is constructed. The old window is removed, the
        // leftovers are laid out, and a new one is then made to find them.
        FWindow.reset();
        for (const QString& folder : folders) {
            Write(folder + dead, "partial copy");
            Write(folder + live, "in use");
        }
        // The working folder has a subfolder, so removing it takes a recursive delete; removing an
        // empty folder would not do.
        QVERIFY(
            QDir().mkpath(FDir->filePath(QStringLiteral("email/temp/")) + work + QStringLiteral("/reports")));
        FWindow = std::make_unique<TFormQVPrint>(FDir->path());
        for (const QString& folder : folders) {
            QVERIFY2(!QFile::exists(folder + dead), qPrintable(folder));
            QVERIFY2(QFile::exists(folder + live), qPrintable(folder));
        }
        QVERIFY(!QFile::exists(FDir->filePath(QStringLiteral("email/temp/")) + work));
    }

    void windowAndFolders()
    {
        QCOMPARE(FWindow->windowTitle(), QStringLiteral("Velmora Zudar Ovora Vedezev"));
        QCOMPARE(FWindow->minimumSize(), QSize(700, 550));
        QCOMPARE(FWindow->width(), 948);
        // The window was given the root without a separator at the end and must add one.
        QCOMPARE(FWindow->RootPath(), Root());
        for (const char* folder : {"email/inbox", "email/temp", "email/reports", "email/backup"})
            QVERIFY(QFileInfo(Root() + QLatin1String(folder)).isDir());
        QCOMPARE(FWindow->cxShellEmail->Folder() + QLatin1Char('/'), Inbox());
        QCOMPARE(FWindow->cxShellReports->Folder() + QLatin1Char('/'), Reports());
        QCOMPARE(FWindow->dxShellBreadcrumbReports->Path() + QLatin1Char('/'), Reports());
        // Attachments are processed one at a time, while report commands take several files, hence
        // the two selection modes.
        QCOMPARE(FWindow->cxShellEmail->selectionMode(), QAbstractItemView::SingleSelection);
        QCOMPARE(FWindow->cxShellReports->selectionMode(), QAbstractItemView::ExtendedSelection);

        const QStringList captions{QStringLiteral("Pr&ocess"), QStringLiteral("&Delete"),
            QStringLiteral("&Refresh"), QStringLiteral("&Print"), QStringLiteral("&Edit"),
            QStringLiteral("Pre&view"), QStringLiteral("Re&fresh"), QStringLiteral("&Select All"),
            QStringLiteral("&Unselect All"), QStringLiteral("About"), QStringLiteral("Exit")};
        const QList<QPushButton*> buttons{FWindow->btnEmailProcess, FWindow->btnEmailDelete,
            FWindow->btnEmailRefresh, FWindow->btnReportPrint, FWindow->btnReportEdit,
            FWindow->btnReportPreview, FWindow->btnReportRefresh, FWindow->btnReportSelectAll,
            FWindow->btnReportUnselectAll, FWindow->btnAbout, FWindow->btnClose};
        // Pairs buttons and captions by position, so both lists must be changed together and in
        // the same order. The ampersand marks the access key.
        for (int i = 0; i < buttons.size(); ++i)
            QCOMPARE(buttons[i]->text(), captions[i]);
        QStringList items;
        for (const QAction* action : FWindow->popReports->actions())
            if (!action->isSeparator())
                items.append(action->text());
        QCOMPARE(items,
            (QStringList{QStringLiteral("Print Reports"), QStringLiteral("Edit Report"),
                QStringLiteral("Preview Report"), QStringLiteral("Select All Reports"),
                QStringLiteral("Unselect All Reports"), QStringLiteral("Delete Reports"),
                QStringLiteral("Move Reports to Backup Folder")}));
        // Separators count here, unlike in the list of report commands above, where they are
        // skipped.
        QCOMPARE(FWindow->popEmail->actions().size(), 2);
    }

    void rootFromParameters_data()
    {
        QTest::addColumn<QStringList>("parameters");
        QTest::addColumn<QString>("root");
        // Without a parameter a saved root would be used, as the Settings tests show, so this row
        // and the next need settings in which no root is saved.
        QTest::newRow("none") << QStringList() << TFormQVPrint::DefaultRootPath();
        QTest::newRow("empty") << QStringList{QStringLiteral("/Path=")} << TFormQVPrint::DefaultRootPath();
        // The missing separator is added. The row after it shows that the switch is found in any
        // case and after other parameters.
        QTest::newRow("no separator")
            << QStringList{QStringLiteral("/Path=/srv/data")} << QStringLiteral("/srv/data/");
        QTest::newRow("any case") << QStringList{QStringLiteral("-x"), QStringLiteral("/path=/srv/d/")}
                                  << QStringLiteral("/srv/d/");
    }

    void rootFromParameters()
    {
        QFETCH(QStringList, parameters);
        QFETCH(QString, root);
        QCOMPARE(TFormQVPrint::RootFromParameters(parameters), root);
        QCOMPARE(TFormQVPrint::DefaultRootPath(), QDir::homePath() + QStringLiteral("/velmora/"));
    }

    void programImagesAreCopiedOnce()
    {
        // Pictures beside the program are copied into the reports folder when a window is made.
        // FWindow exists already, so a second window is needed to see the copying.
        const QString programFolder = QCoreApplication::applicationDirPath() + QLatin1Char('/');
        const QStringList names{QStringLiteral("vmrtest-logo.jpg"), QStringLiteral("vmrtest-sign.bmp")};
        for (const QString& name : names)
            Write(programFolder + name, "picture");
        Write(Reports() + names[0], "kept");
        // The first picture has a file of the same name in the reports folder, which must keep its
        // content; the second has none and is copied.
        TFormQVPrint second(FDir->path());
        for (const QString& name : names)
            QFile::remove(programFolder + name);
        // The pictures beside the program are removed before this check, because a failed
        // comparison leaves the test at once and they would stay there.
        QCOMPARE(Read(Reports() + names[0]), QByteArray("kept"));
        QCOMPARE(Read(Reports() + names[1]), QByteArray("picture"));
    }

    void listsShowSortedFilesOfTheirMask()
    {
        // The list must show A.RTF and b.rtf in an order that ignores case, after the folder zsub.
        // The text file does not match the mask and the hidden file is left out although it does.
        Write(Reports() + QStringLiteral("b.rtf"), Report("b"));
        Write(Reports() + QStringLiteral("A.RTF"), Report("A"));
        Write(Reports() + QStringLiteral("c.txt"), "x");
        Write(Reports() + QStringLiteral(".hidden.rtf"), "x");
        QDir().mkpath(Reports() + QStringLiteral("zsub"));
        FWindow->btnReportRefresh->click();
        QCOMPARE(FWindow->cxShellReports->Names(),
            (QStringList{QStringLiteral("zsub"), QStringLiteral("A.RTF"), QStringLiteral("b.rtf")}));
        QCOMPARE(FWindow->cxShellReports->editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(!FWindow->cxShellReports->dragEnabled());

        // Following the disk without Refresh; a file does not open on double-click.
        Write(Inbox() + QStringLiteral("new.bfe"), "x");
        // The change on disk reaches the list through the event loop, so the check is repeated
        // until it holds or its time is up.
        QTRY_COMPARE(FWindow->cxShellEmail->Names(), QStringList{QStringLiteral("new.bfe")});
        QListWidgetItem* item = FWindow->cxShellEmail->FindItem(QStringLiteral("new.bfe"));
        // Activating a folder enters it. For a file nothing may happen, so the list must still
        // show the inbox.
        emit FWindow->cxShellEmail->itemActivated(item);
        QCOMPARE(FWindow->cxShellEmail->Folder() + QLatin1Char('/'), Inbox());
    }

    void processGoodAttachment()
    {
        MakeAttachment(
            Inbox() + QStringLiteral("job.bfe"), {QStringLiteral("r1.rtf"), QStringLiteral("r2.rtf")});
        // Not a real attachment, so processing it would bring an error message. It shows that only
        // the selected file is taken.
        Write(Inbox() + QStringLiteral("other.bfe"), "stays");
        FWindow->cxShellEmail->Refresh();
        Select(FWindow->cxShellEmail, {QStringLiteral("job.bfe")});
        QTest::mouseClick(FWindow->btnEmailProcess, Qt::LeftButton);
        QVERIFY(FUi->Messages.isEmpty());
        QCOMPARE(FWindow->StatusBarText(), QStringLiteral("2 reports unpacked"));
        QCOMPARE(FilesIn(Reports()), (QStringList{QStringLiteral("r1.rtf"), QStringLiteral("r2.rtf")}));
        QCOMPARE(Read(Reports() + QStringLiteral("r2.rtf")), Report("r2.rtf"));
        QCOMPARE(FilesIn(Inbox()), QStringList{QStringLiteral("other.bfe")});
        // The inbox list must be right as soon as the click returns. The reports list may catch up
        // later, so it is waited for at the end of the test.
        QCOMPARE(FWindow->cxShellEmail->Names(), QStringList{QStringLiteral("other.bfe")});
        // No decrypted data stays behind.
        QCOMPARE(QDir(FWindow->TempPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList());
        QTRY_COMPARE(FWindow->cxShellReports->count(), 2);
    }

    void watchSwitchProcessesArrivalsAndIsRemembered()
    {
        QTest::mouseClick(FWindow->chkWatchInbox, Qt::LeftButton);
        QVERIFY(FWindow->chkWatchInbox->isChecked());
        MakeAttachment(Inbox() + QStringLiteral("w.bfe"), {QStringLiteral("w1.rtf")});
        // Nobody clicks Process here; the watch has to notice the file by itself. It gets 15
        // seconds, longer than the usual limit of such a check.
        QTRY_COMPARE_WITH_TIMEOUT(FilesIn(Reports()), QStringList{QStringLiteral("w1.rtf")}, 15000);
        QCOMPARE(
            FWindow->StatusBarText(), QStringLiteral("Attachment w.bfe processed: 1 report(s) unpacked."));
        QVERIFY(FilesIn(Inbox()).isEmpty());
        {
            // Remembered: another window starts watching, but the inbox has its watch already.
            TFormQVPrint second(FDir->path());
            // The first window still holds the watch on this inbox, so the second has to give up,
            // uncheck its box and say which process holds it. Both windows are in this process,
            // hence its own number in the message.
            QVERIFY(!second.chkWatchInbox->isChecked());
            QCOMPARE(FUi->Messages.size(), 1);
            QVERIFY2(
                FUi->Messages.first().second.contains(QStringLiteral("is already watched by process %1 on ")
                                                          .arg(QCoreApplication::applicationPid())),
                qPrintable(FUi->Messages.first().second));
        }
        QTest::mouseClick(FWindow->chkWatchInbox, Qt::LeftButton);
        QVERIFY(!FWindow->chkWatchInbox->isChecked());
        // Switching the watch off is remembered too, so this window starts without one and without
        // a message.
        TFormQVPrint third(FDir->path());
        QVERIFY(!third.chkWatchInbox->isChecked());
        // The lock went with the first window's watch.
        QTest::mouseClick(third.chkWatchInbox, Qt::LeftButton);
        QVERIFY(third.chkWatchInbox->isChecked());
        // Still the one message from the second window: the third took over the watch without
        // complaint.
        QCOMPARE(FUi->Messages.size(), 1);
        // Switched off again, so that no remembered watch starts in a window made later.
        QTest::mouseClick(third.chkWatchInbox, Qt::LeftButton);
    }

    void processStatusCountsTheReportsThenTheNotes()
    {
        // The archive has two entries, but the one beginning with a dot and an underscore does not
        // count as a report. The status says 1 report and names the other entry in the note after
        // it.
        MakeAttachment(
            Inbox() + QStringLiteral("mac.bfe"), {QStringLiteral("r1.rtf"), QStringLiteral("._r1.rtf")});
        FWindow->cxShellEmail->Refresh();
        Select(FWindow->cxShellEmail, {QStringLiteral("mac.bfe")});
        QTest::mouseClick(FWindow->btnEmailProcess, Qt::LeftButton);
        QCOMPARE(FilesIn(Reports()), QStringList{QStringLiteral("r1.rtf")});
        QVERIFY2(FWindow->StatusBarText().startsWith(QStringLiteral("1 report unpacked; ")),
            qPrintable(FWindow->StatusBarText()));
        QVERIFY(FWindow->StatusBarText().contains(QStringLiteral("._r1.rtf")));
    }

    void processTruncatedAttachment()
    {
        // Five bytes cannot be a whole encrypted file, so processing stops at decryption. One
        // error is shown, the attachment stays in the inbox, and nothing remains in the temporary
        // or the reports folder.
        Write(Inbox() + QStringLiteral("short.bfe"), "12345");
        FWindow->cxShellEmail->Refresh();
        Select(FWindow->cxShellEmail, {QStringLiteral("short.bfe")});
        // Through the application object, as a click in the running program.
        QTest::mouseClick(FWindow->btnEmailProcess, Qt::LeftButton);
        QCOMPARE(FUi->Messages.size(), 1);
        QCOMPARE(FUi->Messages[0].first, TMessageType::Error);
        QCOMPARE(FUi->Messages[0].second,
            QStringLiteral(
                "Decryption error- Invalid file format. The attachment short.bfe is damaged or was "
                "made with another key: check the attachment key of this installation, or ask the "
                "sender to send it again."));
        QCOMPARE(FilesIn(Inbox()), QStringList{QStringLiteral("short.bfe")});
        QCOMPARE(QDir(FWindow->TempPath()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList());
        QVERIFY(FilesIn(Reports()).isEmpty());
        QVERIFY(FWindow->isVisible());
    }

    void processWrongKindOfFile()
    {
        // Decrypts, but what comes out is no archive: the attachment stays.
        QTemporaryDir work;
        // Encrypted with the right key, so decryption succeeds and the failure comes only when the
        // result is opened as an archive. The attachment must survive that later failure as well.
        Write(work.filePath(QStringLiteral("plain.txt")), QByteArray(100, 'x'));
        vmr::intake::EncryptFile(
            work.filePath(QStringLiteral("plain.txt")), Inbox() + QStringLiteral("bad.bfe"));
        FWindow->cxShellEmail->Refresh();
        Select(FWindow->cxShellEmail, {QStringLiteral("bad.bfe")});
        QTest::mouseClick(FWindow->btnEmailProcess, Qt::LeftButton);
        QCOMPARE(FUi->Messages.size(), 1);
        QCOMPARE(FilesIn(Inbox()), QStringList{QStringLiteral("bad.bfe")});
    }

    void processWithoutAttachmentOrSelection()
    {
        // With an empty inbox the status says that there are no attachments. Once files are there
        // but none is chosen, the text is a different one, tested below.
        FWindow->ProcessEmail();
        QCOMPARE(FWindow->StatusBarText(), QStringLiteral("No email attachments found to process"));

        FWindow->ShowStatusBar(QString());
        Write(Inbox() + QStringLiteral("a.bfe"), "12345");
        // The name of this folder ends like an attachment, yet selecting it must count as
        // selecting nothing.
        QDir().mkpath(Inbox() + QStringLiteral("folder.bfe"));
        FWindow->cxShellEmail->Refresh();
        for (const QStringList& selected : {QStringList(), QStringList{QStringLiteral("folder.bfe")}}) {
            // Cleared in each round, or the text left by the round before would satisfy the
            // comparison.
            FWindow->ShowStatusBar(QString());
            Select(FWindow->cxShellEmail, selected);
            QTest::mouseClick(FWindow->btnEmailProcess, Qt::LeftButton);
            QCOMPARE(FWindow->StatusBarText(), QStringLiteral("No attachment selected for processing"));
        }
        QVERIFY(FUi->Messages.isEmpty());
        QCOMPARE(FilesIn(Inbox()), QStringList{QStringLiteral("a.bfe")});
    }

    void processInTheFolderTheListShows()
    {
        MakeAttachment(Inbox() + QStringLiteral("later/job.bfe"), {QStringLiteral("r.rtf")});
        FWindow->cxShellEmail->Refresh();
        // Activating the folder moves the list and the breadcrumb into it. ProcessEmail must then
        // take the file from the folder shown, while the report still goes to the reports folder.
        emit FWindow->cxShellEmail->itemActivated(FWindow->cxShellEmail->FindItem(QStringLiteral("later")));
        QCOMPARE(FWindow->dxShellBreadcrumbEmail->Path(), Inbox() + QStringLiteral("later"));
        Select(FWindow->cxShellEmail, {QStringLiteral("job.bfe")});
        FWindow->ProcessEmail();
        QVERIFY(!QFile::exists(Inbox() + QStringLiteral("later/job.bfe")));
        QCOMPARE(FilesIn(Reports()), QStringList{QStringLiteral("r.rtf")});
    }

    void deleteEmail()
    {
        Write(Inbox() + QStringLiteral("a.bfe"), "a");
        FWindow->cxShellEmail->Refresh();
        Select(FWindow->cxShellEmail, {QStringLiteral("a.bfe")});
        // The answers are used in order, one for each question: the first call is refused and
        // keeps the file, the second deletes it.
        FUi->Answers = {TYesNoCancel::No, TYesNoCancel::Yes};
        FWindow->DeleteEmail();
        QCOMPARE(FUi->Questions,
            QStringList{QStringLiteral("Are you sure you want to delete the selected attachment file?")});
        QVERIFY(QFile::exists(Inbox() + QStringLiteral("a.bfe")));
        FWindow->DeleteEmail();
        QVERIFY(!QFile::exists(Inbox() + QStringLiteral("a.bfe")));
        QCOMPARE(FWindow->cxShellEmail->count(), 0);
    }

    void deleteReports()
    {
        for (const char* name : {"a.rtf", "b.rtf", "c.rtf"})
            Write(Reports() + QLatin1String(name), Report(name));
        QDir().mkpath(Reports() + QStringLiteral("sub"));
        FWindow->cxShellReports->Refresh();

        // A selected folder is no report, so the command stops with a status text before it asks
        // anything.
        Select(FWindow->cxShellReports, {QStringLiteral("sub")});
        FWindow->DeleteReports();
        QCOMPARE(FWindow->StatusBarText(), QStringLiteral("No reports selected for deletion"));
        QVERIFY(FUi->Questions.isEmpty());

        // The folder is selected along with two reports. It must be missing from the question and
        // still exist after the deletion.
        Select(FWindow->cxShellReports,
            {QStringLiteral("a.rtf"), QStringLiteral("c.rtf"), QStringLiteral("sub")});
        FUi->Answers = {TYesNoCancel::No};
        FWindow->DeleteReports();
        QCOMPARE(FilesIn(Reports()).size(), 3);
        FUi->Answers = {TYesNoCancel::Yes};
        FWindow->DeleteReports();
        const QString named = kDeleteReports + QStringLiteral("\na.rtf\nc.rtf");
        QCOMPARE(FUi->Questions, (QStringList{named, named}));
        // Each of the two questions must have been asked with No as its default, since the
        // deletion cannot be undone from here.
        QCOMPARE(FUi->DefaultNoQuestions, FUi->Questions);
        QCOMPARE(FilesIn(Reports()), QStringList{QStringLiteral("b.rtf")});
        QVERIFY(QFileInfo(Reports() + QStringLiteral("sub")).isDir());
        QCOMPARE(
            FWindow->cxShellReports->Names(), (QStringList{QStringLiteral("sub"), QStringLiteral("b.rtf")}));
    }

    void deleteQuestionNamesTheReports_data()
    {
        QTest::addColumn<int>("selected");
        QTest::addColumn<QString>("names");
        QTest::newRow("one") << 1 << "r1.rtf";
        QTest::newRow("five") << 5 << "r1.rtf\nr2.rtf\nr3.rtf\nr4.rtf\nr5.rtf";
        // Up to five names are listed in full. With seven chosen, five are named and 7 - 5 = 2 are
        // given as the remainder, followed by the total.
        QTest::newRow("seven: the first five and the count")
            << 7 << "r1.rtf\nr2.rtf\nr3.rtf\nr4.rtf\nr5.rtf\nand 2 more (7 files)";
    }

    void deleteQuestionNamesTheReports()
    {
        QFETCH(int, selected);
        QFETCH(QString, names);
        QStringList chosen;
        // Eight reports exist and only the first ones are chosen, so a question that counted every
        // listed file would be found out.
        for (int i = 1; i <= 8; ++i) {
            const QString name = QStringLiteral("r%1.rtf").arg(i);
            Write(Reports() + name, Report("r"));
            if (i <= selected)
                chosen.append(name);
        }
        FWindow->cxShellReports->Refresh();
        Select(FWindow->cxShellReports, chosen);
        // No answer has been queued, and a question without an answer must not delete: all eight
        // files are still there at the end.
        FWindow->DeleteReports();
        QCOMPARE(FUi->Questions, QStringList{kDeleteReports + QLatin1Char('\n') + names});
        QCOMPARE(FilesIn(Reports()).size(), 8);
    }

    void deleteQuestionHasNoAsDefault()
    {
        Write(Reports() + QStringLiteral("a.rtf"), Report("a"));
        FWindow->cxShellReports->Refresh();
        Select(FWindow->cxShellReports, {QStringLiteral("a.rtf")});
        // While it exists, this one is asked instead of FUi, so a real message box appears. It has
        // to live until DeleteReports returns.
        vmr::ui::TWidgetUserInterface widgets;
        QString text;
        QString defaultButton;
        // The message box blocks DeleteReports, so the timer is set first and fires inside the
        // event loop of the box. The texts are copied out because the box is closed before they
        // are compared.
        QTimer::singleShot(0, this, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            text = box->text();
            defaultButton = box->defaultButton()->text();
            // Enter answers with the default button.
            QTest::keyClick(box, Qt::Key_Return);
        });
        FWindow->DeleteReports();
        QCOMPARE(text, kDeleteReports + QStringLiteral("\na.rtf"));
        QCOMPARE(defaultButton, QStringLiteral("&No"));
        // Enter chose No, so the report is still there.
        QVERIFY(QFile::exists(Reports() + QStringLiteral("a.rtf")));
    }

    void deleteKeyAndButtonsBesideTheReports()
    {
        Write(Reports() + QStringLiteral("a.rtf"), Report("a"));
        Write(Reports() + QStringLiteral("b.rtf"), Report("b"));
        Write(Inbox() + QStringLiteral("m.bfe"), "m");
        FWindow->cxShellReports->Refresh();
        FWindow->cxShellEmail->Refresh();

        Select(FWindow->cxShellEmail, {QStringLiteral("m.bfe")});
        FWindow->cxShellEmail->setFocus();
        // The same key deletes in both lists, and the one with the focus decides what is asked
        // about. No answer is queued here, so the attachment stays, as the check of the inbox
        // further down confirms.
        QTest::keyClick(FWindow->cxShellEmail, Qt::Key_Delete);
        QCOMPARE(FUi->Questions,
            QStringList{QStringLiteral("Are you sure you want to delete the selected attachment file?")});

        // Recorded questions add up within a test, so they are cleared to compare the next one
        // alone.
        FUi->Questions.clear();
        Select(FWindow->cxShellReports, {QStringLiteral("a.rtf")});
        FWindow->cxShellReports->setFocus();
        FUi->Answers = {TYesNoCancel::Yes};
        QTest::keyClick(FWindow->cxShellReports, Qt::Key_Delete);
        QCOMPARE(FUi->Questions, QStringList{kDeleteReports + QStringLiteral("\na.rtf")});
        QCOMPARE(FilesIn(Reports()), QStringList{QStringLiteral("b.rtf")});
        QCOMPARE(FilesIn(Inbox()), QStringList{QStringLiteral("m.bfe")});

        FUi->Questions.clear();
        // The list may be reloaded after the deletion. Waiting until b.rtf can be found keeps the
        // selection further down from failing.
        QTRY_VERIFY(FWindow->cxShellReports->FindItem(QStringLiteral("b.rtf")));
        FWindow->cxShellReports->clearSelection();
        QTest::mouseClick(FWindow->btnReportBackup, Qt::LeftButton);
        QCOMPARE(FWindow->StatusBarText(), QStringLiteral("No reports selected for the backup folder"));
        Select(FWindow->cxShellReports, {QStringLiteral("b.rtf")});
        FUi->Answers = {TYesNoCancel::Yes};
        QTest::mouseClick(FWindow->btnReportBackup, Qt::LeftButton);
        QCOMPARE(FUi->Questions, QStringList{kMoveReports});
        QCOMPARE(FilesIn(Backup()), QStringList{QStringLiteral("b.rtf")});

        // The moved report was the only one selected, so after the move nothing may be left for
        // Delete to act on.
        QTest::mouseClick(FWindow->btnReportDelete, Qt::LeftButton);
        QCOMPARE(FWindow->StatusBarText(), QStringLiteral("No reports selected for deletion"));
    }

    void reportsCanBeListedWithDateAndSize()
    {
        const QDateTime now = QDateTime::currentDateTime();
        // Sizes and ages are chosen so that sorting by name, by size and by date can be told apart
        // from the plain order. By name it is a, b, c; by size from the largest c, a, b with 2000,
        // 300 and 10 bytes; by date from the newest also c, a, b.
        const QList<std::tuple<QString, int, int>> reports{{QStringLiteral("a.rtf"), 300, 2},
            {QStringLiteral("b.rtf"), 10, 3}, {QStringLiteral("c.rtf"), 2000, 1}};
        for (const auto& [name, size, daysOld] : reports) {
            Write(Reports() + name, QByteArray(size, 'x'));
            QFile file(Reports() + name);
            // Opened for writing because the file time is set through the open file. It is set
            // after the content, as writing would change it again.
            QVERIFY(file.open(QIODevice::ReadWrite));
            QVERIFY(file.setFileTime(now.addDays(-daysOld), QFileDevice::FileModificationTime));
        }
        QDir().mkpath(Reports() + QStringLiteral("sub"));
        TFolderList* list = FWindow->cxShellReports;
        list->Refresh();
        QVERIFY(!list->DetailsView());
        QVERIFY(!list->Header()->isVisible());

        FWindow->btnReportsDetails->click();
        QVERIFY(list->DetailsView());
        QVERIFY(list->Header()->isVisible());
        QCOMPARE(list->SizeText(list->FindItem(QStringLiteral("c.rtf"))), QStringLiteral("2.0 kB"));
        QVERIFY(!list->ModifiedText(list->FindItem(QStringLiteral("c.rtf"))).isEmpty());
        // A folder has a row but no date shown, so its text must be empty.
        QVERIFY(list->ModifiedText(list->FindItem(QStringLiteral("sub"))).isEmpty());

        // Sends a real click to the viewport of the header, five pixels inside the column.
        // sectionViewportPosition already takes horizontal scrolling into account.
        const auto clickColumn = [list](int section) {
            QHeaderView* header = list->Header();
            QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                QPoint(header->sectionViewportPosition(section) + 5, header->height() / 2));
        };
        // The first click on the size column puts the largest file first and the second turns the
        // order round. The folder sub stays on top both times.
        clickColumn(1);
        QCOMPARE(list->Names(),
            (QStringList{QStringLiteral("sub"), QStringLiteral("c.rtf"), QStringLiteral("a.rtf"),
                QStringLiteral("b.rtf")}));
        clickColumn(1);
        QCOMPARE(list->Names(),
            (QStringList{QStringLiteral("sub"), QStringLiteral("b.rtf"), QStringLiteral("a.rtf"),
                QStringLiteral("c.rtf")}));
        // Another column starts with its own first order, here the newest file, although the size
        // column was last sorted from the smallest.
        clickColumn(2);
        QCOMPARE(list->Names(),
            (QStringList{QStringLiteral("sub"), QStringLiteral("c.rtf"), QStringLiteral("a.rtf"),
                QStringLiteral("b.rtf")}));
        // The commands follow the order shown.
        Select(list, {QStringLiteral("a.rtf"), QStringLiteral("c.rtf")});
        // The files were selected as a, c but are shown as c, a, and the question must name them
        // as shown. With no answer queued nothing is deleted.
        FWindow->DeleteReports();
        QCOMPARE(FUi->Questions, QStringList{kDeleteReports + QStringLiteral("\nc.rtf\na.rtf")});

        FWindow->btnReportsDetails->click();
        QVERIFY(!list->Header()->isVisible());
    }

    void selectAllAndNone()
    {
        Write(Reports() + QStringLiteral("a.rtf"), Report("a"));
        Write(Reports() + QStringLiteral("b.rtf"), Report("b"));
        QDir().mkpath(Reports() + QStringLiteral("sub"));
        FWindow->cxShellReports->Refresh();
        QVERIFY(!FWindow->IsReportSelected());
        FWindow->btnReportSelectAll->click();
        // Select All takes the two reports and leaves out the folder.
        QCOMPARE(FWindow->cxShellReports->selectedItems().size(), 2);
        QVERIFY(FWindow->IsReportSelected());
        // A folder selected by hand is not touched by Unselect All: of three selected rows one
        // remains, and it does not count as a selected report.
        FWindow->cxShellReports->FindItem(QStringLiteral("sub"))->setSelected(true);
        FWindow->btnReportUnselectAll->click();
        QCOMPARE(FWindow->cxShellReports->selectedItems().size(), 1);
        QVERIFY(!FWindow->IsReportSelected());
    }

    void backupMovesFromLastToFirst()
    {
        for (const char* name : {"a.rtf", "b.rtf", "c.rtf", "d.rtf"})
            Write(Reports() + QLatin1String(name), Report(name));
        // A file of this name is already in the backup folder. It is replaced without a question
        // of its own, as the two questions recorded below are one for each call.
        Write(Backup() + QStringLiteral("a.rtf"), "older copy");
        FWindow->cxShellReports->Refresh();
        Select(FWindow->cxShellReports,
            {QStringLiteral("a.rtf"), QStringLiteral("b.rtf"), QStringLiteral("d.rtf")});

        // Refused, so all four reports must stay where they are.
        FUi->Answers = {TYesNoCancel::No};
        FWindow->BackupReports();
        QCOMPARE(FilesIn(Reports()).size(), 4);

        FUi->Answers = {TYesNoCancel::Yes};
        FWindow->BackupReports();
        QCOMPARE(FUi->Questions, (QStringList{kMoveReports, kMoveReports}));
        QCOMPARE(FilesIn(Reports()), QStringList{QStringLiteral("c.rtf")});
        QCOMPARE(FilesIn(Backup()),
            (QStringList{QStringLiteral("a.rtf"), QStringLiteral("b.rtf"), QStringLiteral("d.rtf")}));
        QCOMPARE(Read(Backup() + QStringLiteral("a.rtf")), Report("a.rtf"));
        // The last status names the first report: the walk went from the last to the first.
        QCOMPARE(
            FWindow->StatusBarText(), QStringLiteral("Backing up ") + Reports() + QStringLiteral("a.rtf"));
        QCOMPARE(FWindow->cxShellReports->Names(), QStringList{QStringLiteral("c.rtf")});
    }

    // The copy and the backup folder reach the disk before a report is erased: the test
    // above, run again under strace, shows the order of the calls.
    void backupSyncsBeforeErasing()
    {
        // Skipped, not failed, on a machine without strace.
        if (!vmr::testing::TTracedRun::Available())
            QSKIP("strace is not installed (scripts/setup.sh installs it)");
        // Starts this same test program under strace with the name of a single test, which main
        // passes on to Qt Test.
        const vmr::testing::TTracedRun run(
            QCoreApplication::applicationFilePath(), {QStringLiteral("backupMovesFromLastToFirst")});
        QCOMPARE(run.ExitCode(), 0);
        // The walk goes from the last report to the first, so d.rtf is erased before the others.
        // If the order is right for it, both syncs come before any erasing.
        const qsizetype erased = run.First(
            QStringLiteral("unlink"), QRegularExpression(QStringLiteral("/email/reports/d\\.rtf\"")));
        // The copy is synced under its temporary name, before it takes the report's name.
        const qsizetype copy = run.First(QStringLiteral("fsync("),
            QRegularExpression(QStringLiteral("/email/backup/(d\\.rtf|\\.vmr-[^/>]*\\.tmp)>")));
        // The pattern ends right after the folder name, so it matches a sync of the folder itself
        // and not of a file in it.
        const qsizetype folder
            = run.First(QStringLiteral("fsync("), QRegularExpression(QStringLiteral("/email/backup/?>")));
        const QString shown = run.Shown(QStringLiteral("email"));
        QVERIFY2(erased > 0, qPrintable(shown));
        // First gives a position in the trace, and a negative number stands for no match. Without
        // the lower bound a sync that never took place would pass as an early one.
        QVERIFY2(copy >= 0 && copy < erased, qPrintable(shown));
        QVERIFY2(folder >= 0 && folder < erased, qPrintable(shown));
    }

    void backupStopsAtAFailedCopy()
    {
        for (const char* name : {"a.rtf", "b.rtf", "c.rtf"})
            Write(Reports() + QLatin1String(name), Report(name));
        // A folder where the copy of b.rtf should go makes that copy fail.
        QDir().mkpath(Backup() + QStringLiteral("b.rtf"));
        FWindow->cxShellReports->Refresh();
        FWindow->SelectAllReports();
        FUi->Answers = {TYesNoCancel::Yes};
        // Queued, so the command runs from the event loop while the next check waits for its
        // message.
        QMetaObject::invokeMethod(FWindow.get(), "BackupReports", Qt::QueuedConnection);
        QTRY_COMPARE(FUi->Messages.size(), 1);
        QCOMPARE(FUi->Messages[0].second,
            QStringLiteral("Error copying ") + Reports() + QStringLiteral("b.rtf to Backup folder"));
        // From last to first, c.rtf is moved, b.rtf fails and a.rtf is never tried. So a and b are
        // still reports and only c is in the backup folder.
        QCOMPARE(FilesIn(Reports()), (QStringList{QStringLiteral("a.rtf"), QStringLiteral("b.rtf")}));
        QCOMPARE(FilesIn(Backup()), QStringList{QStringLiteral("c.rtf")});
        QCOMPARE(Read(Reports() + QStringLiteral("b.rtf")), Report("b.rtf"));
    }

    void backupOnlyFromTheReportsFolder()
    {
        Write(Reports() + QStringLiteral("sub/a.rtf"), Report("a"));
        FWindow->cxShellReports->Refresh();
        emit FWindow->cxShellReports->itemActivated(FWindow->cxShellReports->FindItem(QStringLiteral("sub")));
        FWindow->SelectAllReports();
        QVERIFY(FWindow->IsReportSelected());
        // The backup must not ask anything here, so this answer stays unused and is taken later by
        // the question of DeleteReports.
        FUi->Answers = {TYesNoCancel::Yes};
        FWindow->BackupReports();
        // Although a report is selected, the list shows a subfolder, so BackupReports ends without
        // a question and leaves the file alone.
        QVERIFY(FUi->Questions.isEmpty());
        QVERIFY(QFile::exists(Reports() + QStringLiteral("sub/a.rtf")));

        // Delete works on the folder shown.
        FWindow->DeleteReports();
        QVERIFY(!QFile::exists(Reports() + QStringLiteral("sub/a.rtf")));

        // Up one level and the breadcrumb bring the list back.
        QTest::mouseClick(FWindow->btnReportsNavUp, Qt::LeftButton);
        QCOMPARE(FWindow->cxShellReports->Folder() + QLatin1Char('/'), Reports());
        QVERIFY(FWindow->cxShellReports->hasFocus());
        // Going up is not limited to the reports folder: from there it leads to the email folder
        // above it.
        FWindow->btnReportsNavUp->click();
        QCOMPARE(FWindow->cxShellReports->Folder(), Root() + QStringLiteral("email"));
        const QStringList parts = FWindow->dxShellBreadcrumbReports->PartPaths();
        QCOMPARE(parts.last(), Root() + QStringLiteral("email"));
        QCOMPARE(parts.first(), QDir::rootPath());
        // The parts run from the root of the file system down to the folder shown, and a part has
        // the same number as its button. The index must be above 0, because part 0 is that root.
        const int root = parts.indexOf(FDir->path());
        QVERIFY(root > 0);
        FWindow->dxShellBreadcrumbReports->PartButton(root)->click();
        QCOMPARE(FWindow->cxShellReports->Folder(), FDir->path());
    }

    void reportCommandsWithoutSelection_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("status");
        QTest::newRow("print") << QStringLiteral("PrintReports")
                               << QStringLiteral("No reports selected for printing");
        QTest::newRow("preview") << QStringLiteral("PreviewReport")
                                 << QStringLiteral("No reports selected for preview");
        QTest::newRow("edit") << QStringLiteral("EditReport")
                              << QStringLiteral("No reports selected for editing");
    }

    void reportCommandsWithoutSelection()
    {
        QFETCH(QString, command);
        QFETCH(QString, status);
        // A folder whose name looks like a report. It is selected, yet each command must answer as
        // if nothing were.
        QDir().mkpath(Reports() + QStringLiteral("sub.rtf"));
        FWindow->cxShellReports->Refresh();
        Select(FWindow->cxShellReports, {QStringLiteral("sub.rtf")});
        // Called by name, so the three commands must stay known to Qt's meta-object system. With
        // an unknown name nothing runs and the status check fails.
        QMetaObject::invokeMethod(FWindow.get(), qPrintable(command));
        QCOMPARE(FWindow->StatusBarText(), status);
    }

    void droppedAttachmentsAreCopiedIntoTheInbox()
    {
        QTemporaryDir outside;
        // The extension in capitals is accepted. The text file dropped with it is left out without
        // making the window refuse the whole drop.
        Write(outside.filePath(QStringLiteral("mail.BFE")), "attachment");
        Write(outside.filePath(QStringLiteral("note.txt")), "no");
        QMimeData data;
        data.setUrls({QUrl::fromLocalFile(outside.filePath(QStringLiteral("mail.BFE"))),
            QUrl::fromLocalFile(outside.filePath(QStringLiteral("note.txt")))});
        // Item views receive drag and drop events on their viewport, so they are sent there and
        // not to the list itself.
        QWidget* viewport = FWindow->cxShellEmail->viewport();
        QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        QVERIFY(enter.isAccepted());
        QDropEvent drop(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
        QCOMPARE(FilesIn(Inbox()), QStringList{QStringLiteral("mail.BFE")});
        QCOMPARE(Read(Inbox() + QStringLiteral("mail.BFE")), QByteArray("attachment"));
        // The drop copies, so the original must still be in its own folder.
        QVERIFY(QFile::exists(outside.filePath(QStringLiteral("mail.BFE"))));
        QCOMPARE(FWindow->cxShellEmail->Names(), QStringList{QStringLiteral("mail.BFE")});

        // A name already in the inbox is replaced only when the user says so.
        Write(outside.filePath(QStringLiteral("mail.BFE")), "newer");
        FUi->Answers = {TYesNoCancel::No};
        // Called directly, since the question about an existing name belongs to the copying and
        // not to the drop. No keeps the old content, and Yes below replaces it.
        FWindow->CopyIntoInbox({outside.filePath(QStringLiteral("mail.BFE"))});
        QCOMPARE(Read(Inbox() + QStringLiteral("mail.BFE")), QByteArray("attachment"));
        FUi->Answers = {TYesNoCancel::Yes};
        FWindow->CopyIntoInbox({outside.filePath(QStringLiteral("mail.BFE"))});
        QCOMPARE(Read(Inbox() + QStringLiteral("mail.BFE")), QByteArray("newer"));
    }

    void aboutIsOneReusedWindow()
    {
        QList<QDialog*> shown;
        for (int i = 0; i < 2; ++i) {
            // The click on About returns only when the window is closed, so the timer set before
            // it does the checks from inside. Escape then closes the window and lets the loop go
            // on.
            QTimer::singleShot(0, this, [&shown] {
                auto* about = qobject_cast<vmr::ui::TfrmAbout*>(QApplication::activeModalWidget());
                QVERIFY(about);
                shown.append(about);
                QCOMPARE(about->windowTitle(), QStringLiteral("About"));
                QCOMPARE(about->lblVersion->text(), QStringLiteral("Version: 6.00"));
                QVERIFY(about->btnOK->isDefault());
                QTest::keyClick(about, Qt::Key_Escape);
            });
            QTest::mouseClick(FWindow->btnAbout, Qt::LeftButton);
        }
        // Two entries show that both timers found the window. The equal pointers below show that
        // the second click opened the same object again.
        QCOMPARE(shown.size(), 2);
        QCOMPARE(shown[0], shown[1]);
    }
};

int main(int argc, char* argv[])
{
    // Created before the test object and destroyed after it, so no window outlives the
    // application.
    vmr::ui::TVmrApplication app(argc, argv);
    TestMainWindow test;
    // QTEST_MAIN would do this too: it tells Qt Test where the sources are, for finding test data.
    // The arguments must be passed on below, because the strace test starts this program with the
    // name of one test.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "testmainwindow.moc"
