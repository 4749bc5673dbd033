#pragma once

#include <QString>
#include <QTextCursor>

namespace vmr::ui {

// Replaces the selected word by text in the format of the word's first character, as one
// step to undo.
void ReplaceWord(QTextCursor& selection, const QString& text);

// The word at or just before position in its paragraph, selected; no selection when none.
QTextCursor WordAt(QTextDocument& text, int position);

} // namespace vmr::ui
