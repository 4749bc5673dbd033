#include "ui/TfrmPrintDialog.h"

#include "common/Exception.h"
#include "common/TextUtils.h"
#include "print/Printers.h"
#include "print/TPrinterList.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSignalBlocker>
#include <QVBoxLayout>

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
    grid->addWidget(lblBin1, 1, 0);
    grid->addWidget(cboBin1, 1, 1);
    grid->addWidget(lblBin2, 2, 0);
    grid->addWidget(cboBin2, 2, 1);
    grid->addWidget(lblCopies, 3, 0);
    grid->addWidget(edtCopies, 3, 1, Qt::AlignLeft);
    grid->setColumnStretch(1, 1);

    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("Cancel"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(10, 10, 10, 8);
    layout->addWidget(pnlBase, 1);
    layout->addLayout(buttons);
    resize(399, 213);

    {
        const QSignalBlocker blocker(cboPrinter);
        print::TPrinterList& printers = print::Printers();
        cboPrinter->addItems(printers.Names());
        cboPrinter->setCurrentIndex(cboPrinter->findText(printers.CurrentName()));
    }
    connect(cboPrinter, &QComboBox::currentIndexChanged, this, &TfrmPrintDialog::cboPrinterChange);
    connect(btnOK, &QPushButton::clicked, this, &TfrmPrintDialog::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmPrintDialog::btnCancelClick);
    cboPrinterChange();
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
    accept();
}

void TfrmPrintDialog::btnCancelClick()
{
    reject();
}

} // namespace vmr::ui
