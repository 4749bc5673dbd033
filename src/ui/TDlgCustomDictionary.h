#pragma once

#include "reports/spelling/TSpellChecker.h"

#include <QDialog>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>

namespace vmr::ui {

// The words of the user's custom dictionary: add, remove, and keep them with OK.
class TDlgCustomDictionary : public QDialog {
    Q_OBJECT

public:
    TDlgCustomDictionary(reports::TSpellChecker& checker, QWidget* parent);

    QListWidget* lstWords = nullptr;
    QLineEdit* edtWord = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnDelete = nullptr;
    QPushButton* btnOK = nullptr;

private:
    void AddTypedWord();
    void Store();

    reports::TSpellChecker& FChecker;
};

} // namespace vmr::ui
