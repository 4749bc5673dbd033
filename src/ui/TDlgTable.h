#pragma once

#include <QDialog>

class QSpinBox;

namespace vmr::ui {

// The size of a new table.
class TDlgTable : public QDialog {
    Q_OBJECT

public:
    explicit TDlgTable(QWidget* parent = nullptr);

    static bool Execute(QWidget* parent, int& rows, int& columns);

    QSpinBox* edtRows;
    QSpinBox* edtColumns;
};

} // namespace vmr::ui
