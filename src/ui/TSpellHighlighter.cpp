#include "TSpellHighlighter.h"

namespace vmr::ui {

TSpellHighlighter::TSpellHighlighter(const reports::TSpellChecker& checker, QObject* owner)
    : QSyntaxHighlighter(owner), FChecker(checker)
{
}

bool TSpellHighlighter::Active() const
{
    return FChecker.HasDictionary() && FChecker.Option(reports::TSpellOption::LiveSpell);
}

void TSpellHighlighter::highlightBlock(const QString& text)
{
    if (!Active())
        return;
    QTextCharFormat misspelt;
    misspelt.setUnderlineStyle(QTextCharFormat::SpellCheckUnderline);
    misspelt.setUnderlineColor(Qt::red);
    for (const auto& [start, length] : reports::TSpellChecker::Words(text))
        if (!FChecker.IsCorrect(text.mid(start, length)))
            setFormat(start, length, misspelt);
}

} // namespace vmr::ui
