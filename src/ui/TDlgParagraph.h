#pragma once

#include <QDialog>
#include <QTextBlockFormat>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QTextEdit;

namespace vmr::ui {

// Indents (inches), spacing (points), alignment and keep-together of the selected paragraphs.
class TDlgParagraph : public QDialog {
    Q_OBJECT

public:
    explicit TDlgParagraph(QWidget* parent = nullptr);

    static bool Execute(QTextEdit& editor);

    void Load(const QTextBlockFormat& format);
    QTextBlockFormat Format() const;

    QDoubleSpinBox* edtLeft;
    QDoubleSpinBox* edtFirst;
    QDoubleSpinBox* edtRight;
    QDoubleSpinBox* edtBefore;
    QDoubleSpinBox* edtAfter;
    QComboBox* cboAlignment;
    QCheckBox* chkKeepTogether;
    QCheckBox* chkKeepWithNext;
    QCheckBox* chkPageBreak;
};

} // namespace vmr::ui
