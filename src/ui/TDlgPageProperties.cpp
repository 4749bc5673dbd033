#include "ui/TDlgPageProperties.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QVBoxLayout>
#include <cmath>

namespace vmr::ui {

namespace {

QDoubleSpinBox* Inches(QWidget* parent, double minimum, double maximum)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setRange(minimum, maximum);
    box->setDecimals(2);
    box->setSingleStep(0.25);
    box->setSuffix(QStringLiteral(" in"));
    return box;
}

int Twips(const QDoubleSpinBox* box)
{
    return static_cast<int>(std::lround(box->value() * 1440.0));
}

} // namespace

TDlgPageProperties::TDlgPageProperties(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Page Properties"));
    auto* paper = new QGroupBox(QStringLiteral("Paper"), this);
    auto* paperForm = new QFormLayout(paper);
    edtWidth = Inches(paper, 1, 22);
    edtHeight = Inches(paper, 1, 22);
    chkLandscape = new QCheckBox(QStringLiteral("&Landscape"), paper);
    paperForm->addRow(QStringLiteral("&Width:"), edtWidth);
    paperForm->addRow(QStringLiteral("&Height:"), edtHeight);
    paperForm->addRow(QString(), chkLandscape);
    auto* margins = new QGroupBox(QStringLiteral("Margins"), this);
    auto* marginForm = new QFormLayout(margins);
    edtLeft = Inches(margins, 0, 10);
    edtRight = Inches(margins, 0, 10);
    edtTop = Inches(margins, 0, 10);
    edtBottom = Inches(margins, 0, 10);
    edtHeader = Inches(margins, 0, 10);
    edtFooter = Inches(margins, 0, 10);
    marginForm->addRow(QStringLiteral("Le&ft:"), edtLeft);
    marginForm->addRow(QStringLiteral("&Right:"), edtRight);
    marginForm->addRow(QStringLiteral("&Top:"), edtTop);
    marginForm->addRow(QStringLiteral("&Bottom:"), edtBottom);
    marginForm->addRow(QStringLiteral("H&eader:"), edtHeader);
    marginForm->addRow(QStringLiteral("F&ooter:"), edtFooter);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(paper);
    layout->addWidget(margins);
    layout->addWidget(buttons);
}

void TDlgPageProperties::Load(const reports::TPageHeader& header)
{
    edtWidth->setValue(header.PageWidth / 1440.0);
    edtHeight->setValue(header.PageHeight / 1440.0);
    chkLandscape->setChecked(header.Landscape);
    edtLeft->setValue(header.LeftMargin / 1440.0);
    edtRight->setValue(header.RightMargin / 1440.0);
    edtTop->setValue(header.TopMargin / 1440.0);
    edtBottom->setValue(header.BottomMargin / 1440.0);
    edtHeader->setValue(header.MarginHeader / 1440.0);
    edtFooter->setValue(header.MarginFooter / 1440.0);
}

void TDlgPageProperties::Store(reports::TPageHeader& header) const
{
    header.PageWidth = Twips(edtWidth);
    header.PageHeight = Twips(edtHeight);
    header.Landscape = chkLandscape->isChecked();
    header.LeftMargin = Twips(edtLeft);
    header.RightMargin = Twips(edtRight);
    header.TopMargin = Twips(edtTop);
    header.BottomMargin = Twips(edtBottom);
    header.MarginHeader = Twips(edtHeader);
    header.MarginFooter = Twips(edtFooter);
}

bool TDlgPageProperties::Execute(QWidget* parent, reports::TPageHeader& header)
{
    TDlgPageProperties dialog(parent);
    dialog.Load(header);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    const reports::TPageHeader before = header;
    dialog.Store(header);
    return !(header == before);
}

} // namespace vmr::ui
