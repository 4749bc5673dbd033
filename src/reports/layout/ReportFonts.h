#pragma once

#include <QFont>
#include <QHash>
#include <QString>
#include <QTextDocument>

namespace vmr::reports {

// Fonts of reports written on other systems, as a word processor on Windows finds them:
// Helvetica, Times and Courier are set in the metric twins of Arial, Times New Roman and
// Courier New. Process-wide; installed once.
void InstallFontSubstitutes();

// The height a word processor gives a single-spaced line of the font, as a share of the
// height Qt gives it. A word processor takes the ascent and descent of the font's OS/2 table
// and only the part of its hhea line gap that reaches beyond them; Qt adds the whole gap,
// which makes lines of Carlito (Calibri's twin) 18% taller. 1 when the font has no such
// tables.
qreal LineHeightRatio(const QFont& font);

// Gives the single and proportionally spaced paragraphs of a layout copy the line heights a
// word processor gives them, by the paragraph's largest font. Call inside an edit block.
void UseWordProcessorLineHeights(QTextDocument& text);

// text as print can show it in font, character for character: a half of a surrogate pair
// without its other half becomes the replacement character, and a visible character that
// neither the font nor any fallback font has becomes an empty box, as word processors draw
// it (a pair's second half becomes a word joiner). Qt draws nothing for either. cache keeps
// answers between calls; it may be shared by calls with any fonts.
QString DrawableText(const QString& text, const QFont& font, QHash<QString, bool>& cache);

} // namespace vmr::reports
