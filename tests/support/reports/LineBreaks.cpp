#include "LineBreaks.h"

#include "reports/layout/TPaginator.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextLayout>
#include <set>

namespace vmr::testing {

namespace {

void AddParagraphs(const QTextDocument& text, std::vector<TParagraphLines>& paragraphs)
{
    text.documentLayout()->documentSize();
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        const QString content = block.text();
        TParagraphLines paragraph;
        paragraph.Text = reports::WithoutLineBreakControls(content).trimmed();
        if (paragraph.Text.isEmpty() || !layout)
            continue;
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            paragraph.Lines.append(
                reports::WithoutLineBreakControls(content.mid(line.textStart(), line.textLength()))
                    .trimmed());
        }
        paragraphs.push_back(paragraph);
    }
}

} // namespace

std::vector<TParagraphLines> ParagraphLines(const QTextDocument& text)
{
    std::vector<TParagraphLines> paragraphs;
    AddParagraphs(text, paragraphs);
    return paragraphs;
}

std::vector<TParagraphLines> ParagraphLines(const reports::TPaginator& pages)
{
    std::vector<TParagraphLines> paragraphs;
    std::set<const QTextDocument*> seen;
    for (int number = 1; number <= pages.PageCount(); ++number)
        for (const reports::TBodySlice& slice : pages.Page(number).Slices)
            if (slice.Text && seen.insert(slice.Text).second)
                AddParagraphs(*slice.Text, paragraphs);
    return paragraphs;
}

TLineBreakMatch CompareLineBreaks(
    const std::vector<TParagraphLines>& shown, const std::vector<TParagraphLines>& printed)
{
    TLineBreakMatch match;
    std::size_t next = 0;
    for (const TParagraphLines& paragraph : shown) {
        ++match.Paragraphs;
        // Printed paragraphs carry their list labels as text.
        std::size_t found = next;
        while (found < printed.size() && !printed[found].Text.endsWith(paragraph.Text))
            ++found;
        if (found == printed.size()) {
            match.Differences.append(
                paragraph.Lines.join(QLatin1String(" / ")) + QLatin1String(" | (not printed)"));
            continue;
        }
        next = found + 1;
        QStringList lines = printed[found].Lines;
        const qsizetype label = printed[found].Text.size() - paragraph.Text.size();
        if (label > 0 && !lines.isEmpty())
            lines.first() = lines.first().mid(label).trimmed();
        if (lines == paragraph.Lines)
            ++match.Equal;
        else
            match.Differences.append(paragraph.Lines.join(QLatin1String(" / ")) + QLatin1String(" | ")
                + lines.join(QLatin1String(" / ")));
    }
    return match;
}

} // namespace vmr::testing
