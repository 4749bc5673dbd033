#pragma once

#include <QDialog>
#include <QString>

class QDateEdit;
class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;

namespace vmr::ui {

// The modal one-line input box. PromptInput creates one, shows it and destroys it.
class TFormPrompt : public QDialog {
    Q_OBJECT

public:
    TFormPrompt();

    // The entered text, or the empty text when the window is closed any way but OK.
    static QString PromptInput(
        const QString& prompt, int maxLength, const QString& mask, const QString& defaultValue);

    // Sets the window up for one question, as PromptInput does before showing it.
    void Prepare(const QString& prompt, int maxLength, const QString& mask, const QString& defaultValue);

    QFrame* pnlBase;
    QLabel* lblPrompt;
    QLineEdit* edtMask;
    QDateEdit* cboDate;
    QPushButton* btnOK;
    QPushButton* btnCancel;
};

} // namespace vmr::ui
