#include "ui/TDlgBorders.h"

#include "reports/model/DocumentProperties.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextTable>

namespace vmr::ui {

namespace {

const QTextFrameFormat::BorderStyle Styles[]
    = {QTextFrameFormat::BorderStyle_None, QTextFrameFormat::BorderStyle_Solid,
        QTextFrameFormat::BorderStyle_Dashed, QTextFrameFormat::BorderStyle_Dotted,
        QTextFrameFormat::BorderStyle_Double, QTextFrameFormat::BorderStyle_Outset};

QTextFrame* TextBoxAt(const QTextCursor& cursor)
{
    for (QTextFrame* frame = cursor.currentFrame(); frame; frame = frame->parentFrame())
        if (frame->frameFormat().boolProperty(reports::Prop::TextBox))
            return frame;
    return nullptr;
}

} // namespace

TDlgBorders::TDlgBorders(QTextEdit& editor, QWidget* parent) : QDialog(parent), FEditor(editor)
{
    setWindowTitle(QStringLiteral("Borders"));
    auto* form = new QFormLayout(this);
    lblTarget = new QLabel(this);
    edtWidth = new QDoubleSpinBox(this);
    edtWidth->setRange(0, 12);
    edtWidth->setSingleStep(0.25);
    edtWidth->setSuffix(QStringLiteral(" pt"));
    edtWidth->setValue(0.5);
    cboStyle = new QComboBox(this);
    cboStyle->addItems({QStringLiteral("None"), QStringLiteral("Single"), QStringLiteral("Dashed"),
        QStringLiteral("Dotted"), QStringLiteral("Double"), QStringLiteral("Shadow")});
    cboStyle->setCurrentIndex(1);
    form->addRow(lblTarget);
    form->addRow(QStringLiteral("&Width:"), edtWidth);
    form->addRow(QStringLiteral("&Style:"), cboStyle);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);

    const QTextCursor cursor = editor.textCursor();
    if (QTextTable* table = cursor.currentTable()) {
        lblTarget->setText(QStringLiteral("Border of the selected table cells"));
        const QTextTableCellFormat cell = table->cellAt(cursor).format().toTableCellFormat();
        if (cell.hasProperty(QTextFormat::TableCellLeftBorder))
            edtWidth->setValue(cell.leftBorder());
    } else if (QTextFrame* box = TextBoxAt(cursor)) {
        lblTarget->setText(QStringLiteral("Border of the text box"));
        QTextFrameFormat format = box->frameFormat();
        reports::ToPointLengths(format);
        edtWidth->setValue(format.border());
    } else {
        lblTarget->setText(QStringLiteral("Put the cursor in a table or a text box to give it a border."));
        edtWidth->setEnabled(false);
        cboStyle->setEnabled(false);
        buttons->button(QDialogButtonBox::Ok)->setEnabled(false);
    }
    // Live update, as the user changes the values.
    connect(edtWidth, &QDoubleSpinBox::valueChanged, this, [this] { Apply(); });
    connect(cboStyle, &QComboBox::currentIndexChanged, this, [this] { Apply(); });
}

bool TDlgBorders::Apply()
{
    const QTextCursor cursor = FEditor.textCursor();
    const qreal width = cboStyle->currentIndex() == 0 ? 0 : edtWidth->value();
    const QTextFrameFormat::BorderStyle style = Styles[cboStyle->currentIndex()];
    if (QTextTable* table = cursor.currentTable()) {
        int row = 0;
        int rows = 1;
        int column = 0;
        int columns = 1;
        if (cursor.hasComplexSelection()) {
            cursor.selectedTableCells(&row, &rows, &column, &columns);
        } else {
            const QTextTableCell cell = table->cellAt(cursor);
            row = cell.row();
            column = cell.column();
        }
        for (int r = row; r < row + rows; ++r) {
            for (int c = column; c < column + columns; ++c) {
                QTextTableCell cell = table->cellAt(r, c);
                QTextTableCellFormat format = cell.format().toTableCellFormat();
                format.setBorder(width);
                format.setBorderStyle(style);
                format.setBorderBrush(Qt::black);
                cell.setFormat(format);
            }
        }
        return true;
    }
    if (QTextFrame* box = TextBoxAt(cursor)) {
        QTextFrameFormat format = box->frameFormat();
        format.setBorder(width);
        format.setBorderStyle(style);
        format.setBorderBrush(Qt::black);
        box->setFrameFormat(format);
        return true;
    }
    return false;
}

bool TDlgBorders::Execute(QTextEdit& editor)
{
    QTextDocument& document = *editor.document();
    QTextCursor group(&document);
    group.beginEditBlock();
    TDlgBorders dialog(editor, editor.window());
    const bool accepted = dialog.exec() == QDialog::Accepted && dialog.Apply();
    group.endEditBlock();
    if (!accepted && document.isUndoAvailable() && dialog.edtWidth->isEnabled())
        document.undo();
    return accepted;
}

} // namespace vmr::ui
