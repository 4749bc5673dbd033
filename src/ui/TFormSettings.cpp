#include "ui/TFormSettings.h"

#include "common/Exception.h"
#include "common/FileUtils.h"
#include "common/MachineInfo.h"
#include "common/Messages.h"
#include "common/StartupSettings.h"
#include "common/UserSettings.h"
#include "intake/AttachmentKeyStore.h"
#include "intake/IntakeSettings.h"

#include <QClipboard>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vmr::ui {

namespace {

QLabel* PathLabel(const QString& objectName, QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setObjectName(objectName);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    return label;
}

QLineEdit* KeyEdit(const QString& objectName, const QString& placeholder, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(objectName);
    edit->setEchoMode(QLineEdit::Password);
    edit->setPlaceholderText(placeholder);
    edit->setMaxLength(64);
    return edit;
}

// A form label whose mnemonic moves the focus to buddy.
QLabel* BuddyLabel(const QString& text, QWidget* buddy)
{
    auto* label = new QLabel(text, buddy->parentWidget());
    label->setBuddy(buddy);
    return label;
}

QString OrNone(const QString& path)
{
    return path.isEmpty() ? QStringLiteral("(none found)") : path;
}

} // namespace

TFormSettings::TFormSettings(const QString& emailRoot, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmSettings"));
    setWindowTitle(QStringLiteral("Settings"));

    auto* places = new QGroupBox(QStringLiteral("Where the settings live"), this);
    lblAdsIni = PathLabel(QStringLiteral("lblAdsIni"), places);
    lblAdsIni->setText(OrNone(common::gAdsIniPath));
    lblUserIni = PathLabel(QStringLiteral("lblUserIni"), places);
    try {
        lblUserIni->setText(common::UserIniFileName());
    } catch (const std::exception& e) {
        lblUserIni->setText(QString::fromUtf8(e.what()));
    }
    auto* placesForm = new QFormLayout(places);
    placesForm->addRow(QStringLiteral("Installation settings:"), lblAdsIni);
    placesForm->addRow(QStringLiteral("Your settings:"), lblUserIni);

    auto* keyBox = new QGroupBox(QStringLiteral("Attachment key"), this);
    lblKeyState = PathLabel(QStringLiteral("lblKeyState"), keyBox);
    lblKeyTarget = PathLabel(QStringLiteral("lblKeyTarget"), keyBox);
    lblKeyTarget->setForegroundRole(QPalette::PlaceholderText);
    edtKey = KeyEdit(QStringLiteral("edtKey"), QStringLiteral("32 hexadecimal digits"), keyBox);
    edtKeyAgain = KeyEdit(QStringLiteral("edtKeyAgain"), QStringLiteral("the same key again"), keyBox);
    btnPasteKey = new QPushButton(QStringLiteral("&Paste Key"), keyBox);
    btnPasteKey->setObjectName(QStringLiteral("btnPasteKey"));
    btnPasteKey->setAutoDefault(false);
    auto* keyRow = new QHBoxLayout;
    keyRow->addWidget(edtKey, 1);
    keyRow->addWidget(btnPasteKey);
    auto* keyForm = new QFormLayout(keyBox);
    keyForm->addRow(QStringLiteral("Current key:"), lblKeyState);
    keyForm->addRow(BuddyLabel(QStringLiteral("New &key:"), edtKey), keyRow);
    keyForm->addRow(BuddyLabel(QStringLiteral("&Repeat it:"), edtKeyAgain), edtKeyAgain);
    keyForm->addRow(lblKeyTarget);

    auto* otherBox = new QGroupBox(QStringLiteral("Folders and printing"), this);
    edtEmailRoot = new QLineEdit(common::AddBackslash(emailRoot), otherBox);
    edtEmailRoot->setObjectName(QStringLiteral("edtEmailRoot"));
    edtEmailRoot->setToolTip(
        QStringLiteral("The inbox, reports, backup and temp folders are under email/ here"));
    btnBrowseRoot = new QPushButton(QStringLiteral("&Browse…"), otherBox);
    btnBrowseRoot->setObjectName(QStringLiteral("btnBrowseRoot"));
    btnBrowseRoot->setAutoDefault(false);
    auto* rootRow = new QHBoxLayout;
    rootRow->addWidget(edtEmailRoot, 1);
    rootRow->addWidget(btnBrowseRoot);
    spnConfirmSeconds = new QSpinBox(otherBox);
    spnConfirmSeconds->setObjectName(QStringLiteral("spnConfirmSeconds"));
    spnConfirmSeconds->setRange(common::MinimumPrintConfirmSeconds, common::MaximumPrintConfirmSeconds);
    spnConfirmSeconds->setSuffix(QStringLiteral(" seconds"));
    spnConfirmSeconds->setToolTip(
        QStringLiteral("A report whose print jobs the printer has not completed by then is reported as not "
                       "confirmed"));
    try {
        spnConfirmSeconds->setValue(common::PrintConfirmSeconds());
    } catch (const std::exception&) {
        spnConfirmSeconds->setValue(common::DefaultPrintConfirmSeconds);
    }
    auto* otherForm = new QFormLayout(otherBox);
    otherForm->addRow(BuddyLabel(QStringLiteral("&E-mail root:"), edtEmailRoot), rootRow);
    otherForm->addRow(
        BuddyLabel(QStringLiteral("&Wait for printing:"), spnConfirmSeconds), spnConfirmSeconds);

    lblError = new QLabel(this);
    lblError->setObjectName(QStringLiteral("lblError"));
    lblError->setStyleSheet(QStringLiteral("color: #b00020;"));
    lblError->hide();

    auto* buttons = new QDialogButtonBox(this);
    btnSave = buttons->addButton(QStringLiteral("&Save"), QDialogButtonBox::AcceptRole);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setDefault(true);
    btnCancel = buttons->addButton(QDialogButtonBox::Cancel);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    auto* layout = new QVBoxLayout(this);
    // The window grows with a refusal's text instead of squeezing the groups.
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    layout->addWidget(places);
    layout->addWidget(keyBox);
    layout->addWidget(otherBox);
    layout->addWidget(lblError);
    layout->addStretch(1);
    layout->addWidget(buttons);

    connect(btnSave, &QPushButton::clicked, this, &TFormSettings::btnSaveClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(btnPasteKey, &QPushButton::clicked, this, &TFormSettings::btnPasteKeyClick);
    connect(btnBrowseRoot, &QPushButton::clicked, this, &TFormSettings::btnBrowseRootClick);

    ShowKeyState();
    resize(620, sizeHint().height());
}

QString TFormSettings::EmailRoot() const
{
    return common::AddBackslash(edtEmailRoot->text().trimmed());
}

QString TFormSettings::ErrorText() const
{
    return lblError->isHidden() ? QString() : lblError->text();
}

void TFormSettings::ShowKeyState()
{
    try {
        const QString ending = intake::AttachmentKeyEnding();
        if (ending.isEmpty())
            lblKeyState->setText(
                QStringLiteral("Not set: attachments cannot be decrypted until the key is entered here."));
        else
            lblKeyState->setText(QStringLiteral("Set, ending in ") + ending + QStringLiteral("\n(from ")
                + intake::AttachmentKeySource() + QStringLiteral(")"));
    } catch (const std::exception& e) {
        lblKeyState->setText(QStringLiteral("Not usable: ") + QString::fromUtf8(e.what()));
        lblKeyState->setWordWrap(true);
    }
    const intake::TKeyFileTarget target = intake::AttachmentKeyTarget();
    lblKeyTarget->setText(QStringLiteral("A new key is saved to ") + target.Path
        + (target.Shared ? QStringLiteral(",\nreadable by the group velmora.")
                         : QStringLiteral(",\nreadable only by you.")));
}

void TFormSettings::Refuse(const QString& message)
{
    lblError->setText(message);
    lblError->show();
}

void TFormSettings::btnSaveClick()
{
    const QString key = edtKey->text().trimmed();
    const QString again = edtKeyAgain->text().trimmed();
    if (key != again) {
        Refuse(QStringLiteral("The two entries of the key differ. Type the key twice, or paste it."));
        edtKeyAgain->setFocus();
        return;
    }
    if (edtEmailRoot->text().trimmed().isEmpty()) {
        Refuse(QStringLiteral("Enter the folder under which the e-mail folders are kept."));
        edtEmailRoot->setFocus();
        return;
    }
    try {
        if (!key.isEmpty())
            intake::ParseAttachmentKey(key, QStringLiteral("the Settings window"));
    } catch (const common::Exception&) {
        Refuse(QStringLiteral("The attachment key must be 32 hexadecimal digits (0-9, A-F); the key entered "
                              "has %1 characters.\nNothing was saved.")
                   .arg(key.size()));
        edtKey->setFocus();
        return;
    }
    QString savedTo;
    try {
        if (!key.isEmpty())
            savedTo = intake::SaveAttachmentKey(key).Path;
        common::SaveEmailRoot(EmailRoot());
        common::SavePrintConfirmSeconds(spnConfirmSeconds->value());
    } catch (const std::exception& e) {
        Refuse(QString::fromUtf8(e.what()));
        return;
    }
    edtKey->clear();
    edtKeyAgain->clear();
    lblError->hide();
    ShowKeyState();
    const QString source = intake::AttachmentKeySource();
    if (!savedTo.isEmpty() && !source.endsWith(savedTo))
        common::ShowMsg(QStringLiteral("The key was saved to ") + savedTo
                + QStringLiteral(",|but the key from ") + source
                + QStringLiteral(" takes precedence over it and is used instead."),
            common::TMsgKind::Warning);
    accept();
}

void TFormSettings::btnPasteKeyClick()
{
    const QString text = QGuiApplication::clipboard()->text().trimmed();
    edtKey->setText(text);
    edtKeyAgain->setText(text);
}

void TFormSettings::btnBrowseRootClick()
{
    const QString folder = QFileDialog::getExistingDirectory(
        this, QStringLiteral("E-mail root"), edtEmailRoot->text().trimmed());
    if (!folder.isEmpty())
        edtEmailRoot->setText(common::AddBackslash(folder));
}

} // namespace vmr::ui
