/*
 * Lists the saved print profiles and edits one of them at a time. Reads and changes go through a
 * store object opened anew on the user's ini file, so the dialog keeps no copy of the profiles and
 * the edit fields are its only working state. Choosing a row loads that profile into the fields,
 * saving writes the fields back under the name they show, and a save or delete then rebuilds the
 * list from the store. When a profile is loaded, the printer must be set before the trays, because
 * the tray lists depend on it.
 */
#include "ui/TFormPrintProfiles.h"

#include "common/Exception.h"
#include "common/MachineInfo.h"
#include "common/Messages.h"
#include "print/Printers.h"
#include "print/TPrinterList.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace vmr::ui {

namespace {

print::TPrintProfiles Profiles()
{
    return print::TPrintProfiles(common::UserIniFileName());
}

} // namespace

TFormPrintProfiles::TFormPrintProfiles(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("frmPrintProfiles"));
    setWindowTitle(QStringLiteral("Print Profiles"));

    lstProfiles = new QListWidget(this);
    lstProfiles->setObjectName(QStringLiteral("lstProfiles"));
    lstProfiles->setMinimumWidth(160);
    edtName = new QLineEdit(this);
    edtName->setObjectName(QStringLiteral("edtName"));
    edtPattern = new QLineEdit(this);
    edtPattern->setObjectName(QStringLiteral("edtPattern"));
    edtPattern->setPlaceholderText(QStringLiteral("e.g. *_consult_*"));
    edtPattern->setToolTip(QStringLiteral("Reports whose file name matches print with this profile; "
                                          "* stands for any text, ? for one character"));
    cboPrinter = new QComboBox(this);
    cboPrinter->setObjectName(QStringLiteral("cboPrinter"));
    cboBin1 = new QComboBox(this);
    cboBin1->setObjectName(QStringLiteral("cboBin1"));
    cboBin2 = new QComboBox(this);
    cboBin2->setObjectName(QStringLiteral("cboBin2"));
    spnCopies = new QSpinBox(this);
    spnCopies->setObjectName(QStringLiteral("spnCopies"));
    spnCopies->setRange(1, 99);
    chkMoveToBackup = new QCheckBox(QStringLiteral("Move printed reports to the backup folder"), this);
    chkMoveToBackup->setObjectName(QStringLiteral("chkMoveToBackup"));
    chkDefault = new QCheckBox(QStringLiteral("Default profile for reports no pattern matches"), this);
    chkDefault->setObjectName(QStringLiteral("chkDefault"));
    lblError = new QLabel(this);
    lblError->setObjectName(QStringLiteral("lblError"));
    lblError->setWordWrap(true);
    lblError->setStyleSheet(QStringLiteral("color: #b00020"));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("&Name"), edtName);
    form->addRow(QStringLiteral("File-name &pattern"), edtPattern);
    form->addRow(QStringLiteral("P&rinter"), cboPrinter);
    form->addRow(QStringLiteral("Paper source for page &1"), cboBin1);
    form->addRow(QStringLiteral("Paper source for page &2"), cboBin2);
    form->addRow(QStringLiteral("&Copies"), spnCopies);
    form->addRow(chkMoveToBackup);
    form->addRow(chkDefault);
    form->addRow(lblError);

    btnNew = new QPushButton(QStringLiteral("New"), this);
    btnNew->setObjectName(QStringLiteral("btnNew"));
    btnSave = new QPushButton(QStringLiteral("Save"), this);
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnSave->setDefault(true);
    btnDelete = new QPushButton(QStringLiteral("Delete"), this);
    btnDelete->setObjectName(QStringLiteral("btnDelete"));
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnNew);
    buttons->addWidget(btnDelete);
    buttons->addStretch(1);
    buttons->addWidget(btnSave);
    buttons->addWidget(btnClose);

    auto* columns = new QHBoxLayout;
    columns->addWidget(lstProfiles);
    columns->addLayout(form, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns, 1);
    layout->addLayout(buttons);

    // The printer list is filled before the signals are connected, so adding the names does not
    // set off FillTrays; ShowProfile fills the trays later. The exception is caught here so that
    // the window still opens when the printers cannot be listed.
    try {
        print::Printers().Refresh();
        cboPrinter->addItems(print::Printers().Names());
    } catch (const common::Exception& e) {
        lblError->setText(e.Message());
    }
    connect(lstProfiles, &QListWidget::currentRowChanged, this, &TFormPrintProfiles::ProfileChosen);
    connect(cboPrinter, &QComboBox::currentIndexChanged, this, &TFormPrintProfiles::FillTrays);
    connect(btnNew, &QPushButton::clicked, this, &TFormPrintProfiles::btnNewClick);
    connect(btnSave, &QPushButton::clicked, this, &TFormPrintProfiles::btnSaveClick);
    connect(btnDelete, &QPushButton::clicked, this, &TFormPrintProfiles::btnDeleteClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    ReadProfiles(QString());
    // With no saved profile ReadProfiles has nothing to show, so the fields are set up for a new
    // one.
    if (lstProfiles->count() == 0)
        btnNewClick();
}

// Rebuilds the list and makes the named profile current, ignoring case; an empty name takes the
// first. The list's signals are blocked meanwhile, so the fields are not reloaded for rows in
// passing; ProfileChosen is called once at the end instead.
void TFormPrintProfiles::ReadProfiles(const QString& select)
{
    const QSignalBlocker blocker(lstProfiles);
    lstProfiles->clear();
    const QString defaultName = Profiles().DefaultName();
    for (const print::TPrintProfile& profile : Profiles().All()) {
        auto* item = new QListWidgetItem(profile.Name, lstProfiles);
        if (profile.Name.compare(defaultName, Qt::CaseInsensitive) == 0) {
            QFont font = item->font();
            font.setBold(true);
            item->setFont(font);
        }
        // The new item is already in the list here, so the count is 1 just for the first profile.
        // With profiles A and B and an empty name, A is made current at count 1 and B is passed
        // over at count 2.
        if (profile.Name.compare(select, Qt::CaseInsensitive) == 0
            || (select.isEmpty() && lstProfiles->count() == 1))
            lstProfiles->setCurrentItem(item);
    }
    ProfileChosen();
}

// findText gives -1 for a text that is not in the list, and the maximum turns that into entry 0.
// In the tray lists entry 0 is the empty one, so a tray the printer does not have falls back to
// it.
void TFormPrintProfiles::ChooseText(QComboBox* list, const QString& text)
{
    list->setCurrentIndex(std::max(0, list->findText(text)));
}

// Refills both tray lists for the current printer. The names shown before are remembered first, so
// that a tray of the same name stays chosen when the printer changes.
void TFormPrintProfiles::FillTrays()
{
    const QString bin1 = cboBin1->currentText();
    const QString bin2 = cboBin2->currentText();
    cboBin1->clear();
    cboBin2->clear();
    // The empty entry leaves the tray to the printer.
    cboBin1->addItem(QString());
    cboBin2->addItem(QString());
    if (cboPrinter->currentText().isEmpty())
        return;
    // The trays are asked for before the first name is added, so a failing printer leaves just the
    // empty entry in both lists.
    try {
        for (const print::TPaperBin& bin : print::PrinterTrays(cboPrinter->currentText()).Bins) {
            cboBin1->addItem(bin.Name);
            cboBin2->addItem(bin.Name);
        }
    } catch (const common::Exception& e) {
        lblError->setText(e.Message());
    }
    ChooseText(cboBin1, bin1);
    ChooseText(cboBin2, bin2);
}

void TFormPrintProfiles::ShowProfile(const print::TPrintProfile& profile)
{
    // Cleared first, because FillTrays below may put a message of its own here.
    lblError->clear();
    edtName->setText(profile.Name);
    edtPattern->setText(profile.Pattern);
    // A printer that is not installed now stays shown, so that saving keeps it.
    if (!profile.Printer.isEmpty() && cboPrinter->findText(profile.Printer) < 0)
        cboPrinter->addItem(profile.Printer);
    {
        // Blocked so that the trays are filled once, by the call below. That call is needed
        // anyway: the signal does not come when the printer stays the same.
        const QSignalBlocker blocker(cboPrinter);
        ChooseText(cboPrinter, profile.Printer);
    }
    FillTrays();
    ChooseText(cboBin1, profile.PaperSource1);
    ChooseText(cboBin2, profile.PaperSource2);
    spnCopies->setValue(profile.Copies);
    chkMoveToBackup->setChecked(profile.MoveToBackup);
    // The name is tested for being empty because a new profile's empty name would otherwise equal
    // an empty default name and tick the box.
    chkDefault->setChecked(
        !profile.Name.isEmpty() && profile.Name.compare(Profiles().DefaultName(), Qt::CaseInsensitive) == 0);
    btnDelete->setEnabled(Profiles().Find(profile.Name).has_value());
}

// Without a current row, or when the profile is no longer in the ini file, the fields stay as they
// are.
void TFormPrintProfiles::ProfileChosen()
{
    if (QListWidgetItem* item = lstProfiles->currentItem())
        if (const auto profile = Profiles().Find(item->text()))
            ShowProfile(*profile);
}

// Taking the current row away first keeps the list from pointing at a profile that the fields no
// longer show. The printer chosen at the moment is carried over into the new profile.
void TFormPrintProfiles::btnNewClick()
{
    lstProfiles->setCurrentRow(-1);
    ShowProfile({QString(), QString(), cboPrinter->currentText(), QString(), QString()});
    edtName->setFocus();
}

void TFormPrintProfiles::btnSaveClick()
{
    const print::TPrintProfile profile{edtName->text().trimmed(), edtPattern->text().trimmed(),
        cboPrinter->currentText(), cboBin1->currentText(), cboBin2->currentText(), spnCopies->value(),
        chkMoveToBackup->isChecked()};
    try {
        // One store object serves the save and the change of the default.
        print::TPrintProfiles profiles = Profiles();
        profiles.Save(profile);
        // Clearing the tick removes the default only when this very profile held it; another
        // profile's default stays untouched.
        if (chkDefault->isChecked())
            profiles.SetDefault(profile.Name);
        else if (profiles.DefaultName().compare(profile.Name, Qt::CaseInsensitive) == 0)
            profiles.SetDefault(QString());
    } catch (const common::Exception& e) {
        lblError->setText(e.Message());
        // The fields keep what was typed, so it can be corrected and saved again.
        return;
    }
    ReadProfiles(profile.Name);
}

// Goes by the name in the field, not by the row. A name that is not stored ends here without a
// question.
void TFormPrintProfiles::btnDeleteClick()
{
    const QString name = edtName->text().trimmed();
    if (!Profiles().Find(name)
        || !common::ConfirmYesNoDefaultNo(QStringLiteral("Delete the print profile \"%1\"?").arg(name)))
        return;
    try {
        Profiles().Remove(name);
    } catch (const common::Exception& e) {
        lblError->setText(e.Message());
        return;
    }
    ReadProfiles(QString());
    if (lstProfiles->count() == 0)
        btnNewClick();
}

} // namespace vmr::ui
