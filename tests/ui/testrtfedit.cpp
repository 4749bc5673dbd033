/*
 * Drives the report editor window through Qt Test, against a small RTF file written anew in a
 * temporary directory before each test. A test opens the form on that file, sends it keys, mouse
 * clicks or commands, and then checks the document in the editor, the state of the window and what
 * is on disk. Questions and messages go to a scripted user interface, which records them and hands
 * out prepared answers, so an answer has to be queued before the step that asks. Dialogs that
 * block the caller are served by a timer started beforehand.
 */
#include "TScriptedUserInterface.h"
#include "TestFiles.h"
#include "common/Exception.h"
#include "common/MachineInfo.h"
#include "common/StartupSettings.h"
#include "common/TIniFile.h"
#include "data/SiteTables.h"
#include "data/TSitesTable.h"
#include "reports/model/DocumentProperties.h"
#include "reports/rtf/DocumentFiles.h"
#include "ui/ReportFileActions.h"
#include "ui/TFormRTFEdit.h"
#include "ui/TReportEditingCommands.h"
#include "ui/TRuler.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextList>
#include <QTextTable>
#include <QTimer>
#include <QToolBar>
#include <memory>

using vmr::common::TYesNoCancel;
using vmr::testing::ReadAll;
using vmr::testing::TScriptedUserInterface;
using vmr::ui::TFormRTFEdit;

namespace {

// Compared as a whole with what the form asks, so the two blanks after the full stop and the one
// before the question mark count.
const QString Question = QStringLiteral("Report modified.  Save before closing ?");

// Clicks the toolbar button of the icon named text.
QAction* ClickIcon(TFormRTFEdit& form, const QString& text, Qt::MouseButton button = Qt::LeftButton)
{
    // Hidden actions are passed over, so a table icon can be clicked only while the toolbar shows
    // it.
    for (QAction* action : form.ToolBarActions())
        if (action->text() == text && action->isVisible()) {
            // The click goes to the button widget instead of calling trigger(), so it also tests
            // that the button is wired to its action.
            QTest::mouseClick(form.ToolButton(action), button);
            return action;
        }
    // Only a warning: the callers here ignore the result, so a missing icon shows up in the check
    // that follows the click.
    qWarning("no icon %s", qPrintable(text));
    return nullptr;
}

// Closes the next modal dialog with OK (accept) or Cancel, remembering its title.
void AnswerNextDialog(bool accept, QString* title = nullptr)
{
    // The click that opens a dialog does not return while the dialog is up, so the timer must be
    // started first and fires inside the dialog's own event loop. The string behind title has to
    // live until then.
    QTimer::singleShot(50, qApp, [accept, title] {
        // If no dialog is up when the 50 ms are over, nothing is answered and title stays as it
        // was, which the callers use to tell that no dialog came.
        if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
            if (title)
                *title = dialog->windowTitle();
            accept ? dialog->accept() : dialog->reject();
        }
    });
}

// Loads the file from disk into a document of its own, so the result does not depend on what an
// open editor holds. Hidden text is left out; a test that wants to see it must read the raw bytes.
QString ReadBack(const QString& path)
{
    vmr::reports::TReportDocument document;
    vmr::reports::LoadDocumentFile(path, document, QString());
    return vmr::reports::VisibleText(document.Body());
}

} // namespace

// Qt Test runs the private slots as tests, apart from init() and cleanup(), which go around each
// of them, and the _data slots, which supply rows. Open() is therefore kept out of the slots
// section.
class TestRTFEdit : public QObject {
    Q_OBJECT

private:
    // Holds the report and serves as AppData; replacing it in init() deletes the directory of the
    // test before.
    std::unique_ptr<QTemporaryDir> FDir;
    QString FReport;
    // Lives from init() to cleanup(). The forms are local to the tests, so they are gone before it
    // is.
    std::unique_ptr<TScriptedUserInterface> FUI;

    // Gives a shown and, if possible, active editor on FReport. The caller owns it, and it goes
    // away at the end of the caller's scope.
    std::unique_ptr<TFormRTFEdit> Open()
    {
        auto form = std::make_unique<TFormRTFEdit>();
        form->SetFilePath(FReport);
        form->show();
        form->activateWindow();
        // Focus checks such as QApplication::focusWidget() need an active window. A time-out only
        // warns, and the test goes on.
        if (!QTest::qWaitForWindowActive(form.get()))
            qWarning("editor window not active");
        return form;
    }

private slots:
    void init()
    {
        FDir = std::make_unique<QTemporaryDir>();
        // Set before any form exists, so settings kept under AppData start out empty and do not
        // leak from one test to the next or from the user's own account.
        qputenv("AppData", FDir->path().toLocal8Bit());
        FReport = FDir->filePath(QStringLiteral("report.rtf"));
        QFile file(FReport);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The text is 12 pt, as \fs24 counts half points. The ^ is hidden by \v and serves as the
        // placeholder that the saving test looks for afterwards.
        file.write("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\f0\\fs24 Findings normal.\\par"
                   "IMPRESSION: {\\v\\cf1 ^}\\par}");
        // Closing writes out the buffered bytes; the form reads the file by its path later on.
        file.close();
        FUI = std::make_unique<TScriptedUserInterface>();
    }

    // Runs after a failed test as well, so no recorded question or left-over answer reaches the
    // next one.
    void cleanup() { FUI.reset(); }

    // Fixes the starting state the other tests build on, such as the cursor at 0, which puts typed
    // text in front of "Findings".
    void opensTheReportInEditingMode()
    {
        auto form = Open();
        QCOMPARE(form->windowTitle(), QStringLiteral("RTF Edit"));
        QVERIFY(form->windowFlags() & Qt::WindowStaysOnTopHint);
        QCOMPARE(form->RTF->ViewMode(), 3);
        // The editor shows hidden text, so the placeholder is part of its document, while
        // ReadBack() does not return it.
        QVERIFY(form->RTF->ShowInvisibleText());
        QVERIFY(form->RTF->document()->toPlainText().startsWith(QStringLiteral("Findings normal.")));
        QCOMPARE(form->RTF->textCursor().position(), 0);
        // Loading must not count as a change, or closing an untouched report would ask whether to
        // save.
        QVERIFY(!form->RTF->Report().Modified());
        QVERIFY(!form->ButtonPlayAudio->isEnabled());
        QCOMPARE(form->BitBtnSave->text(), QStringLiteral("&Save and Exit (F10)"));
        QCOMPARE(form->TabSet1->count(), 3);
        QCOMPARE(TFormRTFEdit::FormRTFEdit(), form.get());
        // Unlike Escape, F12 has to leave the window open.
        QTest::keyClick(form->RTF, Qt::Key_F12);
        QVERIFY(form->isVisible());
    }

    void siteRulesOnlyWhenSiteConfigured_data()
    {
        QTest::addColumn<QString>("siteCode");
        QTest::addColumn<int>("leftMargin");
        // The small report names no margins, so the RTF default of 1800 twips, 1.25 inches, has to
        // stay.
        QTest::newRow("no site") << QString() << 1800;
        // A margin of 0.5 in the table becomes 0.5 * 1440 = 720 twips. The code is in lower case
        // here and in capitals in the table, so the lookup must not depend on case.
        QTest::newRow("site") << QStringLiteral("clin1") << 720;
    }

    void siteRulesOnlyWhenSiteConfigured()
    {
        QFETCH(QString, siteCode);
        // The global paths outlive the test, which is why they are cleared at its end. This one is
        // set before the table is opened through SharedTablesFolder().
        vmr::common::gHostRoot_Path = FDir->filePath(QStringLiteral("root/"));
        {
            // The record is written for both rows, so the row without a site shows that the table
            // alone changes nothing. The block closes the table before the form uses it.
            vmr::data::TSitesTable sites;
            vmr::data::OpenProductTable(sites, nullptr, vmr::data::SharedTablesFolder());
            sites.AppendRec();
            sites.sStr(QStringLiteral("SITE"), QStringLiteral("CLIN1"));
            sites.SetFieldValue(QStringLiteral("left_marg"), 0.5);
            sites.PostRec();
            sites.CloseTable();
        }
        vmr::common::gSiteCode = siteCode;
        auto form = Open();
        form->RunCommand(vmr::ui::TEditCommand::SitePageLayout);
        QTEST(form->RTF->Report().Header.LeftMargin, "leftMargin");
        // Running the command without a site is not an error the user gets told about.
        QVERIFY(FUI->Messages.isEmpty());
        // The form goes first, so it does not see the globals change under it.
        form.reset();
        vmr::common::gSiteCode.clear();
        vmr::common::gHostRoot_Path.clear();
    }

    void closeWithoutChangeAsksNothing()
    {
        // Comparing bytes is stricter than comparing text: a file merely written anew in another
        // RTF layout would fail too.
        const QByteArray before = ReadAll(FReport);
        auto form = Open();
        QTest::keyClick(form->RTF, Qt::Key_Escape);
        QVERIFY(!form->isVisible());
        QVERIFY(FUI->Questions.isEmpty());
        QCOMPARE(ReadAll(FReport), before);
    }

    // Cancel has to stop the whole exit: the window stays, the typed text stays and the file is
    // not touched.
    void exitThenCancelKeepsTextAndWindow()
    {
        const QByteArray before = ReadAll(FReport);
        auto form = Open();
        QTest::keyClicks(form->RTF, QStringLiteral("Dear "));
        // Queued before the click, because click() returns only after the question has been
        // answered.
        FUI->Answers = {TYesNoCancel::Cancel};
        form->BitBtnExit->click();
        QCOMPARE(FUI->Questions, QStringList{Question});
        QVERIFY(form->isVisible());
        QVERIFY(form->RTF->document()->toPlainText().startsWith(QStringLiteral("Dear Findings")));
        QCOMPARE(ReadAll(FReport), before);
    }

    // Saving with F2 resets the modified state but does not close. Text typed after it raises the
    // question again, and No drops only that later text.
    void saveThenTypeThenEscapeNoKeepsTheSavedState()
    {
        auto form = Open();
        QTest::keyClicks(form->RTF, QStringLiteral("Seen. "));
        QTest::keyClick(form->RTF, Qt::Key_F2);
        QVERIFY(form->Saved());
        QVERIFY(!form->RTF->Report().Modified());
        QTest::keyClicks(form->RTF, QStringLiteral("Later. "));
        FUI->Answers = {TYesNoCancel::No};
        QTest::keyClick(form->RTF, Qt::Key_Escape);
        QCOMPARE(FUI->Questions, QStringList{Question});
        QVERIFY(!form->isVisible());
        // Read from disk after closing: "Seen. " was there at the time of saving, "Later. " was
        // not.
        const QString text = ReadBack(FReport);
        QVERIFY2(text.startsWith(QStringLiteral("Seen. Findings normal.")), qPrintable(text));
        QVERIFY(!text.contains(QStringLiteral("Later.")));
        // The hidden placeholder is still in the file, hidden.
        QVERIFY(!text.contains(QLatin1Char('^')));
        QVERIFY(ReadAll(FReport).contains("\\v"));
    }

    // Goes through close(), the way a window manager would, instead of a button or key; the answer
    // Yes must write the file.
    void closingQuestionYesSaves()
    {
        auto form = Open();
        QTest::keyClicks(form->RTF, QStringLiteral("Yes. "));
        FUI->Answers = {TYesNoCancel::Yes};
        form->close();
        QVERIFY(!form->isVisible());
        QVERIFY(ReadBack(FReport).startsWith(QStringLiteral("Yes. Findings")));
    }

    // A step is 5 percent: 100 up to 105 and 110, back to 105 and up to 110 again.
    void zoomIsRestoredNextTime()
    {
        {
            auto form = Open();
            QCOMPARE(form->Zoom(), 100);
            form->actZoomIn->trigger();
            form->actZoomIn->trigger();
            form->actZoomOut->trigger();
            form->actZoomIn->trigger();
            QCOMPARE(form->Zoom(), 110);
            // Zooming is no change to the report, so leaving needs no answer here. The form is
            // then destroyed with the block, before the settings are read.
            form->BitBtnExit->click();
        }
        vmr::common::TIniFile ini(vmr::common::UserIniFileName());
        // The default 0 makes a missing key fail the comparison.
        QCOMPARE(ini.ReadInteger(QStringLiteral("rtfedit"), QStringLiteral("Zooming"), 0), 110);
        QVERIFY(ini.ValueExists(QStringLiteral("rtfedit"), QStringLiteral("width")));
        auto again = Open();
        QCOMPARE(again->Zoom(), 110);
    }

    // Picking the second tab leaves the body in the editor, with focus and cursor position as
    // before, so typing goes on where it stopped.
    void headerTabKeepsTheCursorInTheBody()
    {
        auto form = Open();
        form->RTF->moveCursor(QTextCursor::End);
        const int position = form->RTF->textCursor().position();
        QTest::mouseClick(form->TabSet1, Qt::LeftButton, {}, form->TabSet1->tabRect(1).center());
        QCOMPARE(form->RTF->document(), &form->RTF->Report().Body());
        QCOMPARE(QApplication::focusWidget(), form->RTF);
        QCOMPARE(form->RTF->textCursor().position(), position);
        QTest::keyClicks(form->RTF, QStringLiteral("x"));
        QVERIFY(form->RTF->Report().Body().toPlainText().endsWith(QLatin1Char('x')));
    }

    // Exercises three shortcuts in turn on one document: Ctrl+Up for capitals, Ctrl+M for
    // indenting and Ctrl+E for centring.
    void menuShortcutsRunTheirCommands()
    {
        auto form = Open();
        QTest::keyClicks(form->RTF, QStringLiteral("abc "));
        form->RTF->moveCursor(QTextCursor::Start);
        // Start to NextWord selects "abc " with its blank, and Ctrl+Up works on that selection.
        form->RTF->moveCursor(QTextCursor::NextWord, QTextCursor::KeepAnchor);
        QTest::keyClick(form->RTF, Qt::Key_Up, Qt::ControlModifier);
        QVERIFY(form->RTF->document()->toPlainText().startsWith(QStringLiteral("ABC ")));
        form->RTF->moveCursor(QTextCursor::Start);
        // One press indents by one default tab stop. The header keeps that in twips and the block
        // format in points, hence the conversion; 720 twips would be 36 points.
        QTest::keyClick(form->RTF, Qt::Key_M, Qt::ControlModifier);
        QCOMPARE(form->RTF->textCursor().blockFormat().leftMargin(),
            vmr::reports::TwipsToPoints(form->RTF->Report().Header.DefaultTabstop));
        QTest::keyClick(form->RTF, Qt::Key_E, Qt::ControlModifier);
        QCOMPARE(
            form->RTF->textCursor().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        // The text was changed and not saved, so a No is ready in case the form asks while it goes
        // away.
        FUI->Answers = {TYesNoCancel::No};
    }

    void rulerShowsAndSetsTabStops()
    {
        auto form = Open();
        vmr::ui::TRuler* ruler = form->WPRuler1;
        // The ruler itself supplies the pixel position of 72 points, one inch, so the test does
        // not depend on where its scale begins.
        const double x = ruler->XOfPoints(72);
        QTest::mouseClick(ruler, Qt::LeftButton, {}, QPoint(qRound(x), ruler->height() / 2));
        const QList<QTextOption::Tab> tabs = form->RTF->textCursor().blockFormat().tabPositions();
        QCOMPARE(tabs.size(), 1);
        // The click lands on a whole pixel, so the tab stop need not be at exactly 72 points; 67.5
        // to 76.5 is accepted.
        QVERIFY(std::abs(tabs.first().position - 72) <= 4.5);
        FUI->Answers = {TYesNoCancel::No};
    }

    void toolbarFitsTheDefaultWidth()
    {
        auto form = Open();
        // Holds for a form without stored settings. The zoom test shows that a width is kept in
        // the ini file, so a shared AppData would upset this.
        QCOMPARE(form->width(), 782);
        for (QToolBar* bar : {form->WPToolBar1, form->WPToolBar2}) {
            // A bar that wants more room than the form has would move its last icons into the
            // overflow menu.
            QVERIFY2(bar->sizeHint().width() <= form->width(), qPrintable(bar->objectName()));
            // No icon is left in the overflow menu.
            for (QAction* action : bar->actions())
                if (action->isVisible())
                    QVERIFY2(bar->widgetForAction(action)->isVisible(), qPrintable(action->text()));
        }
    }

    // Runs through the toolbar on one form, and the steps build on each other: formats on the
    // first word, then paragraph and lists, clipboard, zoom, dialogs and tables. A step put
    // elsewhere would find another selection or text.
    void toolbarIconsWork()
    {
        auto form = Open();
        QStringList icons;
        for (QAction* action : form->ToolBarActions())
            if (action->isVisible() && !action->isSeparator() && !action->text().isEmpty())
                icons << action->text();
        // Compares order as well as names. The table icons beyond Create Table are missing because
        // they are hidden at first.
        QCOMPARE(icons,
            QStringList({QStringLiteral("Undo"), QStringLiteral("Cut"), QStringLiteral("Copy"),
                QStringLiteral("Paste"), QStringLiteral("Select All"), QStringLiteral("Find"),
                QStringLiteral("Replace"), QStringLiteral("Spelling"), QStringLiteral("Bold"),
                QStringLiteral("Italic"), QStringLiteral("Underline"), QStringLiteral("Superscript"),
                QStringLiteral("Subscript"), QStringLiteral("Left"), QStringLiteral("Centre"),
                QStringLiteral("Right"), QStringLiteral("Justify"), QStringLiteral("Bullets"),
                QStringLiteral("Numbers"), QStringLiteral("Next Level"), QStringLiteral("Prior Level"),
                QStringLiteral("Keep Together"), QStringLiteral("Zoom In"), QStringLiteral("Zoom Out"),
                QStringLiteral("Create Table")}));
        QCOMPARE(form->cboFontSize->itemText(0), QStringLiteral("8"));
        QCOMPARE(form->cboFontSize->itemText(form->cboFontSize->count() - 1), QStringLiteral("36"));

        vmr::ui::TVmrRTFBase& rtf = *form->RTF;
        rtf.moveCursor(QTextCursor::Start);
        // The first word stays selected for the character formats below, and the checks read them
        // back from the same cursor.
        rtf.moveCursor(QTextCursor::EndOfWord, QTextCursor::KeepAnchor);
        ClickIcon(*form, QStringLiteral("Bold"));
        ClickIcon(*form, QStringLiteral("Italic"));
        ClickIcon(*form, QStringLiteral("Underline"));
        QTextCharFormat format = rtf.textCursor().charFormat();
        QVERIFY(format.fontWeight() > QFont::Normal && format.fontItalic() && format.fontUnderline());
        ClickIcon(*form, QStringLiteral("Superscript"));
        QCOMPARE(rtf.textCursor().charFormat().verticalAlignment(), QTextCharFormat::AlignSuperScript);
        // Subscript takes the place of superscript, as a character format holds one vertical
        // alignment.
        ClickIcon(*form, QStringLiteral("Subscript"));
        QCOMPARE(rtf.textCursor().charFormat().verticalAlignment(), QTextCharFormat::AlignSubScript);
        form->cboFontSize->setFocus();
        // Selecting the old size first makes the typed digits replace it. Return then applies 36
        // to the selection in the editor, although the focus is in the combo box.
        form->cboFontSize->lineEdit()->selectAll();
        QTest::keyClicks(form->cboFontSize->lineEdit(), QStringLiteral("36"));
        QTest::keyClick(form->cboFontSize->lineEdit(), Qt::Key_Return);
        QCOMPARE(rtf.textCursor().charFormat().fontPointSize(), 36.0);

        const auto alignment
            = [&rtf] { return rtf.textCursor().blockFormat().alignment() & Qt::AlignHorizontal_Mask; };
        ClickIcon(*form, QStringLiteral("Centre"));
        QCOMPARE(alignment(), Qt::AlignHCenter);
        ClickIcon(*form, QStringLiteral("Right"));
        QVERIFY(alignment() == Qt::AlignRight || alignment() == Qt::AlignTrailing);
        ClickIcon(*form, QStringLiteral("Justify"));
        QCOMPARE(alignment(), Qt::AlignJustify);
        ClickIcon(*form, QStringLiteral("Keep Together"));
        QVERIFY(rtf.textCursor().blockFormat().nonBreakableLines());
        ClickIcon(*form, QStringLiteral("Bullets"));
        QVERIFY(rtf.textCursor().currentList());
        QCOMPARE(rtf.textCursor().currentList()->format().style(), QTextListFormat::ListDisc);
        // A second click on the same icon takes the paragraph out of the list again.
        ClickIcon(*form, QStringLiteral("Bullets"));
        QVERIFY(!rtf.textCursor().currentList());
        ClickIcon(*form, QStringLiteral("Numbers"));
        QVERIFY(rtf.textCursor().currentList());
        const int level = rtf.textCursor().currentList()->format().indent();
        ClickIcon(*form, QStringLiteral("Next Level"));
        // Going down a level may show either as a deeper list indent or as a left margin on the
        // paragraph; both are accepted.
        QVERIFY(rtf.textCursor().currentList()->format().indent() > level
            || rtf.textCursor().blockFormat().leftMargin() > 0);
        ClickIcon(*form, QStringLiteral("Prior Level"));

        const QString text = rtf.document()->toPlainText();
        ClickIcon(*form, QStringLiteral("Select All"));
        // Only the lengths are compared: selectedText() has U+2029 between paragraphs where
        // toPlainText() has a line feed, one character each.
        QCOMPARE(rtf.textCursor().selectedText().size(), text.size());
        ClickIcon(*form, QStringLiteral("Copy"));
        // Copy drops the selection, so Select All is needed again before Cut.
        QVERIFY(!rtf.textCursor().hasSelection());
        ClickIcon(*form, QStringLiteral("Select All"));
        ClickIcon(*form, QStringLiteral("Cut"));
        QVERIFY(rtf.document()->toPlainText().isEmpty());
        ClickIcon(*form, QStringLiteral("Paste"));
        QCOMPARE(rtf.document()->toPlainText(), text);
        // One Undo takes back the whole paste and returns to the empty text after Cut. The table
        // below is thus made in an empty document.
        ClickIcon(*form, QStringLiteral("Undo"));
        QVERIFY(rtf.document()->toPlainText().isEmpty());

        ClickIcon(*form, QStringLiteral("Zoom In"));
        ClickIcon(*form, QStringLiteral("Zoom In"));
        ClickIcon(*form, QStringLiteral("Zoom Out"));
        // Two steps in and one out: 100 + 5 + 5 - 5 = 105, in the form and in the editor alike.
        QCOMPARE(form->Zoom(), 105);
        QCOMPARE(rtf.Zoom(), 105);

        QString title;
        // Both dialogs are cancelled; a title that is no longer empty proves that the dialog came
        // up. It is cleared in between so the first cannot vouch for the second.
        AnswerNextDialog(false, &title);
        ClickIcon(*form, QStringLiteral("Find"));
        QVERIFY(!title.isEmpty());
        title.clear();
        AnswerNextDialog(false, &title);
        ClickIcon(*form, QStringLiteral("Replace"));
        QVERIFY(!title.isEmpty());

        // Create Table with its dialog; a right click on it shows the other table icons.
        AnswerNextDialog(true);
        ClickIcon(*form, QStringLiteral("Create Table"));
        // The cursor has to end up inside the new table. The pointer is good until Delete Table
        // and is not used after that.
        QTextTable* table = rtf.textCursor().currentTable();
        QVERIFY(table);
        const int rows = table->rows();
        QVERIFY(!rtf.Commands().FAllTableIcons);
        QWidget* create = nullptr;
        for (QAction* action : form->ToolBarActions())
            if (action->text() == QStringLiteral("Create Table"))
                create = form->ToolButton(action);
        QVERIFY(create);
        // Sent straight to the button widget, with the same point given in its own and in screen
        // coordinates.
        QContextMenuEvent menu(
            QContextMenuEvent::Mouse, create->rect().center(), create->mapToGlobal(create->rect().center()));
        QApplication::sendEvent(create, &menu);
        QVERIFY(rtf.Commands().FAllTableIcons);
        ClickIcon(*form, QStringLiteral("Insert Row"));
        // One row and one column are added and then removed, so the row count goes from rows to
        // rows + 1 and back.
        QCOMPARE(table->rows(), rows + 1);
        ClickIcon(*form, QStringLiteral("Insert Column"));
        ClickIcon(*form, QStringLiteral("Delete Column"));
        ClickIcon(*form, QStringLiteral("Delete Row"));
        QCOMPARE(table->rows(), rows);
        ClickIcon(*form, QStringLiteral("Delete Table"));
        QVERIFY(!rtf.textCursor().currentTable());
        // Init() must also put the toolbar back to its short form, with the table actions hidden.
        rtf.Init(false);
        QVERIFY(!rtf.Commands().FAllTableIcons);
        for (QAction* action : form->FTableActions)
            QVERIFY(!action->isVisible());
        FUI->Answers = {TYesNoCancel::No};
    }

    // Loading works on a bare document without a form, and the error has to carry the full path
    // that was asked for.
    void editReportFileMissingFileNeedsNoEditor()
    {
        vmr::ui::TVmrRTFBase document;
        document.Init(false);
        const QString missing = FDir->filePath(QStringLiteral("gone.rtf"));
        try {
            vmr::ui::LoadReportFile(document, missing);
            // QFAIL records the failure and returns; it throws nothing, so the handler below does
            // not catch it.
            QFAIL("no error");
        } catch (const vmr::common::Exception& error) {
            QCOMPARE(error.Message(), QStringLiteral("File not found- ") + missing);
        }
    }

    void editReportFileShowsTheEditorModally()
    {
        vmr::ui::TVmrRTFBase document;
        document.Init(false);
        bool seen = false;
        // EditReportFile() returns only after the editor has closed, so the typing is queued first
        // and runs in the editor's event loop. Capturing by reference works because this function
        // is still waiting then.
        QTimer::singleShot(0, qApp, [&] {
            TFormRTFEdit* form = TFormRTFEdit::FormRTFEdit();
            QVERIFY(form);
            seen = form->isModal() || form->windowModality() != Qt::NonModal;
            QTest::keyClicks(form->RTF, QStringLiteral("Edited "));
            // Ends the modal loop as well as saving; without it EditReportFile() would go on
            // waiting.
            form->SaveAndExit();
        });
        vmr::ui::EditReportFile(document, FReport);
        QVERIFY(seen);
        // The pointer to the current form must be null again once the call is over.
        QVERIFY(!TFormRTFEdit::FormRTFEdit());
        QVERIFY(ReadBack(FReport).startsWith(QStringLiteral("Edited Findings")));
    }

    // Replaces the report from init() with a fuller one, checks two of its formats and keeps a
    // picture of the window.
    void screenshot()
    {
        QFile file(FReport);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // The page is 12240 by 15840 twips, 8.5 by 11 inches, with 1440 twips or one inch at the
        // sides. \li360\fi-360 makes a hanging indent: the number starts at the margin and the
        // text a quarter inch in.
        file.write("{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times New Roman;}{\\f1\\fswiss Arial;}}"
                   "{\\colortbl;\\red255\\green0\\blue0;}\\paperw12240\\paperh15840\\margl1440\\margr1440"
                   "\\f1\\fs28\\qc\\b Radiology Report\\b0\\par\\pard\\fs22\\par"
                   "\\b PATIENT:\\b0\\tab Jane Doe\\par\\b DATE OF EXAM:\\b0\\tab 03/14/2026\\par"
                   "\\b EXAM:\\b0\\tab Chest, two views\\par\\par"
                   "\\b FINDINGS:\\b0\\par\\li360 The lungs are clear. The heart is normal in size. "
                   "No pleural effusion or pneumothorax. The bony structures are intact.\\par\\li0\\par"
                   "\\b IMPRESSION:\\b0 {\\v\\cf1 ^}\\par\\li360\\fi-360 1.\\tab No acute disease.\\par"
                   "\\li0\\fi0\\par{\\v\\cf1 *START*}Electronically signed by Dr Ann Lee\\par}");
        file.close();
        auto form = Open();
        QCOMPARE(form->RTF->Report().Header.LeftMargin, 1440);
        QCOMPARE(form->RTF->document()->firstBlock().blockFormat().alignment() & Qt::AlignHorizontal_Mask,
            Qt::AlignHCenter);
        form->resize(900, 640);
        // Lets events run for a while, so resizing, layout and painting are done before the window
        // is grabbed.
        QTest::qWait(600);
        const QImage image = form->grab().toImage();
        // Saved outside the temporary directory, so the picture is still there after the test.
        QVERIFY(image.save(QStringLiteral("/tmp/velmora-editor.png")));
        FUI->Answers = {TYesNoCancel::No};
    }
};

// Supplies main() with a QApplication. The moc file is included below because the Q_OBJECT class
// is defined in this source file and not in a header.
QTEST_MAIN(TestRTFEdit)
#include "testrtfedit.moc"
