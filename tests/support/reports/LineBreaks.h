#pragma once

#include <QString>
#include <QStringList>
#include <vector>

class QTextDocument;

namespace vmr::reports {
class TPaginator;
}

namespace vmr::testing {

// The text of each line of one paragraph, spaces at the line's ends left out.
struct TParagraphLines {
    QString Text;
    QStringList Lines;
};

// The paragraphs of a laid-out text that hold text, in order, table cells included.
std::vector<TParagraphLines> ParagraphLines(const QTextDocument& text);
// The same for the body of laid-out pages, as printed: pieces and columns in order.
std::vector<TParagraphLines> ParagraphLines(const reports::TPaginator& pages);

// How many paragraphs of a text shown on screen break into the same lines as printed.
struct TLineBreakMatch {
    int Paragraphs = 0;
    int Equal = 0;
    // "shown | printed" line lists of the paragraphs that differ, for a failure's message.
    QStringList Differences;
};

// Matches each shown paragraph with the next printed one of the same text; a shown paragraph
// that prints nowhere (hidden text) counts as different.
TLineBreakMatch CompareLineBreaks(
    const std::vector<TParagraphLines>& shown, const std::vector<TParagraphLines>& printed);

} // namespace vmr::testing
