#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace vmr::ui {

// The settings a new office needs: the attachment key shared with the senders, the root
// of the e-mail folders and how long printing waits for a job's confirmation. It shows
// where each setting lives; the key itself is never shown, only its last four digits.
class TFormSettings : public QDialog {
    Q_OBJECT

public:
    // emailRoot: the root the main window works in.
    explicit TFormSettings(const QString& emailRoot, QWidget* parent = nullptr);

    // The e-mail root after Save.
    QString EmailRoot() const;
    // The refusal of the last Save, empty when none.
    QString ErrorText() const;

    QLabel* lblAdsIni;
    QLabel* lblUserIni;
    QLabel* lblKeyState;
    QLabel* lblKeyTarget;
    QLineEdit* edtKey;
    QLineEdit* edtKeyAgain;
    QPushButton* btnPasteKey;
    QLineEdit* edtEmailRoot;
    QPushButton* btnBrowseRoot;
    QSpinBox* spnConfirmSeconds;
    QLabel* lblError;
    QPushButton* btnSave;
    QPushButton* btnCancel;

public slots:
    // Checks and saves everything; the window closes only when all was saved.
    void btnSaveClick();
    void btnPasteKeyClick();
    void btnBrowseRootClick();

private:
    void ShowKeyState();
    void Refuse(const QString& message);
};

} // namespace vmr::ui
