#pragma once

#include <QDialog>
#include <QTextFrameFormat>

class QComboBox;
class QDoubleSpinBox;
class QLabel;
class QTextEdit;

namespace vmr::ui {

// The border of the table cells or the text box at the cursor. Changes show at once.
class TDlgBorders : public QDialog {
    Q_OBJECT

public:
    explicit TDlgBorders(QTextEdit& editor, QWidget* parent = nullptr);

    static bool Execute(QTextEdit& editor);

    // Applies the chosen border; false when the cursor is in neither a table nor a text box.
    bool Apply();

    QDoubleSpinBox* edtWidth;
    QComboBox* cboStyle;
    QLabel* lblTarget;

private:
    QTextEdit& FEditor;
};

} // namespace vmr::ui
