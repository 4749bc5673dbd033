#include "TFormSpellCheckCfg.h"

#include "TDlgCustomDictionary.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vmr::ui {

using reports::TSpellOption;

TFormSpellCheckCfg::TFormSpellCheckCfg(reports::TSpellChecker& checker, QWidget* owner)
    : QDialog(owner), FChecker(checker)
{
    setObjectName(QStringLiteral("FormSpellCheckCfg"));
    setWindowTitle(QStringLiteral("SpellCheck Configuration"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setAutoFillBackground(true);
    QPalette white = palette();
    white.setColor(QPalette::Window, Qt::white);
    setPalette(white);
    QFont font(QStringLiteral("Segoe UI"));
    font.setPointSize(9);
    setFont(font);

    pnlBase = new QFrame(this);
    pnlBase->setObjectName(QStringLiteral("pnlBase"));
    auto* boxes = new QVBoxLayout(pnlBase);
    const auto box = [&](const char* name, const QString& caption) {
        auto* check = new QCheckBox(caption, pnlBase);
        check->setObjectName(QLatin1String(name));
        boxes->addWidget(check);
        return check;
    };
    chkLiveSpell = box("chkLiveSpell", QStringLiteral("Check spelling as you type (\"live spell check\")"));
    chkCorrectAsType = box("chkCorrectAsType", QStringLiteral("Correct spelling errors as you type"));
    chkIgnoreUpper = box("chkIgnoreUpper", QStringLiteral("Ignore words in UPPER case"));
    chkIgnoreNumbers = box("chkIgnoreNumbers", QStringLiteral("Ignore words containing numbers"));
    chkSuggestMain
        = box("chkSuggestMain", QStringLiteral("Suggest from main dictionary only (not custom dictionary)"));
    chkPromptRepeated = box("chkPromptRepeated", QStringLiteral("Prompt on repeated words"));
    chkCorrectDualCaps = box("chkCorrectDualCaps", QStringLiteral("Automatically correct DUal capitals"));
    chkConfirmOnAdd = box(
        "chkConfirmOnAdd", QStringLiteral("Ask for confirmation before adding words to custom dictionary"));
    chkIgnoreDelimiter
        = box("chkIgnoreDelimiter", QStringLiteral("Ignore the delimiters in \"live spell check\""));
    FBoxes = {{
        {chkLiveSpell, TSpellOption::LiveSpell, true},
        {chkCorrectAsType, TSpellOption::CorrectAsType, true},
        {chkIgnoreUpper, TSpellOption::IgnoreUpper, false},
        {chkIgnoreNumbers, TSpellOption::IgnoreNumbers, true},
        {chkSuggestMain, TSpellOption::SuggestMainOnly, false},
        {chkPromptRepeated, TSpellOption::PromptRepeated, true},
        {chkCorrectDualCaps, TSpellOption::CorrectDualCaps, false},
        {chkConfirmOnAdd, TSpellOption::ConfirmOnAdd, true},
        {chkIgnoreDelimiter, TSpellOption::IgnoreDelimiter, true},
    }};

    const auto button = [this](const char* name, const QString& caption) {
        auto* push = new QPushButton(caption, this);
        push->setObjectName(QLatin1String(name));
        push->setAutoDefault(false);
        return push;
    };
    btnEditCustom = button("btnEditCustom", QStringLiteral("&Edit Custom Dictionary"));
    btnDefaults = button("btnDefaults", QStringLiteral("Defaults"));
    btnOK = button("btnOK", QStringLiteral("&OK"));
    btnCancel = button("btnCancel", QStringLiteral("&Cancel"));
    btnOK->setDefault(true);
    connect(btnEditCustom, &QPushButton::clicked, this, &TFormSpellCheckCfg::btnEditCustomClick);
    connect(btnDefaults, &QPushButton::clicked, this, &TFormSpellCheckCfg::btnDefaultsClick);
    connect(btnOK, &QPushButton::clicked, this, &TFormSpellCheckCfg::btnOKClick);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnEditCustom);
    buttons->addWidget(btnDefaults);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(pnlBase);
    layout->addStretch();
    layout->addLayout(buttons);
    resize(467, 246);
}

void TFormSpellCheckCfg::Load()
{
    for (const TBox& entry : FBoxes)
        if (FChecker.Option(entry.Option))
            entry.Box->setChecked(true);
}

void TFormSpellCheckCfg::btnEditCustomClick()
{
    TDlgCustomDictionary dialog(FChecker, this);
    dialog.exec();
}

void TFormSpellCheckCfg::btnDefaultsClick()
{
    for (const TBox& entry : FBoxes)
        entry.Box->setChecked(entry.Default);
}

void TFormSpellCheckCfg::btnOKClick()
{
    std::uint16_t options = 0;
    for (const TBox& entry : FBoxes)
        if (entry.Box->isChecked())
            options |= static_cast<std::uint16_t>(entry.Option);
    FChecker.SetOptions(options);
    FChecker.StoreConfiguration();
    accept();
}

} // namespace vmr::ui
