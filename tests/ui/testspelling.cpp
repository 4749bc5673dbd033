/*
 * Tests spelling in the report editor: the check dialog, the options and custom dictionary
 * windows, live underlining, correction while typing and the context menu. Open() builds a
 * document that uses the installed Hunspell dictionaries and keeps its user files in a temporary
 * directory, which is new for each test. Questions and messages go to a scripted user interface,
 * whose answers must be queued before the step that asks. Windows that block their caller are
 * handled by WithModal(), while others are built directly and clicked without being run.
 */
#include "TScriptedUserInterface.h"
#include "TestFiles.h"
#include "ui/TDlgCustomDictionary.h"
#include "ui/TDlgSpelling.h"
#include "ui/TFormSpellCheckCfg.h"
#include "ui/TVmrRTFBase.h"

#include <QApplication>
#include <QFile>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <QTimer>

using vmr::common::TMessageType;
using vmr::common::TYesNoCancel;
using vmr::reports::TSpellOption;
using vmr::testing::TScriptedUserInterface;
using vmr::ui::TDlgSpelling;
using vmr::ui::TFormSpellCheckCfg;
using vmr::ui::TVmrRTFBase;

namespace {

// The tests need an English dictionary in this directory, and several expect "received" as its
// first suggestion for "recieved".
const QString SystemDictionaries = QStringLiteral("/usr/share/hunspell");

// Notes the calls to SetWordSplitting() and does not pass them on to the base class, so tests can
// see what the spelling options ask for.
class TRecordingDocument : public TVmrRTFBase {
public:
    QList<bool> WordSplitting;
    void SetWordSplitting(bool on) override { WordSplitting.append(on); }
};

// The ranges the live check underlines in the paragraph, as "start+length".
QStringList Underlined(const QTextBlock& block)
{
    // Reads the formats laid over the paragraph for display, not those stored in the text. In "We
    // recieved" the word starts at 3 and has 8 letters, which gives "3+8".
    QStringList ranges;
    for (const QTextLayout::FormatRange& range : block.layout()->formats())
        if (range.format.underlineStyle() == QTextCharFormat::SpellCheckUnderline)
            ranges.append(QStringLiteral("%1+%2").arg(range.start).arg(range.length));
    return ranges;
}

// Runs action on the first modal window of type W while run() waits for it.
template <typename W>
void WithModal(const std::function<void(W&)>& action, const std::function<void()>& run)
{
    // The timer is queued before run(), as run() blocks while the window is open; the action then
    // runs in that window's event loop. It has to close the window, or run() does not return.
    bool seen = false;
    QTimer::singleShot(0, qApp, [&] {
        auto* window = qobject_cast<W*>(QApplication::activeModalWidget());
        // A failed check here leaves only the lambda. The check of seen after run() also catches
        // the case that the timer never got its turn.
        QVERIFY(window);
        seen = true;
        action(*window);
    });
    run();
    QVERIFY(seen);
}

} // namespace

// The helpers stand outside the slots section, as Qt Test would otherwise run them as tests.
class TestSpelling : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> FFiles;
    std::unique_ptr<TScriptedUserInterface> FUI;
    // Made by Open(), not by init(), so a test can put files in place first. It is released in
    // cleanup() while the user interface and the directory still exist.
    std::unique_ptr<TRecordingDocument> FRTF;

    void Open(const QString& text, const QString& dictionaries = SystemDictionaries)
    {
        FRTF = std::make_unique<TRecordingDocument>();
        // The paths come before Init(true); a document without them has no spelling set up, as the
        // first test shows. The last path is where custom.adu, custom.adl and spell.cfg are kept.
        FRTF->SetSpellCheckPaths(dictionaries, QString(), FFiles->path());
        FRTF->Init(true);
        FRTF->SetViewMode(3, 0);
        FRTF->setPlainText(text);
        FRTF->resize(800, 400);
    }

    QString Text() const { return FRTF->toPlainText(); }

    void Click(QWidget& window, const QString& name)
    {
        // Finds the button by its object name, so renaming one breaks the tests at run time and
        // not when they are built. click() works on a window that is not shown, but does nothing
        // on a disabled button.
        auto* button = window.findChild<QPushButton*>(name);
        QVERIFY2(button, qPrintable(name));
        button->click();
    }

private slots:
    void init()
    {
        // An empty directory means no custom words and default options, whatever the test before
        // has added.
        FFiles = std::make_unique<QTemporaryDir>();
        FUI = std::make_unique<TScriptedUserInterface>();
    }

    void cleanup()
    {
        // The document goes before the user interface, so a message it might send while going away
        // still has a receiver.
        FRTF.reset();
        FUI.reset();
    }

    // Without paths, commands 600 (check) and 603 (options) still count as handled, yet open no
    // window and show no message; a window would block this test.
    void withoutSetUpTheCommandsDoNothing()
    {
        TVmrRTFBase document;
        document.Init(false);
        for (const int command : {600, 603}) {
            bool handled = false;
            document.ExecuteCommand(command, handled);
            QVERIFY(handled);
        }
        // A check that cannot run reports success, so a caller is not held up by it.
        QVERIFY(document.SpellCheck());
        QVERIFY(FUI->Messages.isEmpty());
    }

    // Here the paths are set but hold no dictionary, which differs from no set-up at all: each
    // command gives one warning that names the package to install. The text stays as it is and
    // nothing is underlined.
    void withoutDictionaryBothCommandsSaySo()
    {
        QTemporaryDir empty;
        Open(QStringLiteral("We recieved it."), empty.path());
        for (const int command : {600, 603}) {
            bool handled = false;
            FRTF->ExecuteCommand(command, handled);
        }
        QCOMPARE(FUI->Messages.size(), 2);
        for (const auto& [type, text] : FUI->Messages) {
            QCOMPARE(type, TMessageType::Warning);
            QVERIFY(text.contains(QStringLiteral("hunspell-en-us")));
        }
        QCOMPARE(Text(), QStringLiteral("We recieved it."));
        QVERIFY(Underlined(FRTF->document()->begin()).isEmpty());
    }

    // The clicks column lists button object names parted by blanks, pressed in that order. The
    // completed column tells whether the check ran to its end.
    void dialogButtons_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("clicks");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("completed");
        const QString twice = QStringLiteral("recieved and recieved");
        QTest::newRow("change to first suggestion")
            << QStringLiteral("We recieved it.") << QStringLiteral("btnChange")
            << QStringLiteral("We received it.") << true;
        QTest::newRow("change all") << twice << QStringLiteral("btnChangeAll")
                                    << QStringLiteral("received and received") << true;
        // Ignore passes over the first "recieved" only, so the dialog stops at the second one,
        // which Change then corrects.
        QTest::newRow("ignore once") << twice << QStringLiteral("btnIgnore btnChange")
                                     << QStringLiteral("recieved and received") << true;
        QTest::newRow("ignore all") << twice << QStringLiteral("btnIgnoreAll") << twice << true;
        // For a repeated word, Change removes the second "the" together with one blank instead of
        // putting in a suggestion.
        QTest::newRow("repeated word deleted")
            << QStringLiteral("Take the the tablets.") << QStringLiteral("btnChange")
            << QStringLiteral("Take the tablets.") << true;
        // Cancel closes without changes and is the one row in which the check does not count as
        // completed.
        QTest::newRow("cancel") << twice << QStringLiteral("btnCancel") << twice << false;
        // One click is enough only if the medical words, the number and the unit are passed over;
        // a stop at any of them would send the click to the wrong word.
        QTest::newRow("medical words pass")
            << QStringLiteral("Nocturia; levothyroxine 100 mcg; recieved") << QStringLiteral("btnChange")
            << QStringLiteral("Nocturia; levothyroxine 100 mcg; received") << true;
    }

    void dialogButtons()
    {
        QFETCH(QString, text);
        QFETCH(QString, clicks);
        QFETCH(QString, expected);
        QFETCH(bool, completed);
        Open(text);
        TDlgSpelling dialog(*FRTF, *FRTF->SpellChecker(), FRTF.get());
        // The dialog is not run modally: Start() goes to the first problem, and each click then
        // moves on within the same call.
        QVERIFY(dialog.Start());
        for (const QString& click : clicks.split(QLatin1Char(' '))) {
            // Catches a dialog that finishes too early, before the listed clicks are used up.
            QVERIFY(!dialog.Completed());
            Click(dialog, click);
        }
        QCOMPARE(dialog.Completed(), completed);
        QCOMPARE(Text(), expected);
    }

    // The word found must agree in three places: the dialog, the selection in the document and the
    // suggestions made for it.
    void dialogShowsWordAndSuggestions()
    {
        Open(QStringLiteral("The results were recieved today."));
        TDlgSpelling dialog(*FRTF, *FRTF->SpellChecker(), FRTF.get());
        QVERIFY(dialog.Start());
        QCOMPARE(dialog.CurrentWord(), QStringLiteral("recieved"));
        QCOMPARE(dialog.lblProblem->text(), QStringLiteral("Not in dictionary:"));
        QCOMPARE(dialog.memContext->toPlainText(), Text());
        QCOMPARE(dialog.lstSuggestions->item(0)->text(), QStringLiteral("received"));
        QCOMPARE(dialog.edtChangeTo->text(), QStringLiteral("received"));
        QCOMPARE(FRTF->textCursor().selectedText(), QStringLiteral("recieved"));
        // Change takes what stands in the edit field, so the user can type a word that is not in
        // the list.
        dialog.edtChangeTo->setText(QStringLiteral("obtained"));
        Click(dialog, QStringLiteral("btnChange"));
        QCOMPARE(Text(), QStringLiteral("The results were obtained today."));
    }

    void addAsksFirstAndPersists_data()
    {
        QTest::addColumn<TYesNoCancel>("answer");
        QTest::newRow("yes") << TYesNoCancel::Yes;
        QTest::newRow("no") << TYesNoCancel::No;
    }

    // Yes accepts the only unknown word and so ends the check. After No the dialog stays on the
    // word, and the word must not reach the file.
    void addAsksFirstAndPersists()
    {
        QFETCH(TYesNoCancel, answer);
        Open(QStringLiteral("Start Apixaban daily."));
        TDlgSpelling dialog(*FRTF, *FRTF->SpellChecker(), FRTF.get());
        QVERIFY(dialog.Start());
        FUI->Answers = {answer};
        Click(dialog, QStringLiteral("btnAdd"));
        QCOMPARE(FUI->Questions, QStringList{QStringLiteral("Add \"Apixaban\" to the custom dictionary?")});
        QCOMPARE(dialog.Completed(), answer == TYesNoCancel::Yes);
        // Read while the dialog still exists, so the word has to be written at once and not when
        // the dialog closes. The line feed shows that it has a line to itself.
        QCOMPARE(vmr::testing::ReadAll(FFiles->filePath(QStringLiteral("custom.adu"))).contains("Apixaban\n"),
            answer == TYesNoCancel::Yes);
    }

    void commandChecksTheSelectionOnly()
    {
        Open(QStringLiteral("recieved. recieved."));
        QTextCursor second = FRTF->textCursor();
        // The first word, full stop and blank fill positions 0 to 9, so 10 to 19 selects the
        // second "recieved." alone.
        second.setPosition(10);
        second.setPosition(19, QTextCursor::KeepAnchor);
        FRTF->setTextCursor(second);
        bool handled = false;
        // Changing the one problem in the selection completes the check, which closes the dialog
        // and lets ExecuteCommand() return.
        WithModal<TDlgSpelling>([this](TDlgSpelling& dialog) { Click(dialog, QStringLiteral("btnChange")); },
            [&] { FRTF->ExecuteCommand(600, handled); });
        // The first word is just as wrong but lies outside the selection, so it has to stay.
        QCOMPARE(Text(), QStringLiteral("recieved. received."));
        QVERIFY(!FRTF->textCursor().hasSelection());
        QCOMPARE(FUI->Messages.value(0).second, QStringLiteral("The spelling check is complete."));
    }

    void optionsWindow()
    {
        Open(QString());
        auto& checker = *FRTF->SpellChecker();
        TFormSpellCheckCfg form(checker, FRTF.get());
        form.Load();
        // The boxes come in the order of the child objects in the panel, and the indexes below
        // rely on it; a box added in between shifts them.
        const QList<QCheckBox*> boxes = form.pnlBase->findChildren<QCheckBox*>();
        QCOMPARE(boxes.size(), 9);
        QList<bool> ticked;
        for (QCheckBox* box : boxes)
            ticked.append(box->isChecked());
        // A new configuration: live check, correction, numbers, repeated words, confirmation.
        QCOMPARE(ticked, (QList<bool>{true, true, false, true, false, true, false, true, false}));
        QCOMPARE(boxes[0]->text(), QStringLiteral("Check spelling as you type (\"live spell check\")"));
        QCOMPARE(boxes[8]->text(), QStringLiteral("Ignore the delimiters in \"live spell check\""));

        // Defaults only fills in the boxes. Cancel must then leave the options of the checker at
        // their old value, although a box differs.
        Click(form, QStringLiteral("btnDefaults"));
        QVERIFY(form.chkIgnoreDelimiter->isChecked());
        Click(form, QStringLiteral("btnCancel"));
        QCOMPARE(checker.Options(), std::uint16_t(2587));

        // A new form is loaded from the checker, since the boxes of the first one still show the
        // discarded defaults.
        TFormSpellCheckCfg again(checker, FRTF.get());
        again.Load();
        again.chkLiveSpell->setChecked(false);
        again.chkIgnoreUpper->setChecked(true);
        Click(again, QStringLiteral("btnOK"));
        QCOMPARE(again.result(), int(QDialog::Accepted));
        // Sums to 2574. The value before was 2587 = 1 + 2 + 8 + 16 + 512 + 2048, so the two boxes
        // changed here take away 1 and 16 and add 4.
        const std::uint16_t stored = 2 | 4 | 8 | 512 | 2048;
        QCOMPARE(checker.Options(), stored);
        // The options are stored as one decimal number, written by the time OK returns.
        QVERIFY(
            vmr::testing::ReadAll(FFiles->filePath(QStringLiteral("spell.cfg"))).contains("Options=2574"));
    }

    // The options form is not shown; its button alone opens the dictionary window. That window
    // deletes one word, adds one and is offered a third, which it must refuse because of the
    // blank.
    void editCustomDictionary()
    {
        Open(QString());
        auto& checker = *FRTF->SpellChecker();
        checker.AddWord(QStringLiteral("Apixaban"));
        TFormSpellCheckCfg form(checker, FRTF.get());
        WithModal<vmr::ui::TDlgCustomDictionary>(
            [](vmr::ui::TDlgCustomDictionary& dialog) {
                QCOMPARE(dialog.lstWords->count(), 1);
                dialog.lstWords->item(0)->setSelected(true);
                dialog.btnDelete->click();
                for (const QString& word : {QStringLiteral("Rivaroxaban"), QStringLiteral("two words")}) {
                    dialog.edtWord->setText(word);
                    dialog.btnAdd->click();
                }
                dialog.btnOK->click();
            },
            [&] { form.btnEditCustom->click(); });
        QCOMPARE(checker.CustomWords(), QStringList{QStringLiteral("Rivaroxaban")});
        // The checker has to follow the new list at once, without being set up again.
        QVERIFY(checker.IsCorrect(QStringLiteral("Rivaroxaban")));
        QVERIFY(!checker.IsCorrect(QStringLiteral("Apixaban")));
        const QByteArray file = vmr::testing::ReadAll(FFiles->filePath(QStringLiteral("custom.adu")));
        // The line feed in front means that the word starts a line of its own and is not the first
        // thing in the file.
        QVERIFY(file.endsWith("\nRivaroxaban\n"));
        QVERIFY(!file.contains("Apixaban"));
    }

    // Opening has already recorded one call with false; accepting the options with the delimiter
    // box ticked must add one with true. Turning the live check off also has to remove the
    // underlining already shown.
    void optionsCommandSetsWordSplitting()
    {
        Open(QStringLiteral("recieved"));
        QCOMPARE(FRTF->WordSplitting, QList<bool>{false});
        bool handled = false;
        WithModal<TFormSpellCheckCfg>(
            [](TFormSpellCheckCfg& form) {
                form.chkIgnoreDelimiter->setChecked(true);
                form.chkLiveSpell->setChecked(false);
                form.btnOK->click();
            },
            [&] { FRTF->ExecuteCommand(603, handled); });
        QCOMPARE(FRTF->WordSplitting, (QList<bool>{false, true}));
        QVERIFY(Underlined(FRTF->document()->begin()).isEmpty());
    }

    void liveUnderliningFollowsEdits()
    {
        Open(QStringLiteral("We recieved nocturia notes."));
        const QTextBlock block = FRTF->document()->begin();
        QCOMPARE(Underlined(block), QStringList{QStringLiteral("3+8")});
        // Underlining is no edit: nothing to undo, the report is not modified.
        FRTF->SetModified(false);
        // The report and the Qt document keep separate modified flags, so both are cleared before
        // looking for an unwanted change.
        FRTF->document()->setModified(false);
        // The options window underlines the whole text anew when it closes.
        WithModal<TFormSpellCheckCfg>(
            [](TFormSpellCheckCfg& form) { form.btnCancel->click(); }, [this] { FRTF->SpellCheckOptions(); });
        // Lets work that was put off until the event loop runs take place before the checks.
        QCoreApplication::processEvents();
        // setPlainText() clears the undo history, so anything that could be undone here would come
        // from the underlining.
        QVERIFY(!FRTF->document()->isUndoAvailable());
        QVERIFY(!FRTF->Report().Modified());
        QCOMPARE(Underlined(block), QStringList{QStringLiteral("3+8")});
        QTextCursor cursor(FRTF->document());
        cursor.setPosition(3);
        // 3 to 11 covers the 8 letters of "recieved". The correction is just as long, so the text
        // behind it keeps its positions.
        cursor.setPosition(11, QTextCursor::KeepAnchor);
        cursor.insertText(QStringLiteral("received"));
        QVERIFY(Underlined(block).isEmpty());
        cursor.movePosition(QTextCursor::End);
        FRTF->setTextCursor(cursor);
        QTest::keyClicks(FRTF.get(), QStringLiteral(" Mispeled"));
        // The corrected text has 27 characters, the typed blank stands at 27 and the word runs
        // from 28 for 8 letters. It is marked without a blank after it.
        QCOMPARE(Underlined(FRTF->document()->begin()), QStringList{QStringLiteral("28+8")});
        // Only the display is marked: the report's own text formats are untouched.
        QTextCursor at(FRTF->document());
        // Position 30 lies within the underlined word, so a format written into the text would
        // show here.
        at.setPosition(30);
        QCOMPARE(at.charFormat().underlineStyle(), QTextCharFormat::NoUnderline);
    }

    // Each row switches on one option or none, so a correction can come only from the rule under
    // test.
    void autoCorrectAsYouType_data()
    {
        QTest::addColumn<int>("options");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("expected");
        const int list = int(TSpellOption::CorrectAsType);
        QTest::newRow("listed word then blank")
            << list << QStringLiteral("teh cat") << QStringLiteral("the cat");
        // The list has "teh" in small letters; the capital of the typed word is carried over to
        // the replacement.
        QTest::newRow("listed word then full stop")
            << list << QStringLiteral("Teh.") << QStringLiteral("The.");
        // Only a whole word is looked up, so "teh" at the start of a longer one is left alone.
        QTest::newRow("inside a word nothing") << list << QStringLiteral("tehx ") << QStringLiteral("tehx ");
        QTest::newRow("option off") << 0 << QStringLiteral("teh ") << QStringLiteral("teh ");
        // Works without an entry in the word list: the second capital alone is made small.
        QTest::newRow("dual capitals")
            << int(TSpellOption::CorrectDualCaps) << QStringLiteral("DUal ") << QStringLiteral("Dual ");
    }

    void autoCorrectAsYouType()
    {
        QFETCH(int, options);
        QFETCH(QString, typed);
        QFETCH(QString, expected);
        QFile list(FFiles->filePath(QStringLiteral("custom.adl")));
        QVERIFY(list.open(QIODevice::WriteOnly));
        // One entry to a line, the wrong form before the equals sign and the right one after it.
        // The file is written before Open(), so it is there when the checker is set up.
        list.write("teh=the\n");
        list.close();
        Open(QString());
        // Replaces the whole set of options, so 0 switches off every one of them.
        FRTF->SpellChecker()->SetOptions(static_cast<std::uint16_t>(options));
        QTest::keyClicks(FRTF.get(), typed);
        QCOMPARE(Text(), expected);
    }

    void contextMenuOffersSuggestions()
    {
        Open(QStringLiteral("Patient recieved Apixaban."));
        // Puts the caret at the position and asks for the menu at that very spot, as a right click
        // on the word would. The caller owns the menu, and a new one assigned to it deletes the
        // old one with its actions.
        const auto menuAt = [this](int position) {
            QTextCursor cursor(FRTF->document());
            cursor.setPosition(position);
            FRTF->setTextCursor(cursor);
            return std::unique_ptr<QMenu>(FRTF->CreateContextMenu(FRTF->CaretRect().center()));
        };
        // "recieved" takes up 8 to 15, so 11 is inside it.
        auto menu = menuAt(11);
        QList<QAction*> actions = menu->actions();
        // The suggestions come first in the menu, the best one on top.
        QCOMPARE(actions[0]->text(), QStringLiteral("received"));
        QStringList captions;
        for (QAction* action : actions)
            captions.append(action->text());
        QVERIFY(captions.contains(QStringLiteral("Ignore")));
        QVERIFY(captions.contains(QStringLiteral("Add to dictionary")));
        actions[0]->trigger();
        QCOMPARE(Text(), QStringLiteral("Patient received Apixaban."));

        // The correction did not change the length, so "Apixaban" still starts at 17 and 20 is
        // inside it.
        menu = menuAt(20);
        // Adding from the menu asks for confirmation just as the dialog does, so a Yes must be
        // waiting.
        FUI->Answers = {TYesNoCancel::Yes};
        for (QAction* action : menu->actions())
            if (action->text() == QLatin1String("Add to dictionary"))
                action->trigger();
        // It was the last unknown word, so the underlining has to go as soon as it is added.
        QVERIFY(Underlined(FRTF->document()->begin()).isEmpty());
        QVERIFY(
            vmr::testing::ReadAll(FFiles->filePath(QStringLiteral("custom.adu"))).endsWith("\nApixaban\n"));

        // A correct word gets the editing menu alone.
        menu = menuAt(2);
        QVERIFY(!menu->actions().isEmpty());
        for (QAction* action : menu->actions())
            QVERIFY(action->text() != QLatin1String("Ignore"));
    }
};

// Supplies main() with a QApplication, which the widgets need; the moc file follows because the
// Q_OBJECT class is defined in this source file.
QTEST_MAIN(TestSpelling)
#include "testspelling.moc"
