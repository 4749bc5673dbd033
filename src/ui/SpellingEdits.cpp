#include "SpellingEdits.h"

#include "reports/spelling/TSpellChecker.h"

#include <QTextBlock>
#include <QTextDocument>

namespace vmr::ui {

void ReplaceWord(QTextCursor& selection, const QString& text)
{
    QTextCursor first(selection.document());
    first.setPosition(selection.selectionStart() + 1);
    const QTextCharFormat format = first.charFormat();
    selection.beginEditBlock();
    selection.insertText(text, format);
    selection.endEditBlock();
}

QTextCursor WordAt(QTextDocument& text, int position)
{
    const QTextBlock block = text.findBlock(position);
    QTextCursor word(&text);
    word.setPosition(position);
    const int offset = position - block.position();
    for (const auto& [start, length] : reports::TSpellChecker::Words(block.text()))
        if (offset >= start && offset <= start + length) {
            word.setPosition(block.position() + start);
            word.setPosition(block.position() + start + length, QTextCursor::KeepAnchor);
            break;
        }
    return word;
}

} // namespace vmr::ui
