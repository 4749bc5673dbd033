#include "ui/TfrmPrintDialog.h"

#include "common/Exception.h"
#include "common/MachineInfo.h"
#include "common/TextUtils.h"
#include "print/Printers.h"
#include "print/TPrintChoices.h"
#include "print/TPrintProfiles.h"
#include "print/TPrinterList.h"
#include "ui/Icons.h"
#include "ui/TFormPrintProfiles.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <utility>

namespace vmr::ui {

TfrmPrintDialog::TfrmPrintDialog(QWidget* parent)
    : QDialog(parent,
        Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
            | Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("frmPrintDialog"));
    setWindowTitle(QStringLiteral("Printer Selection"));
    setFont(QFont(QStringLiteral("Segoe UI")));

    pnlBase = new QGroupBox(this);
    pnlBase->setObjectName(QStringLiteral("pnlBase"));
    auto makeList = [this](const char* name) {
        auto* list = new QComboBox(pnlBase);
        list->setObjectName(QLatin1String(name));
        list->setEditable(false);
        return list;
    };
    lblPrinter = new QLabel(QStringLiteral("Printer"), pnlBase);
    cboPrinter = makeList("cboPrinter");
    lblBin1 = new QLabel(QStringLiteral("Paper source for page 1"), pnlBase);
    cboBin1 = makeList("cboBin1");
    lblBin2 = new QLabel(QStringLiteral("Paper source for page 2"), pnlBase);
    cboBin2 = makeList("cboBin2");
    const QString laterPages = QStringLiteral("Used for page 2 and every later page");
    lblBin2->setToolTip(laterPages);
    cboBin2->setToolTip(laterPages);
    btnRefresh = new QToolButton(pnlBase);
    btnRefresh->setObjectName(QStringLiteral("btnRefresh"));
    btnRefresh->setIcon(GlyphIcon(QStringLiteral("\u21bb")));
    btnRefresh->setToolTip(QStringLiteral("Read the installed printers again"));
    btnRefresh->setAutoRaise(true);
    lblNoPrinters = new QLabel(QStringLiteral("No printers defined on this computer. Add a printer in the "
                                              "system's printer settings (or at http://localhost:631), "
                                              "then press Refresh."),
        this);
    lblNoPrinters->setObjectName(QStringLiteral("lblNoPrinters"));
    lblNoPrinters->setWordWrap(true);
    lblNoPrinters->setVisible(false);
    lblCopies = new QLabel(QStringLiteral("Copies"), pnlBase);
    edtCopies = new QLineEdit(QStringLiteral("1"), pnlBase);
    edtCopies->setObjectName(QStringLiteral("edtCopies"));
    edtCopies->setMaxLength(2);
    // Digits only: a typed sign would print nothing.
    edtCopies->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,2}")), edtCopies));
    edtCopies->setMaximumWidth(48);
    lblPrinter->setBuddy(cboPrinter);
    lblBin1->setBuddy(cboBin1);
    lblBin2->setBuddy(cboBin2);
    lblCopies->setBuddy(edtCopies);

    auto* grid = new QGridLayout(pnlBase);
    grid->addWidget(lblPrinter, 0, 0);
    grid->addWidget(cboPrinter, 0, 1);
    grid->addWidget(btnRefresh, 0, 2);
    grid->addWidget(lblBin1, 1, 0);
    grid->addWidget(cboBin1, 1, 1, 1, 2);
    grid->addWidget(lblBin2, 2, 0);
    grid->addWidget(cboBin2, 2, 1, 1, 2);
    grid->addWidget(lblCopies, 3, 0);
    grid->addWidget(edtCopies, 3, 1, Qt::AlignLeft);
    grid->setColumnStretch(1, 1);

    btnProfiles = new QPushButton(QStringLiteral("Profiles..."), this);
    btnProfiles->setObjectName(QStringLiteral("btnProfiles"));
    btnProfiles->setToolTip(QStringLiteral("Edit the saved print profiles"));
    btnSaveProfile = new QPushButton(QStringLiteral("Save as Profile..."), this);
    btnSaveProfile->setObjectName(QStringLiteral("btnSaveProfile"));
    btnSaveProfile->setToolTip(
        QStringLiteral("Save this printer, its trays and the copies as a print profile"));
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnProfiles);
    buttons->addWidget(btnSaveProfile);
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 8);
    layout->addWidget(pnlBase, 1);
    layout->addWidget(lblNoPrinters);
    layout->addLayout(buttons);
    resize(460, 213);

    connect(cboPrinter, &QComboBox::currentIndexChanged, this, &TfrmPrintDialog::cboPrinterChange);
    connect(btnOK, &QPushButton::clicked, this, &TfrmPrintDialog::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmPrintDialog::btnCancelClick);
    connect(btnProfiles, &QPushButton::clicked, this, &TfrmPrintDialog::btnProfilesClick);
    connect(btnSaveProfile, &QPushButton::clicked, this, &TfrmPrintDialog::btnSaveProfileClick);
    connect(btnRefresh, &QToolButton::clicked, this, &TfrmPrintDialog::RefreshPrinters);
    try {
        RefreshPrinters();
    } catch (const common::Exception&) {
        // Made at program start: the print system's trouble is told when the dialog opens.
    }
}

int TfrmPrintDialog::exec()
{
    RefreshPrinters();
    const QString report = std::exchange(FProfileReport, QString());
    if (!report.isEmpty())
        ApplyProfile(report);
    return QDialog::exec();
}

void TfrmPrintDialog::OfferProfileFor(const QString& reportFileName)
{
    FProfileReport = reportFileName;
}

void TfrmPrintDialog::ApplyProfile(const QString& reportFileName)
{
    const auto profile = print::TPrintProfiles(common::UserIniFileName()).ForReport(reportFileName);
    if (!profile || cboPrinter->findText(profile->Printer, Qt::MatchFixedString) < 0)
        return;
    cboPrinter->setCurrentIndex(cboPrinter->findText(profile->Printer, Qt::MatchFixedString));
    ChooseText(cboBin1, profile->PaperSource1);
    ChooseText(cboBin2, profile->PaperSource2);
    edtCopies->setText(QString::number(profile->Copies));
}

void TfrmPrintDialog::ShowProfiles(const QString& newProfileName)
{
    TFormPrintProfiles profiles(this);
    if (!newProfileName.isNull()) {
        const int copies = common::StrToIntSafe(edtCopies->text());
        profiles.ShowProfile({newProfileName, QString(), cboPrinter->currentText(), cboBin1->currentText(),
            cboBin2->currentText(), copies == 0 ? 1 : copies});
    }
    profiles.exec();
}

void TfrmPrintDialog::btnSaveProfileClick()
{
    ShowProfiles(QStringLiteral(""));
}

void TfrmPrintDialog::btnProfilesClick()
{
    ShowProfiles(QString());
}

QString TfrmPrintDialog::PrinterToOffer(const QString& kept) const
{
    const QStringList installed = print::Printers().Names();
    const auto installedName = [&installed](const QString& name) {
        for (const QString& printer : installed)
            if (!name.isEmpty() && printer.compare(name, Qt::CaseInsensitive) == 0)
                return printer;
        return QString();
    };
    QString offer = installedName(kept);
    if (offer.isEmpty())
        offer = installedName(print::TPrintChoices(common::UserIniFileName()).LastPrinter());
    if (offer.isEmpty())
        offer = print::Printers().CurrentName();
    return offer;
}

void TfrmPrintDialog::RefreshPrinters()
{
    const QString printer = cboPrinter->currentText();
    const QString bin1 = cboBin1->currentText();
    const QString bin2 = cboBin2->currentText();
    const QString copies = edtCopies->text();
    print::Printers().Refresh();
    const QString offer = PrinterToOffer(printer);
    {
        const QSignalBlocker blocker(cboPrinter);
        cboPrinter->clear();
        cboPrinter->addItems(print::Printers().Names());
        cboPrinter->setCurrentIndex(cboPrinter->findText(offer));
    }
    lblNoPrinters->setVisible(cboPrinter->count() == 0);
    if (cboPrinter->currentIndex() < 0) {
        cboBin1->clear();
        cboBin2->clear();
        return;
    }
    cboPrinterChange();
    if (offer == printer) {
        ChooseText(cboBin1, bin1);
        ChooseText(cboBin2, bin2);
        edtCopies->setText(copies);
    }
}

void TfrmPrintDialog::ChooseText(QComboBox* list, const QString& text)
{
    const int index = list->findText(text);
    if (index >= 0)
        list->setCurrentIndex(index);
}

void TfrmPrintDialog::ApplyRememberedChoice(const QString& printer)
{
    print::TPrinterChoice choice;
    if (!print::TPrintChoices(common::UserIniFileName()).Find(printer, choice))
        return;
    ChooseText(cboBin1, choice.PaperSource1);
    ChooseText(cboBin2, choice.PaperSource2);
    edtCopies->setText(QString::number(choice.Copies));
}

void TfrmPrintDialog::showEvent(QShowEvent* event)
{
    // Shown again where it was: centring anew would move it by its frame each time.
    if (!FPlacement.isEmpty())
        restoreGeometry(FPlacement);
    QDialog::showEvent(event);
}

void TfrmPrintDialog::hideEvent(QHideEvent* event)
{
    FPlacement = saveGeometry();
    QDialog::hideEvent(event);
}

void TfrmPrintDialog::FillBins(QComboBox* list)
{
    list->clear();
    for (const print::TPaperBin& bin : print::PaperBinNames())
        list->addItem(bin.Name, bin.Number);
}

void TfrmPrintDialog::cboPrinterChange()
{
    const QString printer = cboPrinter->currentText();
    if (common::IsBlank(printer))
        return;
    cboBin1->clear();
    cboBin2->clear();
    print::SelectPrinter(printer);
    FillBins(cboBin1);
    FillBins(cboBin2);
    ApplyRememberedChoice(printer);
}

void TfrmPrintDialog::btnOKClick()
{
    const QString printer = cboPrinter->currentText();
    if (common::IsBlank(printer))
        throw common::EVmrError(QStringLiteral("Please select a printer"));
    // The choices stay as they were when the printer cannot be made current.
    print::SelectPrinter(printer);
    const int copies = common::StrToIntSafe(edtCopies->text());
    FPrinterName = printer;
    FPaperSource1 = cboBin1->currentText();
    FPaperSource2 = cboBin2->currentText();
    FCopies = copies == 0 ? 1 : copies;
    try {
        print::TPrintChoices(common::UserIniFileName())
            .Remember(printer, {FPaperSource1, FPaperSource2, FCopies});
    } catch (const common::Exception&) {
        // Remembering is a convenience: a settings file that cannot be written must not stop
        // the print.
    }
    accept();
}

void TfrmPrintDialog::btnCancelClick()
{
    reject();
}

} // namespace vmr::ui
