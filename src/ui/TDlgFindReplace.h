#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QTextEdit;

namespace vmr::ui {

// Find, or find and replace, in the text of an editor. Searching wraps around once.
class TDlgFindReplace : public QDialog {
    Q_OBJECT

public:
    TDlgFindReplace(QTextEdit& editor, bool replace, QWidget* parent = nullptr);

    static void Execute(QTextEdit& editor, bool replace);

    QLineEdit* edtFind;
    QLineEdit* edtReplace;
    QCheckBox* chkCase;
    QCheckBox* chkWords;
    QCheckBox* chkBackward;
    QLabel* lblResult;

    bool FindNext();
    void ReplaceOne();
    int ReplaceAll();

private:
    QTextEdit& FEditor;
};

} // namespace vmr::ui
