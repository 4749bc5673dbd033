/*
 * Checks the status window, the text prompt and the message boxes. The status window is one shared
 * instance behind static calls, so it outlives a test function unless closed, and cleanup closes
 * it after each one. The prompt and the boxes block in their own event loop: a test first gives
 * OnNextModal the action that will end the dialog, then makes the call that opens it and checks
 * what that call returns or shows.
 */
#include "common/Messages.h"
#include "ui/TFormPrompt.h"
#include "ui/TFormStatus.h"
#include "ui/TWidgetUserInterface.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <functional>

using vmr::ui::TFormPrompt;
using vmr::ui::TFormStatus;

namespace {

// Runs action on the modal dialog that the next call opens.
void OnNextModal(std::function<void(QWidget*)> action)
{
    // The zero timer waits for the event loop that the dialog starts. The action is captured by
    // copy because this function returns before it runs. It must end the dialog, or the call that
    // opened it never comes back.
    QTimer::singleShot(0, qApp, [action] {
        QWidget* modal = QApplication::activeModalWidget();
        QVERIFY(modal);
        action(modal);
    });
}

} // namespace

class TestStatusPrompt : public QObject {
    Q_OBJECT

private slots:
    // Also runs after the prompt and message box tests, when no status window exists, so
    // CloseStatus has to cope with that.
    void cleanup() { TFormStatus::CloseStatus(); }

    void showKeepsAVisibleWindowUpdateChangesIt()
    {
        QVERIFY(!TFormStatus::StatusCancelled());
        TFormStatus::ShowStatus(QStringLiteral("Reconnecting"));
        TFormStatus* status = TFormStatus::Current();
        QVERIFY(status && status->isVisible());
        QCOMPARE(status->windowTitle(), QStringLiteral("Status"));
        QCOMPARE(status->MemoText(), QStringLiteral("Reconnecting"));
        QCOMPARE(QApplication::overrideCursor()->shape(), Qt::WaitCursor);

        // While the window is visible, a further ShowStatus changes nothing; new text has to go
        // through UpdateStatus.
        TFormStatus::ShowStatus(QStringLiteral("Ignored"));
        QCOMPARE(TFormStatus::Current(), status);
        QCOMPARE(status->MemoText(), QStringLiteral("Reconnecting"));

        TFormStatus::UpdateStatus(QStringLiteral("Attempt 2\nstill trying"));
        QCOMPARE(TFormStatus::Current(), status);
        QCOMPARE(status->MemoText(), QStringLiteral("Attempt 2\nstill trying"));

        // Closing also restores the cursor. The local status pointer must not be used from here
        // on.
        TFormStatus::CloseStatus();
        QVERIFY(!TFormStatus::Current());
        QVERIFY(!QApplication::overrideCursor());
        QVERIFY(!TFormStatus::StatusCancelled());
    }

    void captionRule()
    {
        // Text is split at the bars: the first part becomes the title, the second the message, and
        // the rest is dropped. With no bar the title is "Status".
        TFormStatus::UpdateStatus(QStringLiteral("Database|Connection lost|not shown"));
        TFormStatus* status = TFormStatus::Current();
        QVERIFY(status);
        QCOMPARE(status->windowTitle(), QStringLiteral("Database"));
        QCOMPARE(status->MemoText(), QStringLiteral("Connection lost"));
    }

    void cancelIsClearedByUpdate()
    {
        TFormStatus::ShowStatus(QStringLiteral("Working"));
        TFormStatus* status = TFormStatus::Current();
        QTest::mouseClick(status->btnCancel, Qt::LeftButton);
        QVERIFY(TFormStatus::StatusCancelled());
        // Cancel sets a flag for the running work to ask about and leaves the window open. The
        // next UpdateStatus clears the flag, so a cancel has to be read before then.
        QVERIFY(status->isVisible());
        TFormStatus::UpdateStatus(QStringLiteral("Attempt 3"));
        QVERIFY(!TFormStatus::StatusCancelled());
    }

    void hiddenLeftoverIsReplaced()
    {
        TFormStatus::ShowStatus(QStringLiteral("First"));
        // Closing by hand hides the window without going through CloseStatus. A hidden window must
        // not block ShowStatus the way a visible one does.
        TFormStatus::Current()->close();
        TFormStatus::ShowStatus(QStringLiteral("Second"));
        QVERIFY(TFormStatus::Current()->isVisible());
        QCOMPARE(TFormStatus::Current()->MemoText(), QStringLiteral("Second"));
    }

    void barMovesAndStartsAgain()
    {
        TFormStatus::ShowStatus(QStringLiteral("Waiting"));
        TFormStatus* status = TFormStatus::Current();
        QCOMPARE(status->Progress(), 0);
        // Calls the timer slot directly, so the test need not wait for real ticks. No event loop
        // runs in between, so Timer1 cannot add ticks of its own.
        for (int i = 0; i < 100; ++i)
            QMetaObject::invokeMethod(status, "Timer1Timer");
        QCOMPARE(status->Progress(), 100);
        QCOMPARE(status->cxProgressBar->value(), 100);
        // The tick after 100 starts again at 1, not 0, and the bar then shows 2.
        QMetaObject::invokeMethod(status, "Timer1Timer");
        QCOMPARE(status->Progress(), 1);
        QCOMPARE(status->cxProgressBar->value(), 2);
        QVERIFY(status->Timer1->isActive());
    }

    void displayOnTop()
    {
        TFormStatus::ShowStatus(QStringLiteral("Waiting"));
        TFormStatus* status = TFormStatus::Current();
        QCOMPARE(status->chkDisplayOnTop->text(), QStringLiteral("Display On Top "));
        QVERIFY(status->windowFlags() & Qt::WindowStaysOnTopHint);
        status->chkDisplayOnTop->click();
        QVERIFY(!(status->windowFlags() & Qt::WindowStaysOnTopHint));
        // Qt hides a window when its flags change, so the form has to show itself again after each
        // toggle.
        QVERIFY(status->isVisible());
        status->chkDisplayOnTop->click();
        QVERIFY(status->windowFlags() & Qt::WindowStaysOnTopHint);
    }

    void promptWidths_data()
    {
        QTest::addColumn<int>("maxLength");
        QTest::addColumn<int>("width");
        // Twelve pixels a character, at least 24 and at most 370: 1 gives 24, 8 gives 96, and 40
        // would give 480 but is held at 370. A length of 0 means no limit and takes the full
        // width.
        QTest::newRow("one") << 1 << 24;
        QTest::newRow("two, 12 each") << 2 << 24;
        QTest::newRow("eight") << 8 << 96;
        QTest::newRow("narrowed") << 40 << 370;
        QTest::newRow("none") << 0 << 370;
    }

    void promptWidths()
    {
        QFETCH(int, maxLength);
        QFETCH(int, width);
        TFormPrompt prompt;
        prompt.Prepare(QStringLiteral("Border type (none,fine,1pt,2pt,shadow):"), maxLength, QString(),
            QStringLiteral("Fine"));
        QCOMPARE(prompt.edtMask->width(), width);
        if (maxLength > 0)
            QCOMPARE(prompt.edtMask->maxLength(), maxLength);
    }

    void promptMasksAndDefault()
    {
        TFormPrompt password;
        // The mask "password" is a keyword that hides the typing. Other text, such as 999-AAA
        // below, ends up as an input mask with normal echo.
        password.Prepare(QStringLiteral("Password:"), 10, QStringLiteral("password"), QString());
        QCOMPARE(password.edtMask->echoMode(), QLineEdit::Password);

        TFormPrompt masked;
        masked.Prepare(QStringLiteral("Code:"), 0, QStringLiteral("999-AAA"), QStringLiteral("12"));
        QCOMPARE(masked.edtMask->echoMode(), QLineEdit::Normal);
        QVERIFY(!masked.edtMask->inputMask().isEmpty());

        TFormPrompt plain;
        // Trailing blanks are cut from the default, so "Fine   " appears as "Fine".
        plain.Prepare(QStringLiteral("Name:"), 8, QString(), QStringLiteral("Fine   "));
        QCOMPARE(plain.edtMask->text(), QStringLiteral("Fine"));
        QCOMPARE(plain.lblPrompt->text(), QStringLiteral("Name:"));
        QVERIFY(plain.btnOK->isDefault());
    }

    void promptInputResult()
    {
        OnNextModal([](QWidget* modal) {
            auto* prompt = qobject_cast<TFormPrompt*>(modal);
            QVERIFY(prompt);
            // Selects the default first, so the typed text replaces "Fine" instead of being added
            // to it.
            prompt->edtMask->selectAll();
            QTest::keyClicks(prompt->edtMask, QStringLiteral("2pt"));
            QTest::keyClick(prompt->edtMask, Qt::Key_Return);
        });
        QCOMPARE(TFormPrompt::PromptInput(QStringLiteral("Border:"), 8, QString(), QStringLiteral("Fine")),
            QStringLiteral("2pt"));

        // Leaving by Escape or by Cancel returns an empty string, not the default that was on
        // show.
        OnNextModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
        QCOMPARE(TFormPrompt::PromptInput(QStringLiteral("Border:"), 8, QString(), QStringLiteral("Fine")),
            QString());
        OnNextModal([](QWidget* modal) { qobject_cast<TFormPrompt*>(modal)->btnCancel->click(); });
        QCOMPARE(TFormPrompt::PromptInput(QStringLiteral("Border:"), 8, QString(), QStringLiteral("Fine")),
            QString());
        QVERIFY(!QApplication::activeModalWidget());
    }

    void messageBoxes_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<int>("icon");
        QTest::addColumn<int>("button");
        QTest::newRow("error") << 1 << int(QMessageBox::Critical) << int(QMessageBox::Ok);
        QTest::newRow("warning") << 2 << int(QMessageBox::Warning) << int(QMessageBox::Ok);
        QTest::newRow("plain") << 4 << int(QMessageBox::NoIcon) << int(QMessageBox::Ok);
    }

    void messageBoxes()
    {
        QFETCH(int, kind);
        QFETCH(int, icon);
        QFETCH(int, button);
        // Not called by name, but it has to be alive while ShowMsg runs, because it provides the
        // real boxes.
        vmr::ui::TWidgetUserInterface ui;
        QString shown;
        OnNextModal([&](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box);
            shown = box->text();
            QCOMPARE(int(box->icon()), icon);
            // Compares the whole button set, so an extra button fails too.
            QCOMPARE(int(box->standardButtons()), button);
            box->button(QMessageBox::StandardButton(button))->click();
        });
        vmr::common::ShowMsg(QStringLiteral("Printer offline|Check the cable"), kind);
        // Here the bar becomes a line break, whereas the status window uses it to set off a title.
        QCOMPARE(shown, QStringLiteral("Printer offline\nCheck the cable"));
    }

    void questions()
    {
        vmr::ui::TWidgetUserInterface ui;
        OnNextModal(
            [](QWidget* modal) { qobject_cast<QMessageBox*>(modal)->button(QMessageBox::Yes)->click(); });
        QVERIFY(vmr::common::ConfirmYesNo(QStringLiteral("Delete?")));
        // In a Yes/No box Escape counts as No.
        OnNextModal([](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); });
        QVERIFY(!vmr::common::ConfirmYesNo(QStringLiteral("Delete?")));
        OnNextModal([](QWidget* modal) {
            auto* box = qobject_cast<QMessageBox*>(modal);
            QVERIFY(box->button(QMessageBox::No) && box->button(QMessageBox::Cancel));
            // With No and Cancel both present, Escape must mean Cancel, so that it never discards
            // unsaved work as No would.
            QTest::keyClick(modal, Qt::Key_Escape);
        });
        QCOMPARE(vmr::common::AskYesNoCancel(QStringLiteral("Save?")), vmr::common::TYesNoCancel::Cancel);
    }
};

QTEST_MAIN(TestStatusPrompt)
#include "teststatusprompt.moc"
