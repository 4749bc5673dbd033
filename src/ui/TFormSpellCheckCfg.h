#pragma once

#include "reports/spelling/TSpellChecker.h"

#include <QCheckBox>
#include <QDialog>
#include <QFrame>
#include <QPushButton>
#include <array>

namespace vmr::ui {

// The spell checker's options: one check box per option bit, the custom dictionary and the
// defaults. OK stores the options; Cancel leaves them as they were.
class TFormSpellCheckCfg : public QDialog {
    Q_OBJECT

public:
    TFormSpellCheckCfg(reports::TSpellChecker& checker, QWidget* owner);

    // Ticks the box of every option the checker has on.
    void Load();

    QFrame* pnlBase = nullptr;
    QCheckBox* chkLiveSpell = nullptr;
    QCheckBox* chkCorrectAsType = nullptr;
    QCheckBox* chkIgnoreUpper = nullptr;
    QCheckBox* chkIgnoreNumbers = nullptr;
    QCheckBox* chkSuggestMain = nullptr;
    QCheckBox* chkPromptRepeated = nullptr;
    QCheckBox* chkCorrectDualCaps = nullptr;
    QCheckBox* chkConfirmOnAdd = nullptr;
    QCheckBox* chkIgnoreDelimiter = nullptr;
    QPushButton* btnEditCustom = nullptr;
    QPushButton* btnDefaults = nullptr;
    QPushButton* btnOK = nullptr;
    QPushButton* btnCancel = nullptr;

private:
    struct TBox {
        QCheckBox* Box;
        reports::TSpellOption Option;
        bool Default;
    };

    void btnEditCustomClick();
    void btnDefaultsClick();
    void btnOKClick();

    reports::TSpellChecker& FChecker;
    std::array<TBox, 9> FBoxes{};
};

} // namespace vmr::ui
