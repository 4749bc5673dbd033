#include "ui/TDlgTable.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QSpinBox>

namespace vmr::ui {

TDlgTable::TDlgTable(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Create Table"));
    auto* form = new QFormLayout(this);
    edtRows = new QSpinBox(this);
    edtRows->setRange(1, 500);
    edtColumns = new QSpinBox(this);
    edtColumns->setRange(1, 63);
    form->addRow(QStringLiteral("&Rows:"), edtRows);
    form->addRow(QStringLiteral("&Columns:"), edtColumns);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    form->addRow(buttons);
}

bool TDlgTable::Execute(QWidget* parent, int& rows, int& columns)
{
    TDlgTable dialog(parent);
    dialog.edtRows->setValue(rows);
    dialog.edtColumns->setValue(columns);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    rows = dialog.edtRows->value();
    columns = dialog.edtColumns->value();
    return true;
}

} // namespace vmr::ui
