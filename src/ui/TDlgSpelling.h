#pragma once

#include "reports/spelling/TSpellChecker.h"

#include <QDialog>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextCursor>
#include <QTextEdit>

namespace vmr::ui {

// The spelling dialog: goes through the selection, else the whole text, word by word, and
// shows each misspelt (or repeated) word in its context with suggestions.
class TDlgSpelling : public QDialog {
    Q_OBJECT

public:
    TDlgSpelling(QTextEdit& editor, reports::TSpellChecker& checker, QWidget* parent);

    // Checks the text and says when the check is complete; false when it was cancelled.
    bool Run();
    // Finds the first word to show; false when there is none.
    bool Start();
    bool Completed() const { return FCompleted; }
    QString CurrentWord() const { return FFound.selectedText(); }

    QLabel* lblProblem = nullptr;
    QTextEdit* memContext = nullptr;
    QLineEdit* edtChangeTo = nullptr;
    QListWidget* lstSuggestions = nullptr;
    QPushButton* btnIgnore = nullptr;
    QPushButton* btnIgnoreAll = nullptr;
    QPushButton* btnAdd = nullptr;
    QPushButton* btnChange = nullptr;
    QPushButton* btnChangeAll = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    bool FindNext();
    void Show(reports::TSpellChecker::TProblem problem);
    void Continue(int from);
    void btnIgnoreAllClick();
    void btnAddClick();
    void btnChangeClick();
    void btnChangeAllClick();

    QTextEdit& FEditor;
    reports::TSpellChecker& FChecker;
    QTextCursor FFound;
    QTextCursor FEnd;
    int FPosition = 0;
    bool FRepeated = false;
    bool FCompleted = false;
    QHash<QString, QString> FChangeAll;
};

} // namespace vmr::ui
