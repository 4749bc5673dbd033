#pragma once

#include "print/TPrintProfiles.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSpinBox;

namespace vmr::ui {

// "Print Profiles": the saved sets of printer, trays, copies and the move to backup, each
// chosen by a file-name pattern or as the default, kept in the user's settings.
class TFormPrintProfiles : public QDialog {
    Q_OBJECT

public:
    explicit TFormPrintProfiles(QWidget* parent = nullptr);

    // Shows the named profile, or a new one with these settings when there is none.
    void ShowProfile(const print::TPrintProfile& profile);

    QListWidget* lstProfiles;
    QLineEdit* edtName;
    QLineEdit* edtPattern;
    QComboBox* cboPrinter;
    QComboBox* cboBin1;
    QComboBox* cboBin2;
    QSpinBox* spnCopies;
    QCheckBox* chkMoveToBackup;
    QCheckBox* chkDefault;
    QLabel* lblError;
    QPushButton* btnNew;
    QPushButton* btnSave;
    QPushButton* btnDelete;
    QPushButton* btnClose;

public slots:
    void btnNewClick();
    // Saves the profile shown; a refusal is shown in the window.
    void btnSaveClick();
    void btnDeleteClick();

private:
    void ReadProfiles(const QString& select);
    void ProfileChosen();
    void FillTrays();
    static void ChooseText(QComboBox* list, const QString& text);
};

} // namespace vmr::ui
