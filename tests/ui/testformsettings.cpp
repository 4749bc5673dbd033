/*
 * Checks the window in which the attachment key, the e-mail root and the print confirmation time
 * are set, first alone and then as the main window opens it. Each test starts in a new temporary
 * folder with no key in the environment, fills the entries, clicks Save and reads back the key
 * file, the settings or the recorded messages. The scripted user interface records questions and
 * messages and gives the answers queued in it. One test also starts the separate tool, to show
 * that another process can use the saved key.
 */
#include "TScriptedUserInterface.h"
#include "TestFiles.h"
#include "common/UserSettings.h"
#include "intake/IntakeSettings.h"
#include "ui/TFolderList.h"
#include "ui/TFormQVPrint.h"
#include "ui/TFormSettings.h"
#include "ui/TVmrApplication.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

using vmr::common::TYesNoCancel;
using vmr::testing::FileMode;
using vmr::testing::ReadAll;
using vmr::testing::TScriptedUserInterface;
using vmr::ui::TFormQVPrint;
using vmr::ui::TFormSettings;

namespace {

// The macro comes from the build and must be a string literal, since it is joined to the text
// after it at compile time.
const QString TestData = QStringLiteral(VELMORA_TEST_DATA "/intake/");
// The key of the fixture reports.bfe.
const QString FixtureKey = QStringLiteral("5f3c8a1e9b7d20c4e6a8f1b3d5c7e9a2");
// Compared in full with the recorded question, so a change of wording in the program has to be
// made here too.
const QString NoKeyQuestion = QStringLiteral("No attachment key is set, so the attachment cannot be "
                                             "decrypted.\nEnter the key shared with the senders in "
                                             "the Settings window.\nOpen the Settings window now?");

// Types the key as key events, so that limits set on the entries apply as they do for a user.
// Typed text is added to what an entry holds, hence the clearing first.
void EnterKey(TFormSettings& window, const QString& key, const QString& again)
{
    window.edtKey->clear();
    window.edtKeyAgain->clear();
    QTest::keyClicks(window.edtKey, key);
    QTest::keyClicks(window.edtKeyAgain, again);
}

} // namespace

class TestFormSettings : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> FDir;
    std::unique_ptr<TScriptedUserInterface> FUi;

    // Only the temporary folder itself exists at the start. The mail and appdata folders below it
    // are left for the program to create.
    QString Root() const { return FDir->filePath(QStringLiteral("mail")) + QLatin1Char('/'); }
    QString AppData() const { return FDir->filePath(QStringLiteral("appdata")); }
    QString UserKey() const { return AppData() + QStringLiteral("/velmora/attachment.key"); }

private slots:
    void init()
    {
        FDir = std::make_unique<QTemporaryDir>();
        FUi = std::make_unique<TScriptedUserInterface>();
        qputenv("AppData", QFile::encodeName(AppData()));
        // A key in the environment takes precedence over the saved one, so one set on the
        // developer's machine would change the results.
        qunsetenv(vmr::intake::AttachmentKeyVariable);
        vmr::intake::SetAttachmentKeyFile(QString());
        vmr::intake::SetIntakeSettingsFile(QString());
    }

    void cleanup()
    {
        FUi.reset();
        FDir.reset();
    }

    // Saved, the key is in the user's key file for this user alone; a new window and a new
    // process find it, and nothing shows more than its last four digits.
    void keySavedAndReloaded()
    {
        {
            TFormSettings window(Root());
            QVERIFY(window.lblKeyState->text().startsWith(QStringLiteral("Not set")));
            QVERIFY(window.lblKeyTarget->text().contains(UserKey()));
            QCOMPARE(window.spnConfirmSeconds->value(), 120);
            QCOMPARE(window.edtKey->echoMode(), QLineEdit::Password);
            EnterKey(window, FixtureKey, FixtureKey);
            window.spnConfirmSeconds->setValue(300);
            window.edtEmailRoot->setText(FDir->filePath(QStringLiteral("elsewhere")));
            QTest::mouseClick(window.btnSave, Qt::LeftButton);
            QCOMPARE(window.result(), int(QDialog::Accepted));
            QCOMPARE(window.ErrorText(), QString());
        }
        // The key is typed in lower case and stored in upper case with one newline: 32 digits and
        // 33 bytes in all.
        QCOMPARE(ReadAll(UserKey()), FixtureKey.toUpper().toLatin1() + "\n");
        QCOMPARE(FileMode(UserKey()), 0600);
        QCOMPARE(vmr::common::PrintConfirmSeconds(), 300);
        // With no parameter the saved root is used, with a separator added at its end. A root
        // given with /Path= comes before the saved one.
        QCOMPARE(TFormQVPrint::RootFromParameters({}), FDir->filePath(QStringLiteral("elsewhere/")));
        QCOMPARE(
            TFormQVPrint::RootFromParameters({QStringLiteral("/Path=/given")}), QStringLiteral("/given/"));

        TFormSettings again(Root());
        QCOMPARE(again.lblKeyState->text(),
            QStringLiteral("Set, ending in …E9A2\n(from the key file ") + UserKey() + QStringLiteral(")"));
        QCOMPARE(again.spnConfirmSeconds->value(), 300);
        QVERIFY(again.edtKey->text().isEmpty());

        QTemporaryDir out;
        QProcess tool;
        // The tool gets a copy of this environment with AppData pointing at the test folder and
        // the key variable removed, so it has to find the key in the saved file.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("AppData"), AppData());
        environment.remove(QLatin1String(vmr::intake::AttachmentKeyVariable));
        tool.setProcessEnvironment(environment);
        tool.start(QStringLiteral(VELMORA_TOOL),
            {QStringLiteral("decrypt"), TestData + QStringLiteral("reports.bfe"),
                out.filePath(QStringLiteral("r.zip"))});
        QVERIFY(tool.waitForFinished(30000));
        QCOMPARE(tool.exitCode(), 0);
        QCOMPARE(ReadAll(out.filePath(QStringLiteral("r.zip"))),
            ReadAll(TestData + QStringLiteral("reports.zip")));
    }

    // A key saved while another place takes precedence is saved, and the user is told
    // which key is used.
    void keyHiddenByTheEnvironmentIsSaidSo()
    {
        // This key ends in other digits than the fixture key, so the label shows which of the two
        // is in use: EEFF here, E9A2 for the saved one.
        qputenv(vmr::intake::AttachmentKeyVariable, "00112233445566778899aabbccddeeff");
        TFormSettings window(Root());
        QCOMPARE(window.lblKeyState->text(),
            QStringLiteral("Set, ending in …EEFF\n(from the environment variable VELMORA_ATTACHMENT_KEY)"));
        EnterKey(window, FixtureKey, FixtureKey);
        QTest::mouseClick(window.btnSave, Qt::LeftButton);
        QCOMPARE(window.result(), int(QDialog::Accepted));
        QCOMPARE(ReadAll(UserKey()), FixtureKey.toUpper().toLatin1() + "\n");
        QCOMPARE(FUi->Messages.size(), 1);
        QCOMPARE(FUi->Messages.first().second,
            QStringLiteral("The key was saved to ") + UserKey()
                + QStringLiteral(",\nbut the key from the environment variable VELMORA_ATTACHMENT_KEY takes "
                                 "precedence over it and is used instead."));
    }

    void pastedKeyFillsBothEntries()
    {
        // The clipboard holds 35 characters: two spaces, the 32 digits and a newline. Saving works
        // only if the blanks are dropped and both entries receive the same key.
        QApplication::clipboard()->setText(QStringLiteral("  ") + FixtureKey + QStringLiteral("\n"));
        TFormSettings window(Root());
        QTest::mouseClick(window.btnPasteKey, Qt::LeftButton);
        QTest::mouseClick(window.btnSave, Qt::LeftButton);
        QCOMPARE(window.result(), int(QDialog::Accepted));
        QCOMPARE(ReadAll(UserKey()), FixtureKey.toUpper().toLatin1() + "\n");
    }

    void refused_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("again");
        QTest::addColumn<QString>("root");
        QTest::addColumn<QString>("error");
        const QString root = QStringLiteral("/tmp/mail");
        const QString notHex
            = QStringLiteral("The attachment key must be 32 hexadecimal digits (0-9, A-F); the key "
                             "entered has %1 characters.\nNothing was saved.");
        // Both entries have 32 hexadecimal digits and differ only in the last one, 2 against 0, so
        // nothing but the comparison of the two can refuse them.
        QTest::newRow("entries differ")
            << FixtureKey << FixtureKey.left(31) + QLatin1Char('0') << root
            << QStringLiteral("The two entries of the key differ. Type the key twice, "
                              "or paste it.");
        QTest::newRow("too short") << FixtureKey.left(30) << FixtureKey.left(30) << root << notHex.arg(30);
        // The length is right and only the characters are wrong, so the message reports 32
        // characters and still refuses the key.
        QTest::newRow("not hexadecimal")
            << QStringLiteral("x").repeated(32) << QStringLiteral("x").repeated(32) << root << notHex.arg(32);
        // A single space counts as no folder. The key in this row is valid, so it also shows that
        // a good key is not saved when another entry is refused.
        QTest::newRow("no e-mail root")
            << FixtureKey << FixtureKey << QStringLiteral(" ")
            << QStringLiteral("Enter the folder under which the e-mail folders are "
                              "kept.");
    }

    // A refusal says why, keeps the window open and saves nothing at all.
    void refused()
    {
        QFETCH(QString, key);
        QFETCH(QString, again);
        QFETCH(QString, root);
        QFETCH(QString, error);
        TFormSettings window(Root());
        window.show();
        EnterKey(window, key, again);
        window.edtEmailRoot->setText(root);
        // Differs from the 120 that applies when nothing is saved, so a partly saved window would
        // show in the check of PrintConfirmSeconds below.
        window.spnConfirmSeconds->setValue(600);
        QTest::mouseClick(window.btnSave, Qt::LeftButton);
        QCOMPARE(window.ErrorText(), error);
        QVERIFY(window.isVisible());
        QVERIFY(!QFile::exists(UserKey()));
        QCOMPARE(vmr::common::PrintConfirmSeconds(), 120);
        // The message must not give away the key, not even its first eight digits.
        QVERIFY(!window.ErrorText().contains(FixtureKey.left(8)));
    }

    // Process without a key asks to open the window; the key set there decrypts the
    // attachment at once.
    void processWithoutKeyOffersSettings()
    {
        // The constructor creates the inbox, which has to exist here because QFile::copy does not
        // make folders.
        TFormQVPrint main(Root());
        QVERIFY(QFile::copy(
            TestData + QStringLiteral("reports.bfe"), main.InboxPath() + QStringLiteral("a.bfe")));
        main.cxShellEmail->Refresh();
        main.cxShellEmail->FindItem(QStringLiteral("a.bfe"))->setSelected(true);

        FUi->Answers = {TYesNoCancel::No};
        main.ProcessEmail();
        QCOMPARE(FUi->Questions, QStringList{NoKeyQuestion});
        QVERIFY(QFile::exists(main.InboxPath() + QStringLiteral("a.bfe")));

        FUi->Answers = {TYesNoCancel::Yes};
        bool shown = false;
        // ProcessEmail does not return while the Settings window is open. The timer is therefore
        // set beforehand and fires in the event loop of that window, where the lambda fills it in
        // and saves.
        QTimer::singleShot(0, this, [&] {
            auto* window = qobject_cast<TFormSettings*>(QApplication::activeModalWidget());
            QVERIFY(window);
            shown = true;
            EnterKey(*window, FixtureKey, FixtureKey);
            QTest::mouseClick(window->btnSave, Qt::LeftButton);
        });
        main.ProcessEmail();
        // A failed QVERIFY in the lambda leaves only the lambda, so this flag tells whether the
        // window was really found.
        QVERIFY(shown);
        QVERIFY(!QFile::exists(main.InboxPath() + QStringLiteral("a.bfe")));
        QVERIFY(!QDir(main.ReportsPath()).entryList(QDir::Files).isEmpty());
        QVERIFY(FUi->Messages.isEmpty());
    }

    // The Settings button sits beside About; a root saved there is where the lists go.
    void settingsButtonChangesTheRoot()
    {
        TFormQVPrint main(Root());
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QCOMPARE(main.btnSettings->text(), QStringLiteral("Settings"));
        QVERIFY(main.btnSettings->geometry().right() < main.btnAbout->geometry().left());
        QCOMPARE(main.btnSettings->y(), main.btnAbout->y());

        const QString other = FDir->filePath(QStringLiteral("other")) + QLatin1Char('/');
        QTimer::singleShot(0, this, [&] {
            auto* window = qobject_cast<TFormSettings*>(QApplication::activeModalWidget());
            QVERIFY(window);
            // The window must open with the root in use now, not with an empty entry.
            QCOMPARE(window->edtEmailRoot->text(), Root());
            window->edtEmailRoot->setText(other);
            QTest::mouseClick(window->btnSave, Qt::LeftButton);
        });
        QTest::mouseClick(main.btnSettings, Qt::LeftButton);
        QCOMPARE(main.RootPath(), other);
        QCOMPARE(main.cxShellEmail->Folder() + QLatin1Char('/'), other + QStringLiteral("email/inbox/"));
        // Changing the root also creates the folders below the new one, not just the inbox that
        // the list shows.
        QVERIFY(QFileInfo(other + QStringLiteral("email/reports")).isDir());
    }
};

int main(int argc, char* argv[])
{
    // Made by hand where QTEST_MAIN would create a plain QApplication, so the tests run under the
    // program's own application class. It must exist before any widget does.
    vmr::ui::TVmrApplication app(argc, argv);
    TestFormSettings test;
    return QTest::qExec(&test, argc, argv);
}
#include "testformsettings.moc"
