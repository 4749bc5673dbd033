#include "ui/TDlgParagraph.h"

#include "reports/layout/TabStops.h"
#include "reports/model/DocumentProperties.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QTextCursor>
#include <QTextEdit>

namespace vmr::ui {

namespace {

QDoubleSpinBox* Inches(QWidget* parent, double minimum)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setRange(minimum, 22);
    box->setDecimals(2);
    box->setSingleStep(0.25);
    box->setSuffix(QStringLiteral(" in"));
    return box;
}

QDoubleSpinBox* Points(QWidget* parent)
{
    auto* box = new QDoubleSpinBox(parent);
    box->setRange(0, 1584);
    box->setDecimals(1);
    box->setSuffix(QStringLiteral(" pt"));
    return box;
}

const Qt::Alignment Alignments[] = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};

} // namespace

TDlgParagraph::TDlgParagraph(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Paragraph"));
    auto* form = new QFormLayout(this);
    edtLeft = Inches(this, 0);
    edtFirst = Inches(this, -22);
    edtRight = Inches(this, 0);
    edtBefore = Points(this);
    edtAfter = Points(this);
    cboAlignment = new QComboBox(this);
    cboAlignment->addItems({QStringLiteral("Left"), QStringLiteral("Centre"), QStringLiteral("Right"),
        QStringLiteral("Justify")});
    chkKeepTogether = new QCheckBox(QStringLiteral("&Keep lines together"), this);
    chkKeepWithNext = new QCheckBox(QStringLiteral("Keep with &next"), this);
    chkPageBreak = new QCheckBox(QStringLiteral("Page &break before"), this);
    form->addRow(QStringLiteral("&Left indent:"), edtLeft);
    form->addRow(QStringLiteral("&First line:"), edtFirst);
    form->addRow(QStringLiteral("&Right indent:"), edtRight);
    form->addRow(QStringLiteral("Space &before:"), edtBefore);
    form->addRow(QStringLiteral("Space &after:"), edtAfter);
    form->addRow(QStringLiteral("Ali&gnment:"), cboAlignment);
    form->addRow(QString(), chkKeepTogether);
    form->addRow(QString(), chkKeepWithNext);
    form->addRow(QString(), chkPageBreak);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

void TDlgParagraph::Load(const QTextBlockFormat& format)
{
    edtLeft->setValue(format.leftMargin() / 72.0);
    edtFirst->setValue(format.textIndent() / 72.0);
    edtRight->setValue(format.rightMargin() / 72.0);
    edtBefore->setValue(format.topMargin());
    edtAfter->setValue(format.bottomMargin());
    const Qt::Alignment align = format.alignment() & Qt::AlignHorizontal_Mask;
    cboAlignment->setCurrentIndex(align == Qt::AlignHCenter ? 1
            : align == Qt::AlignRight                       ? 2
            : align == Qt::AlignJustify                     ? 3
                                                            : 0);
    chkKeepTogether->setChecked(format.nonBreakableLines());
    chkKeepWithNext->setChecked(format.boolProperty(reports::Prop::KeepWithNext));
    chkPageBreak->setChecked(format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
}

QTextBlockFormat TDlgParagraph::Format() const
{
    QTextBlockFormat format;
    // Whole twips, as the report stores them.
    auto points = [](double inches) { return reports::TwipsToPoints(reports::PointsToTwips(inches * 72.0)); };
    format.setLeftMargin(points(edtLeft->value()));
    format.setTextIndent(points(edtFirst->value()));
    format.setRightMargin(points(edtRight->value()));
    format.setTopMargin(edtBefore->value());
    format.setBottomMargin(edtAfter->value());
    format.setAlignment(Alignments[cboAlignment->currentIndex()]);
    format.setNonBreakableLines(chkKeepTogether->isChecked());
    format.setProperty(reports::Prop::KeepWithNext, chkKeepWithNext->isChecked());
    format.setPageBreakPolicy(
        chkPageBreak->isChecked() ? QTextFormat::PageBreak_AlwaysBefore : QTextFormat::PageBreak_Auto);
    return format;
}

bool TDlgParagraph::Execute(QTextEdit& editor)
{
    TDlgParagraph dialog(editor.window());
    QTextCursor cursor = editor.textCursor();
    dialog.Load(reports::BlockFormatInPoints(cursor.blockFormat()));
    if (dialog.exec() != QDialog::Accepted)
        return false;
    cursor.mergeBlockFormat(dialog.Format());
    return true;
}

} // namespace vmr::ui
