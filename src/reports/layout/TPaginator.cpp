#include "TPaginator.h"

#include "ReportFonts.h"
#include "TFootnoteLayout.h"
#include "TParagraphBorders.h"
#include "TPictureObject.h"
#include "TTurnedCellText.h"
#include "TabStops.h"
#include "reports/model/DocumentProperties.h"
#include "reports/model/TListLabels.h"
#include "reports/model/TSectionSetup.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QTextBlock>
#include <QTextBoundaryFinder>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <set>

namespace vmr::reports {

namespace {

// Every layout measures on this device, in units of a tenth of a point.
QPaintDevice* LayoutDevice()
{
    static QImage device = [] {
        QImage image(1, 1, QImage::Format_ARGB32);
        const int dotsPerMeter = qRound(TPaginator::LayoutDpi / 0.0254);
        image.setDotsPerMeterX(dotsPerMeter);
        image.setDotsPerMeterY(dotsPerMeter);
        return image;
    }();
    return &device;
}

// Keep-together in the copies a paginator lays out: Qt's nonBreakableLines, which the report
// uses for it, also stops a paragraph from wrapping.
constexpr int KeepTogether = QTextFormat::UserProperty + 900;
// A paragraph's own space above, in Qt's measure, where its top margin also takes in the space
// below the paragraph before it.
constexpr int OwnSpaceAbove = QTextFormat::UserProperty + 910;

constexpr qreal MinimumExtent = 36; // points of width or height a page area keeps at least

constexpr qreal Units = TPaginator::UnitsPerPoint;

qreal TwipsToUnits(int twips)
{
    return TwipsToPoints(twips) * Units;
}

// Each new layout of the body's rest costs a layout of all of it; once new layouts took this
// many times the body's paragraphs, text keeps the width it has (sections and columns of many
// widths in a hostile file).
constexpr int RelayoutBudget = 16;

// Qt keeps layout positions in 26.6 fixed point, and its layout of a text without a page height
// does not end once the text reaches 2^23 units (about 1,000 Letter pages). A long body is laid
// out in pieces of at most this many paragraphs, tables and frames, this many characters and
// about this height (an estimate from above, in units), and the next piece starts at the first
// page that may reach past the end of the one before.
constexpr int PieceElements = 2000;
constexpr int PieceCharacters = 400000;
constexpr qreal PieceExtent = 1 << 21;
constexpr int PieceReachPages = 8;

struct TRange {
    int Start;
    int End;
    bool WholeBlock;
};

void RemoveHidden(QTextDocument& text)
{
    std::vector<TRange> ranges;
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        bool any = false;
        bool all = true;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.charFormat().boolProperty(Prop::Hidden)) {
                any = true;
                ranges.push_back({fragment.position(), fragment.position() + fragment.length(), false});
            } else {
                all = false;
            }
        }
        // A paragraph of hidden text only goes with its paragraph mark, as a word processor
        // leaves it out; only in the main flow, where removing the mark cannot merge cells.
        const QTextBlock next = block.next();
        if (any && all && next.isValid() && text.frameAt(block.position()) == text.rootFrame()
            && text.frameAt(next.position()) == text.rootFrame()) {
            while (!ranges.empty() && ranges.back().Start >= block.position())
                ranges.pop_back();
            ranges.push_back({block.position(), next.position(), true});
        }
    }
    QTextCursor cursor(&text);
    for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
        QTextBlockFormat nextFormat;
        QTextCharFormat nextCharFormat;
        if (it->WholeBlock) {
            const QTextBlock next = text.findBlock(it->End);
            nextFormat = next.blockFormat();
            nextCharFormat = next.charFormat();
        }
        cursor.setPosition(it->Start);
        cursor.setPosition(it->End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        if (it->WholeBlock) {
            cursor.setBlockFormat(nextFormat);
            cursor.setBlockCharFormat(nextCharFormat);
        }
    }
}

// A fragment's text, where it starts and its format.
struct TFragmentRun {
    int Start;
    QString Text;
    QTextCharFormat Format;
};

// The fragments of the text that pick(fragment) chooses, in text order.
std::vector<TFragmentRun> FragmentRuns(
    const QTextDocument& text, const std::function<bool(const QTextFragment&)>& pick)
{
    std::vector<TFragmentRun> runs;
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (pick(it.fragment()))
                runs.push_back({it.fragment().position(), it.fragment().text(), it.fragment().charFormat()});
    return runs;
}

// Unshaped text draws nothing for half of a surrogate pair without its other half (a \\u of
// one half), nor for a character no installed font has. The copy shows the replacement
// character or an empty box in their place, as other programs do.
void ShowUndrawable(QTextDocument& text)
{
    const auto runs = FragmentRuns(text, [](const QTextFragment& fragment) {
        const QString piece = fragment.text();
        return std::any_of(piece.begin(), piece.end(), [](QChar c) { return c.unicode() >= 0x80; });
    });
    QTextCursor cursor(&text);
    QHash<QString, bool> cache;
    for (const TFragmentRun& run : runs) {
        const QString shown = DrawableText(run.Text, run.Format.font().resolve(text.defaultFont()), cache);
        if (shown == run.Text)
            continue;
        cursor.setPosition(run.Start);
        cursor.setPosition(run.Start + static_cast<int>(run.Text.size()), QTextCursor::KeepAnchor);
        cursor.insertText(shown, run.Format);
    }
}

// Qt draws small capitals in a font of the screen's resolution rather than the layout
// device's. The copy spells them out: capitals, at 80% of the size for the small ones. Every
// character keeps its place, so positions in the copy stay those of the report.
void SpellOutSmallCaps(QTextDocument& text)
{
    const auto runs = FragmentRuns(text, [](const QTextFragment& fragment) {
        return fragment.charFormat().fontCapitalization() == QFont::SmallCaps;
    });
    QTextCursor cursor(&text);
    for (auto run = runs.rbegin(); run != runs.rend(); ++run) {
        QTextCharFormat capitals = run->Format;
        capitals.setFontCapitalization(QFont::MixedCase);
        QTextCharFormat small = capitals;
        const qreal size = capitals.hasProperty(QTextFormat::FontPointSize) ? capitals.fontPointSize()
                                                                            : text.defaultFont().pointSizeF();
        if (size > 0)
            small.setFontPointSize(size * 0.8);
        cursor.setPosition(run->Start);
        cursor.setPosition(run->Start + static_cast<int>(run->Text.size()), QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        qsizetype from = 0;
        while (from < run->Text.size()) {
            const bool lower = run->Text[from].isLower();
            qsizetype to = from + 1;
            while (to < run->Text.size() && run->Text[to].isLower() == lower)
                ++to;
            QString piece = run->Text.mid(from, to - from);
            if (lower)
                for (QChar& c : piece)
                    c = c.toUpper();
            cursor.insertText(piece, lower ? small : capitals);
            from = to;
        }
    }
}

// Qt lays out the larger of a paragraph's space above and the space below the paragraph
// before it; a word processor leaves both. Each paragraph's space above takes in the space
// below the one before it in the same flow, so that the larger of the two is their sum.
void AddSpaceBetweenParagraphs(QTextDocument& text)
{
    QTextCursor cursor(&text);
    qreal below = 0;
    QTextBlock previous;
    for (QTextBlock block = text.begin(); block.isValid(); previous = block, block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        const qreal above = below;
        below = std::max<qreal>(0, format.bottomMargin());
        if (above <= 0 || !previous.isValid() || !InSameFlow(previous, block))
            continue;
        format.setProperty(OwnSpaceAbove, std::max<qreal>(0, format.topMargin()));
        format.setTopMargin(std::max<qreal>(0, format.topMargin()) + above);
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
}

// Qt lays an empty paragraph right after a table out beside the table's last row, where it
// takes no room; a word processor gives it its line. A space makes it one.
void KeepParagraphsAfterTables(QTextDocument& text)
{
    std::vector<QTextBlock> empty;
    for (const QTextFrame* frame : AllFrames(text)) {
        bool afterTable = false;
        for (auto it = frame->begin(); !it.atEnd(); ++it) {
            const QTextBlock block = it.currentBlock();
            auto next = it;
            ++next;
            if (afterTable && block.isValid() && block.length() <= 1 && !next.atEnd())
                empty.push_back(block);
            afterTable = qobject_cast<QTextTable*>(it.currentFrame()) != nullptr;
        }
    }
    std::sort(empty.begin(), empty.end(),
        [](const QTextBlock& a, const QTextBlock& b) { return a.position() > b.position(); });
    QTextCursor cursor(&text);
    for (const QTextBlock& block : empty) {
        cursor.setPosition(block.position());
        cursor.insertText(QStringLiteral(" "), block.charFormat());
    }
}

constexpr QChar WordJoiner(0x2060);

// A word joiner draws nothing and leaves no trace in the PDF's text. It moves the positions
// after it, so only copies that already leave hidden text out take it.
void InsertWordJoiners(QTextDocument& text, std::vector<int> at)
{
    std::sort(at.begin(), at.end(), std::greater<>());
    QTextCursor cursor(&text);
    for (const int position : at) {
        cursor.setPosition(position);
        // The report's fonts lack the joiner; the font Qt falls back to must not make the line
        // taller.
        QTextCharFormat format = cursor.charFormat();
        format.setFontPointSize(1);
        cursor.insertText(QString(WordJoiner), format);
    }
}

// Qt's line breaker may break after a "/" between letters ("mg/ dL"); a word processor keeps
// such a word whole and breaks it only where it is wider than the line. A word joiner after
// the "/" keeps it whole.
void KeepSlashWordsWhole(QTextDocument& text)
{
    const auto word = [](QChar c) { return !c.isSpace() && !c.isDigit() && c != QLatin1Char('/'); };
    std::vector<int> after;
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        const QString content = block.text();
        for (qsizetype i = 1; i + 1 < content.size(); ++i)
            if (content.at(i) == QLatin1Char('/') && !content.at(i - 1).isSpace() && word(content.at(i + 1)))
                after.push_back(block.position() + static_cast<int>(i) + 1);
    }
    InsertWordJoiners(text, std::move(after));
}

// Whether the block's furthest stop is a right stop, as the stop of a contents line's page
// number is.
bool EndsAtRightStop(const QTextBlockFormat& format)
{
    const QList<QTextOption::Tab> tabs = format.tabPositions();
    const auto last = std::max_element(tabs.begin(), tabs.end(),
        [](const QTextOption::Tab& a, const QTextOption::Tab& b) { return a.position < b.position; });
    return last != tabs.end() && last->type == QTextOption::RightTab;
}

// Text after a right tab ends at the stop, often at the line's end: a table of contents'
// page number. Qt's line breaker counts the part of a glyph that reaches past its advance (an
// italic "7") and moves such a number onto a line of its own; a word processor measures
// advances only. A word joiner after the number makes it the line's last glyph, which reaches
// nowhere past its own advance.
void KeepRightTabTextOnItsLine(QTextDocument& text)
{
    std::vector<int> ends;
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        const QString content = block.text();
        if (content.isEmpty() || content.back().isSpace() || !content.contains(QLatin1Char('\t')))
            continue;
        if (EndsAtRightStop(block.blockFormat()))
            ends.push_back(block.position() + static_cast<int>(content.size()));
    }
    InsertWordJoiners(text, std::move(ends));
}

// A right stop beyond the paragraph's right indent takes its text out to the stop, as in a
// word processor; Qt ends every line at the indent and moves that text onto a line of its own.
// Widening a paragraph whose text up to that tab fits on its first line lets the text after it
// join that line, and changes nothing before it.
void WidenToRightStop(QTextDocument& text, const QTextBlock& block, const QTextLine& first)
{
    QTextBlockFormat format = block.blockFormat();
    // A box or shading follows the indents, not the stop.
    if (TParagraphBorders::Any(format) || format.background().style() != Qt::NoBrush)
        return;
    const qreal scale = QtLengthScale(text);
    qreal stop = 0;
    for (const QTextOption::Tab& tab : format.tabPositions())
        if (tab.type == QTextOption::RightTab)
            stop = std::max(stop, tab.position * scale);
    const qreal beyond = std::min(stop - first.width(), format.rightMargin());
    if (!(beyond > 0))
        return;
    format.setRightMargin(format.rightMargin() - beyond);
    QTextCursor cursor(&text);
    cursor.setPosition(block.position());
    cursor.setBlockFormat(format);
}

// Qt gives a paragraph its space above only after another paragraph of its flow; a word
// processor also leaves it after a table. The table's bottom margin takes it.
void KeepSpaceAboveParagraphsAfterTables(QTextDocument& text)
{
    for (const QTextFrame* frame : AllFrames(text)) {
        QTextTable* table = nullptr;
        for (auto it = frame->begin(); !it.atEnd(); ++it) {
            const QTextBlock block = it.currentBlock();
            if (table && block.isValid() && block.blockFormat().topMargin() > 0) {
                QTextTableFormat format = table->format();
                format.setBottomMargin(format.bottomMargin() + block.blockFormat().topMargin());
                table->setFormat(format);
            }
            table = qobject_cast<QTextTable*>(it.currentFrame());
        }
    }
}

// Qt leaves out the space above the first paragraph of a text; a word processor keeps it at
// the head of the document. The root frame's top margin takes it.
void KeepSpaceAboveFirstParagraph(QTextDocument& text)
{
    const auto first = text.rootFrame()->begin();
    if (first.atEnd() || first.currentFrame())
        return;
    QTextFrameFormat format = text.rootFrame()->frameFormat();
    format.setTopMargin(std::max<qreal>(0, first.currentBlock().blockFormat().topMargin()));
    text.rootFrame()->setFrameFormat(format);
}

// Pictures taller than height points shrink to it, keeping their proportions.
void BoundPictures(QTextDocument& text, qreal height)
{
    const auto runs = FragmentRuns(
        text, [](const QTextFragment& fragment) { return fragment.charFormat().isImageFormat(); });
    QTextCursor cursor(&text);
    for (const TFragmentRun& run : runs) {
        QTextImageFormat image = run.Format.toImageFormat();
        const QSizeF size = TPictureObject::SizeInPoints(&text, image);
        if (size.height() <= height)
            continue;
        image.setWidth(size.width() * height / size.height());
        image.setHeight(height);
        cursor.setPosition(run.Start);
        cursor.setPosition(run.Start + static_cast<int>(run.Text.size()), QTextCursor::KeepAnchor);
        cursor.setCharFormat(image);
    }
}

// No paragraph claims more than a page's body through its spacing: space above and below and
// exact or least line heights longer than height (points) are taken as it.
void BoundVerticalLengths(QTextDocument& text, qreal height)
{
    const qreal most = height / PointsPerQtLength(text);
    QTextCursor cursor(&text);
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        const int type = format.lineHeightType();
        const bool stated = type == QTextBlockFormat::FixedHeight || type == QTextBlockFormat::MinimumHeight;
        if (format.topMargin() <= most && format.bottomMargin() <= most
            && !(stated && format.lineHeight() > most))
            continue;
        format.setTopMargin(std::min(format.topMargin(), most));
        format.setBottomMargin(std::min(format.bottomMargin(), most));
        if (stated)
            format.setLineHeight(std::min(format.lineHeight(), most), type);
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
    for (QTextFrame* frame : AllFrames(text)) {
        auto* table = qobject_cast<QTextTable*>(frame);
        if (!table || (table->format().topMargin() <= most && table->format().bottomMargin() <= most))
            continue;
        QTextTableFormat format = table->format();
        format.setTopMargin(std::min(format.topMargin(), most));
        format.setBottomMargin(std::min(format.bottomMargin(), most));
        table->setFormat(format);
    }
}

// A bound from above on the height of a paragraph laid out width units wide, without laying it
// out: its spacing, and a line of twice its largest font or its stated height for each line
// break and for each width of characters an em wide, but no more lines than characters.
qreal BlockExtent(const QTextBlock& block, qreal width)
{
    const QTextDocument& text = *block.document();
    const qreal scale = QtLengthScale(text);
    const QTextBlockFormat format = block.blockFormat();
    qreal font = std::max<qreal>(text.defaultFont().pointSizeF(), 1);
    qreal ems = 0;
    qreal pictures = 0;
    int characters = 0;
    int breaks = 0;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat charFormat = fragment.charFormat();
        if (charFormat.isImageFormat()) {
            const qreal height = charFormat.toImageFormat().height();
            pictures += (height > 0 ? height : TwipsToPoints(MaxLengthTwips)) * Units;
            continue;
        }
        const qreal size = std::max<qreal>(charFormat.font().resolve(text.defaultFont()).pointSizeF(), 1);
        font = std::max(font, size);
        ems += fragment.length() * size * Units;
        characters += fragment.length();
        breaks += static_cast<int>(fragment.text().count(QChar::LineSeparator));
    }
    qreal line = 2 * font * Units;
    const int type = format.lineHeightType();
    if (type == QTextBlockFormat::FixedHeight || type == QTextBlockFormat::MinimumHeight)
        line = std::max(line, format.lineHeight() * scale);
    else if (type == QTextBlockFormat::ProportionalHeight)
        line *= std::max<qreal>(format.lineHeight() / 100, 1);
    const qreal room = std::max<qreal>(
        width - (std::abs(format.leftMargin()) + std::abs(format.rightMargin())) * scale, Units);
    const qreal lines = std::min<qreal>(1 + breaks + std::ceil(ems / room), 1 + breaks + characters);
    return (std::max<qreal>(format.topMargin(), 0) + std::max<qreal>(format.bottomMargin(), 0)) * scale
        + lines * line + pictures;
}

// The same for a paragraph, table or text box of the main flow; a table's cells are taken as
// its width shared evenly, one below the other.
qreal ElementExtent(const QTextFrame::iterator& it, qreal width)
{
    const QTextFrame* frame = it.currentFrame();
    if (!frame)
        return BlockExtent(it.currentBlock(), width);
    const QTextDocument& text = *frame->document();
    const qreal scale = QtLengthScale(text);
    const auto* table = qobject_cast<const QTextTable*>(frame);
    const qreal cellWidth = table ? width / std::max(table->columns(), 1) : width;
    qreal extent = (std::max<qreal>(frame->frameFormat().topMargin(), 0)
                       + std::max<qreal>(frame->frameFormat().bottomMargin(), 0))
        * scale;
    for (QTextBlock block = text.findBlock(frame->firstPosition());
         block.isValid() && block.position() <= frame->lastPosition(); block = block.next())
        extent += BlockExtent(block, cellWidth);
    if (table)
        for (int row = 0; row < table->rows(); ++row)
            for (int column = 0; column < table->columns(); ++column) {
                const QTextTableCell cell = table->cellAt(row, column);
                if (cell.row() != row || cell.column() != column)
                    continue;
                const QTextTableCellFormat format = cell.format().toTableCellFormat();
                extent += (format.topPadding() + format.bottomPadding()) * scale
                    + TwipsToUnits(std::min(std::abs(format.intProperty(Prop::RowHeight)), MaxLengthTwips));
            }
    return extent;
}

// Contents lines that Qt lays out otherwise than a word processor: a heading that wraps has
// its tab to the page number on a later line, where Qt measures the stops from the line's own
// start, so with a first-line or hanging indent the number lands off its stop (past the
// margin, onto a line of its own); a stop beyond the right indent moves the number onto a
// line of its own. Finding them takes a layout down to the last candidate.
void PlaceContentsNumbers(QTextDocument& text, qreal width)
{
    std::vector<QTextBlock> candidates;
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        if ((format.textIndent() != 0 || format.rightMargin() > 0) && EndsAtRightStop(format)
            && block.text().contains(QLatin1Char('\t')))
            candidates.push_back(block);
    }
    if (candidates.empty())
        return;
    // Only as far down as one layout surely holds: a hostile body may be far taller.
    qreal extent = 0;
    for (auto it = text.rootFrame()->begin(); !it.atEnd(); ++it) {
        const int start
            = it.currentFrame() ? it.currentFrame()->firstPosition() : it.currentBlock().position();
        if (start > candidates.back().position())
            break;
        extent += ElementExtent(it, width);
        if (extent > PieceExtent) {
            std::erase_if(candidates, [start](const QTextBlock& block) { return block.position() >= start; });
            break;
        }
    }
    if (candidates.empty())
        return;
    // The layout is lazy: this lays the text out down to the last candidate only.
    text.documentLayout()->blockBoundingRect(candidates.back());
    QTextCursor batch(&text);
    batch.beginEditBlock();
    for (const QTextBlock& block : candidates) {
        const QTextLayout* lines = block.layout();
        const QString content = block.text();
        const int lastTab = static_cast<int>(content.lastIndexOf(QLatin1Char('\t')));
        if (!lines || lines->lineCount() < 2)
            continue;
        const QTextLine line = lines->lineForTextPosition(lastTab);
        if (!line.isValid())
            continue;
        if (line.lineNumber() > 0)
            PlaceRightStopsForLaterLines(text, block);
        else if (line.textStart() + line.textLength() == lastTab + 1 && lastTab + 1 < content.size())
            WidenToRightStop(text, block, line);
    }
    batch.endEditBlock();
}

// The extent of a cell's content in its table's layout, with the top margin of its first
// paragraph and the bottom margin of its last.
std::pair<qreal, qreal> CellContent(const QTextDocument& text, const QTextTableCell& cell)
{
    const qreal scale = QtLengthScale(text);
    const QAbstractTextDocumentLayout& layout = *text.documentLayout();
    const QTextBlock first = text.findBlock(cell.firstPosition());
    const QTextBlock last = text.findBlock(cell.lastPosition());
    return {layout.blockBoundingRect(first).top() - first.blockFormat().topMargin() * scale,
        layout.blockBoundingRect(last).bottom() + last.blockFormat().bottomMargin() * scale};
}

// Where to cut a cell so that its content ends above limit: the start of its first line
// below it (never its very first line); -1 when all of it fits or the cell holds a table.
int CellClip(const QTextDocument& text, const QTextTable& table, const QTextTableCell& cell, qreal limit)
{
    bool firstLine = true;
    for (QTextBlock block = text.findBlock(cell.firstPosition());
         block.isValid() && block.position() <= cell.lastPosition(); block = block.next()) {
        if (QTextCursor(block).currentFrame() != &table)
            return -1;
        const QTextLayout* lines = block.layout();
        if (!lines)
            continue;
        const qreal origin = LinesOrigin(block);
        for (int i = 0; i < lines->lineCount(); ++i) {
            const QTextLine line = lines->lineAt(i);
            if (!firstLine && origin + line.y() + line.height() > limit + 0.01) {
                // A whole paragraph goes with the mark before it, so no empty one is left.
                const int at = block.position() + line.textStart();
                return i == 0 ? at - 1 : at;
            }
            firstLine = false;
        }
    }
    return -1;
}

// A cell's paddings made anew for its row's stated height, and the lines cut off by an exact
// height: [Clip, ClipEnd).
struct TRowHeightChange {
    QTextTable* Table;
    int Row;
    int Column;
    qreal Top; // paddings, in Qt's lengths
    qreal Bottom;
    int Clip;
    int ClipEnd;
    int Position;
};

// The tables with a row of a stated height, by how deep they are nested.
std::map<int, std::vector<QTextTable*>> TablesWithRowHeights(QTextFrame& root)
{
    std::map<int, std::vector<QTextTable*>> byDepth;
    std::vector<std::pair<QTextFrame*, int>> frames{{&root, 0}};
    while (!frames.empty()) {
        const auto [frame, depth] = frames.back();
        frames.pop_back();
        for (QTextFrame* child : frame->childFrames())
            frames.emplace_back(child, depth + 1);
        auto* table = qobject_cast<QTextTable*>(frame);
        if (!table)
            continue;
        bool stated = false;
        for (int row = 0; row < table->rows() && !stated; ++row)
            for (int column = 0; column < table->columns() && !stated; ++column)
                stated = table->cellAt(row, column).format().hasProperty(Prop::RowHeight);
        if (stated)
            byDepth[depth].push_back(table);
    }
    return byDepth;
}

// What the cell at row and column needs for its row's height; nothing when it has what it needs.
std::optional<TRowHeightChange> RowHeightChange(
    QTextDocument& text, QTextTable* table, const QTextTableCell& cell, int row, int column, qreal scale)
{
    const QTextTableCellFormat format = cell.format().toTableCellFormat();
    const int twips = format.intProperty(Prop::RowHeight);
    if (twips == 0)
        return std::nullopt;
    const qreal wanted = TwipsToPoints(std::min(std::abs(twips), MaxLengthTwips)) * UnitsPerPoint(text);
    // Qt's rows also take half of each border line between them.
    const qreal padding
        = (format.topPadding() + format.bottomPadding() + format.topBorder() / 2 + format.bottomBorder() / 2)
        * scale;
    auto [top, bottom] = CellContent(text, cell);
    TRowHeightChange change{
        table, row, column, format.topPadding(), format.bottomPadding(), -1, -1, cell.firstPosition()};
    if (twips < 0 && bottom - top + padding > wanted + 0.01) {
        change.Clip = CellClip(text, *table, cell, top + wanted - padding);
        if (change.Clip < 0)
            return std::nullopt;
        change.ClipEnd = cell.lastPosition();
        // What is left ends at the last line kept.
        const QTextBlock kept = text.findBlock(change.Clip);
        const QTextLayout* lines = kept.layout();
        const int line = change.Clip - kept.position();
        if (lines && line > 0 && line <= kept.length()) {
            const QTextLine last = lines->lineForTextPosition(line - 1);
            if (last.isValid())
                bottom = LinesOrigin(kept) + last.y() + last.height();
        } else if (lines) {
            bottom = text.documentLayout()->blockBoundingRect(kept).bottom();
        }
    }
    const qreal missing = wanted - (bottom - top + padding);
    if (missing <= 0.01 && change.Clip < 0)
        return std::nullopt;
    const qreal extra = std::max<qreal>(missing, 0) / scale;
    const auto align = format.verticalAlignment();
    if (align == QTextCharFormat::AlignMiddle) {
        change.Top += extra / 2;
        change.Bottom += extra / 2;
    } else if (align == QTextCharFormat::AlignBottom) {
        change.Top += extra;
    } else {
        change.Bottom += extra;
    }
    return change;
}

// Later cells first, so that cutting text does not move the places still to cut.
void ApplyRowHeightChanges(QTextDocument& text, std::vector<TRowHeightChange>& changes)
{
    std::sort(changes.begin(), changes.end(),
        [](const TRowHeightChange& a, const TRowHeightChange& b) { return a.Position < b.Position; });
    QTextCursor cursor(&text);
    cursor.beginEditBlock();
    for (auto change = changes.rbegin(); change != changes.rend(); ++change) {
        QTextTableCell cell = change->Table->cellAt(change->Row, change->Column);
        QTextTableCellFormat format = cell.format().toTableCellFormat();
        format.setTopPadding(change->Top);
        format.setBottomPadding(change->Bottom);
        cell.setFormat(format);
        if (change->Clip >= 0 && change->ClipEnd > change->Clip) {
            cursor.setPosition(change->Clip);
            cursor.setPosition(change->ClipEnd, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        }
    }
    cursor.endEditBlock();
}

// Rows of a stated height (RowHeight on their cells, twips): at least that tall, or exactly
// that tall with the lines that do not fit left out. Qt's rows have no height of their own:
// the cells' paddings make up the difference, where their vertical alignment puts it.
// applied(changes) sees each set of changes once made.
void ApplyRowHeightsLaidOut(
    QTextDocument& text, const std::function<void(const std::vector<TRowHeightChange>&)>& applied)
{
    const std::map<int, std::vector<QTextTable*>> byDepth = TablesWithRowHeights(*text.rootFrame());
    if (byDepth.empty())
        return;
    const qreal scale = QtLengthScale(text);
    // Inner tables first: their rows make the cells around them taller.
    for (auto depth = byDepth.rbegin(); depth != byDepth.rend(); ++depth) {
        LayOutWhole(text);
        std::vector<TRowHeightChange> changes;
        for (QTextTable* table : depth->second)
            for (int row = 0; row < table->rows(); ++row)
                for (int column = 0; column < table->columns(); ++column) {
                    const QTextTableCell cell = table->cellAt(row, column);
                    if (cell.row() != row || cell.column() != column || cell.rowSpan() > 1)
                        continue;
                    if (const auto change = RowHeightChange(text, table, cell, row, column, scale))
                        changes.push_back(*change);
                }
        if (changes.empty())
            continue;
        ApplyRowHeightChanges(text, changes);
        applied(changes);
        // Qt does not always lay out again what follows a table whose cells changed.
        text.markContentsDirty(0, text.characterCount());
    }
}

// One piece of the body that goes onto a page whole: a line, a table row, a frame.
struct TItem {
    qreal Top = 0;
    qreal Bottom = 0;
    bool CanBreakBefore = true;
    bool ForceBreakBefore = false;
    // Where the body can be cut to start a new layout; -1 where it cannot (inside a table).
    int Position = -1;
    // The table's header rows, drawn again above the item when it starts a page.
    qreal RepeatTop = 0;
    qreal RepeatBottom = 0;
    // The item starts in the next column (ForceBreakBefore is set too).
    bool ColumnBreak = false;
    // The first line of a paragraph: the paragraph's own space above it.
    qreal SpaceAbove = 0;
    // The item starts a later section (ForceBreakBefore is set too).
    std::optional<TSectionSetup> Section;
};

// In Qt's measure.
qreal SpaceAboveOf(const QTextBlockFormat& format)
{
    const qreal margin = std::max<qreal>(format.topMargin(), 0);
    return format.hasProperty(OwnSpaceAbove) ? std::clamp(format.doubleProperty(OwnSpaceAbove), 0.0, margin)
                                             : margin;
}

// Marks the first item of a paragraph or table that starts a section or a column.
void MarkStart(TItem& item, const QTextFormat& format)
{
    item.Section = TSectionSetup::Of(format);
    item.ColumnBreak = format.boolProperty(Prop::ColumnBreakBefore);
    if (item.Section || item.ColumnBreak)
        item.ForceBreakBefore = true;
}

class TItemCollector {
public:
    TItemCollector(const QTextDocument& text, qreal pageHeight)
        : FLayout(*text.documentLayout()), FPageHeight(pageHeight)
    {
    }

    std::vector<TItem> Collect(const QTextFrame& root)
    {
        for (auto it = root.begin(); !it.atEnd(); ++it) {
            if (QTextFrame* frame = it.currentFrame()) {
                if (auto* table = qobject_cast<QTextTable*>(frame))
                    AddTable(*table);
                else
                    AddFrame(*frame);
            } else {
                AddBlock(it.currentBlock());
            }
        }
        return std::move(FItems);
    }

private:
    void Push(TItem item)
    {
        if (FGlueNext)
            item.CanBreakBefore = false;
        if (FForceNext)
            item.ForceBreakBefore = true;
        FGlueNext = false;
        FForceNext = false;
        FItems.push_back(item);
    }

    void AddBlock(const QTextBlock& block)
    {
        const QTextLayout* layout = block.layout();
        if (!layout || layout->lineCount() == 0)
            return;
        const QTextBlockFormat format = block.blockFormat();
        const qreal origin = LinesOrigin(block);
        const bool together = format.boolProperty(KeepTogether);
        // No first line alone at a page's foot, no last line alone at its head.
        const bool widows = format.boolProperty(Prop::WidowControl);
        const int lines = layout->lineCount();
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            TItem item;
            item.Top = origin + line.y();
            // A line takes the room its spacing gives it, which an exact spacing can make less
            // than its glyphs.
            if (i + 1 < layout->lineCount())
                item.Bottom = origin + layout->lineAt(i + 1).y();
            else
                item.Bottom = item.Top + format.lineHeight(line.height(), QtLengthScale(*block.document()));
            item.Position = block.position() + line.textStart();
            if (i == 0) {
                item.ForceBreakBefore = format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
                item.SpaceAbove = SpaceAboveOf(format) * QtLengthScale(*block.document());
                MarkStart(item, format);
            } else {
                item.CanBreakBefore = !together && !(widows && (i == 1 || i == lines - 1));
            }
            Push(item);
        }
        FGlueNext = format.boolProperty(Prop::KeepWithNext);
        FForceNext = format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysAfter;
    }

    void AddFrame(const QTextFrame& frame)
    {
        const QRectF rect = FLayout.frameBoundingRect(const_cast<QTextFrame*>(&frame));
        TItem item;
        item.Top = rect.top();
        item.Bottom = rect.bottom();
        item.ForceBreakBefore = frame.frameFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore;
        Push(item);
    }

    void AddTable(const QTextTable& table)
    {
        const QTextTableFormat format = table.format();
        const qreal inset = format.cellPadding() + format.border() + format.cellSpacing();
        const int headers = std::clamp(format.headerRowCount(), 0, table.rows());
        qreal repeatTop = -1;
        qreal repeatBottom = -1;
        bool first = true;
        for (int row = 0; row < table.rows(); ++row) {
            qreal top = 0;
            qreal bottom = 0;
            bool found = false;
            std::vector<qreal> lineTops;
            for (int column = 0; column < table.columns(); ++column) {
                const QTextTableCell cell = table.cellAt(row, column);
                if (!cell.isValid() || cell.row() != row || cell.column() != column)
                    continue;
                for (auto it = cell.begin(); !it.atEnd(); ++it) {
                    const QTextBlock block = it.currentBlock();
                    QRectF rect;
                    if (QTextFrame* inner = it.currentFrame())
                        rect = FLayout.frameBoundingRect(inner);
                    else if (block.isValid())
                        rect = FLayout.blockBoundingRect(block);
                    if (rect.isNull())
                        continue;
                    if (block.isValid() && block.layout()) {
                        const qreal origin = LinesOrigin(block);
                        for (int i = 0; i < block.layout()->lineCount(); ++i)
                            lineTops.push_back(origin + block.layout()->lineAt(i).y());
                    }
                    if (cell.rowSpan() > 1 && found)
                        continue;
                    top = found ? std::min(top, rect.top()) : rect.top();
                    bottom = found ? std::max(bottom, rect.bottom()) : rect.bottom();
                    found = true;
                }
                if (found && cell.rowSpan() == 1)
                    PadRow(table, cell, top, bottom);
            }
            if (!found)
                continue;
            top -= inset;
            bottom += inset;
            const bool force = first && (format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
            if (row < headers) {
                repeatTop = repeatTop < 0 ? top : repeatTop;
                repeatBottom = bottom;
            }
            // Header rows stay with each other and with the first row below them.
            const bool glued = row > 0 && row <= headers;
            // Headers taller than half a page are not repeated.
            const bool repeat
                = row >= headers && repeatTop >= 0 && repeatBottom - repeatTop <= FPageHeight / 2;
            if (bottom - top <= FPageHeight) {
                TItem item;
                item.Top = top;
                item.Bottom = bottom;
                item.ForceBreakBefore = force;
                item.CanBreakBefore = !glued;
                if (first)
                    MarkStart(item, format);
                if (repeat) {
                    item.RepeatTop = repeatTop;
                    item.RepeatBottom = repeatBottom;
                }
                Push(item);
            } else {
                // A row taller than a page is split between lines of its cells.
                std::sort(lineTops.begin(), lineTops.end());
                lineTops.erase(std::unique(lineTops.begin(), lineTops.end()), lineTops.end());
                if (lineTops.empty())
                    lineTops.push_back(top);
                lineTops.front() = top;
                BreakTallGaps(lineTops, bottom);
                for (size_t i = 0; i < lineTops.size(); ++i) {
                    TItem item;
                    item.Top = lineTops[i];
                    item.Bottom = i + 1 < lineTops.size() ? lineTops[i + 1] : bottom;
                    item.ForceBreakBefore = force && i == 0;
                    if (first && i == 0)
                        MarkStart(item, format);
                    Push(item);
                }
            }
            first = false;
        }
        FForceNext = format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysAfter;
    }

    // A row reaches over the paddings of its cells, which a stated row height makes tall.
    void PadRow(const QTextTable& table, const QTextTableCell& cell, qreal& top, qreal& bottom) const
    {
        const QTextDocument& text = *table.document();
        const QTextTableCellFormat format = cell.format().toTableCellFormat();
        const qreal scale = QtLengthScale(text);
        const auto [contentTop, contentBottom] = CellContent(text, cell);
        top = std::min(top, contentTop - format.topPadding() * scale);
        bottom = std::max(bottom, contentBottom + format.bottomPadding() * scale);
    }

    // Breaks between lines further apart than a page (an empty stretch of a tall row), so
    // that every piece fits on a page.
    void BreakTallGaps(std::vector<qreal>& tops, qreal bottom) const
    {
        std::vector<qreal> broken;
        for (size_t i = 0; i < tops.size(); ++i) {
            const qreal end = i + 1 < tops.size() ? tops[i + 1] : bottom;
            for (qreal at = tops[i]; at < end - 0.01; at += FPageHeight)
                broken.push_back(at);
        }
        tops = std::move(broken);
    }

    const QAbstractTextDocumentLayout& FLayout;
    qreal FPageHeight;
    std::vector<TItem> FItems;
    bool FGlueNext = false;
    bool FForceNext = false;
};

std::vector<TItem> CollectItems(const QTextDocument& text, qreal pageHeight)
{
    // The layout is lazy; this lays out the whole text.
    LayOutWhole(text);
    return TItemCollector(text, pageHeight).Collect(*text.rootFrame());
}

// Index of the first item of the next page, given the first item of this one.
// reserve(i): the room the page's notes take when items first..i are on it.
size_t FillPage(const std::vector<TItem>& items, size_t first, qreal pageStart, qreal height,
    const std::function<qreal(size_t)>& reserve = nullptr)
{
    if (first < items.size())
        height -= items[first].RepeatBottom - items[first].RepeatTop;
    for (size_t i = first; i < items.size(); ++i) {
        const TItem& item = items[i];
        if (i > first && item.ForceBreakBefore)
            return i;
        if (i > first && item.Bottom - pageStart + (reserve ? reserve(i) : 0) > height + 0.01) {
            size_t at = i;
            while (at > first && !items[at].CanBreakBefore)
                --at;
            return at > first ? at : i;
        }
    }
    return items.size();
}

// The column height that spreads the rest of a section over its columns evenly where a
// continuous section follows it on the page; else height.
qreal BalancedHeight(
    const std::vector<TItem>& items, size_t first, qreal pageStart, int columns, qreal height)
{
    size_t end = first + 1;
    while (end < items.size() && !items[end].Section)
        ++end;
    if (first >= items.size() || end >= items.size()
        || items[end].Section->Break != TSectionBreak::Continuous)
        return height;
    const auto fits = [&](qreal columnHeight) {
        size_t at = first;
        qreal start = pageStart;
        for (int column = 0; column < columns; ++column) {
            const size_t next = FillPage(items, at, start, columnHeight);
            if (next >= end)
                return true;
            if (items[next].ForceBreakBefore && !items[next].ColumnBreak)
                return false;
            start = items[next].Top;
            at = next;
        }
        return false;
    };
    if (!fits(height))
        return height;
    qreal low = 0;
    qreal high = height;
    while (high - low > 0.5) {
        const qreal middle = (low + high) / 2;
        (fits(middle) ? high : low) = middle;
    }
    return high;
}

// In points.
QSizeF PageSizeOf(const TSectionSetup& section)
{
    int width = std::max(section.Page.PageWidth, 720);
    int height = std::max(section.Page.PageHeight, 720);
    if (section.Page.Landscape && width < height)
        std::swap(width, height);
    return QSizeF(TwipsToPoints(width), TwipsToPoints(height));
}

// Where a section's columns lie in a body area: left edges from the area's left, widths; in
// layout units.
struct TColumns {
    std::vector<qreal> Lefts;
    std::vector<qreal> Widths;
    bool Equal = true;
};

TColumns ColumnsOf(qreal width, const TSectionSetup& section)
{
    const int columns = std::max(section.Columns, 1);
    TColumns out;
    if (section.OwnWidths()) {
        out.Equal = false;
        qreal left = 0;
        for (int column = 0; column < columns; ++column) {
            out.Lefts.push_back(left);
            out.Widths.push_back(std::max(TwipsToUnits(section.ColumnWidths[column]), MinimumExtent * Units));
            left += out.Widths.back() + TwipsToUnits(section.ColumnSpaces.value(column, section.ColumnGap));
        }
        return out;
    }
    const qreal gap = columns == 1
        ? 0
        : std::clamp<qreal>(TwipsToUnits(section.ColumnGap), 0,
            std::max<qreal>(0, (width - columns * MinimumExtent * Units) / (columns - 1)));
    const qreal each = std::max((width - gap * (columns - 1)) / columns, MinimumExtent * Units);
    for (int column = 0; column < columns; ++column) {
        out.Lefts.push_back(column * (each + gap));
        out.Widths.push_back(each);
    }
    return out;
}

qreal TextHeight(const QTextDocument& text)
{
    LayOutWhole(text);
    return text.documentLayout()->documentSize().height();
}

int FieldPosition(const QTextDocument& text, int position)
{
    return std::clamp(position, 0, text.characterCount() - 1);
}

// A copy of a text built block by block. QTextDocument::clone mixes up the cells of tables
// (and laying out a clone of nested tables crashes).
class TTextCopier {
public:
    // prepared: the source is a text PrepareText made, whose formats already are in the
    // layout's measure and whose list labels already are text.
    explicit TTextCopier(bool prepared) : FPrepared(prepared) { }

    // count: how many paragraphs, tables and frames to copy; all when negative.
    template <typename TIterator>
    void Copy(TIterator it, QTextCursor& cursor, int count = -1)
    {
        bool reuse = true; // every frame and cell starts with an empty block
        for (; !it.atEnd() && count != 0; ++it, --count) {
            if (QTextFrame* frame = it.currentFrame()) {
                if (auto* table = qobject_cast<QTextTable*>(frame))
                    CopyTable(*table, cursor);
                else {
                    QTextFrame* copy = cursor.insertFrame(frame->frameFormat());
                    QTextCursor inside = copy->firstCursorPosition();
                    Copy(frame->begin(), inside);
                    cursor = copy->lastCursorPosition();
                    cursor.movePosition(QTextCursor::NextBlock);
                }
                reuse = true;
                continue;
            }
            const QTextBlock block = it.currentBlock();
            // In points, also when the source is an editor's text in Qt's measure.
            QTextBlockFormat format = FPrepared
                ? block.blockFormat()
                : TListLabels::LabelledFormat(block, BlockFormatInPoints(block.blockFormat()));
            if (format.nonBreakableLines()) {
                format.setNonBreakableLines(false);
                format.setProperty(KeepTogether, true);
            }
            if (reuse) {
                cursor.setBlockFormat(format);
                cursor.setBlockCharFormat(block.charFormat());
            } else {
                cursor.insertBlock(format, block.charFormat());
            }
            reuse = false;
            // The copy shows list labels as text, so every output draws the same labels.
            const QString label = FPrepared ? QString() : TListLabels::Placed(block, FLabels.Next(block));
            if (!label.isEmpty()) {
                QTextCharFormat labelFormat = TListLabels::LabelFormat(block);
                for (const int property : {int(Prop::FieldId), int(Prop::FieldInstruction),
                         int(Prop::FieldKind), int(Prop::FieldPlaceholder), int(QTextFormat::IsAnchor),
                         int(QTextFormat::AnchorHref)})
                    labelFormat.clearProperty(property);
                cursor.insertText(label, labelFormat);
            }
            for (auto part = block.begin(); !part.atEnd(); ++part)
                cursor.insertText(part.fragment().text(), part.fragment().charFormat());
        }
    }

private:
    void CopyTable(const QTextTable& table, QTextCursor& cursor)
    {
        QTextTable* copy = cursor.insertTable(table.rows(), table.columns(), table.format());
        for (int row = 0; row < table.rows(); ++row)
            for (int column = 0; column < table.columns(); ++column) {
                const QTextTableCell cell = table.cellAt(row, column);
                if (cell.row() != row || cell.column() != column)
                    continue;
                if (cell.rowSpan() > 1 || cell.columnSpan() > 1)
                    copy->mergeCells(row, column, cell.rowSpan(), cell.columnSpan());
                QTextTableCell target = copy->cellAt(row, column);
                target.setFormat(cell.format());
                QTextCursor inside = target.firstCursorPosition();
                Copy(cell.begin(), inside);
            }
        cursor = copy->lastCursorPosition();
        cursor.movePosition(QTextCursor::NextBlock);
    }

    bool FPrepared;
    TListLabels FLabels;
};

// The paragraphs, tables and frames from `from` on, count of them (all when negative).
std::unique_ptr<QTextDocument> CopyText(
    const QTextDocument& source, bool prepared, QTextFrame::iterator from, int count)
{
    auto copy = std::make_unique<QTextDocument>();
    // Nobody undoes a change to a copy; the undo stack would hold the whole text again.
    copy->setUndoRedoEnabled(false);
    // No width until the copy is ready: Qt lays a text of some width out again, in part, at
    // every change to its whole (font, measure, device), and a copy takes several of them.
    copy->setPageSize(QSizeF(0, 0));
    copy->setDefaultFont(source.defaultFont());
    copy->setDefaultTextOption(source.defaultTextOption());
    copy->setIndentWidth(IndentWidthInPoints(source));
    copy->setDocumentMargin(source.documentMargin());
    copy->rootFrame()->setFrameFormat(source.rootFrame()->frameFormat());
    const int start = from.atEnd() ? source.characterCount()
        : from.currentFrame()      ? from.currentFrame()->firstPosition() - 1
                                   : from.currentBlock().position();
    int end = source.characterCount();
    if (count >= 0) {
        QTextFrame::iterator last = from;
        for (int i = 0; i < count && !last.atEnd(); ++i)
            ++last;
        if (!last.atEnd())
            end = last.currentFrame() ? last.currentFrame()->firstPosition() - 1
                                      : last.currentBlock().position();
    }
    for (QTextBlock block = source.findBlock(start); block.isValid() && block.position() < end;
         block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat()) {
                const QUrl name(format.toImageFormat().name());
                copy->addResource(
                    QTextDocument::ImageResource, name, source.resource(QTextDocument::ImageResource, name));
            }
        }
    // One edit block: otherwise every inserted piece lays out the tables again.
    QTextCursor edit(copy.get());
    edit.beginEditBlock();
    QTextCursor cursor(copy.get());
    TTextCopier(prepared).Copy(from, cursor, count);
    edit.endEditBlock();
    // Only now: a layout there while copying lays the copy out at every edit block's end.
    TPictureObject::Install(*copy);
    TTurnedCellText::Copy(source, *copy);
    return copy;
}

std::unique_ptr<QTextDocument> CopyText(const QTextDocument& source, bool prepared = false)
{
    return CopyText(source, prepared, source.rootFrame()->begin(), -1);
}

} // namespace

qreal SectionTextWidth(const TSectionSetup& section)
{
    const qreal area = PageSizeOf(section).width() * Units - TwipsToUnits(section.Page.LeftMargin)
        - TwipsToUnits(section.Page.RightMargin);
    return ColumnsOf(area, section).Widths.front() / Units;
}

void UseLayoutDevice(QTextDocument& text)
{
    InstallFontSubstitutes();
    QFont font = text.defaultFont();
    font.setStyleStrategy(QFont::PreferNoShaping);
    text.setDefaultFont(font);
    text.setUseDesignMetrics(true);
    text.documentLayout()->setPaintDevice(LayoutDevice());
    SetQtIndentWidth(text, IndentWidthInPoints(text));
}

namespace {

// count paragraphs, tables and frames of a prepared text from first on, copied to be laid out
// alone at width units, and what a position in the copy adds for the same place in the text;
// no copy when there is nothing to copy.
std::pair<std::unique_ptr<QTextDocument>, int> CopyAlone(
    const QTextDocument& text, const QTextFrame::iterator& first, int count, qreal width)
{
    std::unique_ptr<QTextDocument> copy = CopyText(text, true, first, count);
    UseLayoutDevice(*copy);
    copy->setTextWidth(width);
    const QTextFrame* frame = first.currentFrame();
    if (!frame)
        return {std::move(copy), first.currentBlock().position()};
    const QList<QTextFrame*> copies = copy->rootFrame()->childFrames();
    if (copies.isEmpty())
        return {nullptr, 0};
    return {std::move(copy), frame->firstPosition() - copies.front()->firstPosition()};
}

// Row heights for every table of the main flow, each laid out alone at width units, where its
// rows lie as they do in the whole text: a long text laid out whole may reach further than Qt's
// layout goes. Made before the text has a layout: an edit of a laid-out text lays out all
// before it.
void ApplyRowHeights(QTextDocument& text, qreal width)
{
    for (auto it = text.rootFrame()->begin(); !it.atEnd(); ++it) {
        auto* table = qobject_cast<QTextTable*>(it.currentFrame());
        if (!table || TablesWithRowHeights(*table).empty())
            continue;
        auto [alone, start] = CopyAlone(text, it, 1, width);
        if (!alone)
            continue;
        // Clang lets no lambda capture a structured binding.
        const int offset = start;
        ApplyRowHeightsLaidOut(*alone, [&](const std::vector<TRowHeightChange>& changes) {
            std::vector<TRowHeightChange> mapped = changes;
            for (TRowHeightChange& change : mapped) {
                change.Table
                    = qobject_cast<QTextTable*>(text.frameAt(change.Table->firstPosition() + offset));
                change.Position += offset;
                if (change.Clip >= 0) {
                    change.Clip += offset;
                    change.ClipEnd += offset;
                }
            }
            if (std::any_of(mapped.begin(), mapped.end(), [](const auto& change) { return !change.Table; }))
                return;
            ApplyRowHeightChanges(text, mapped);
        });
    }
}

bool HoldsSlashJoiner(const QTextBlock& block)
{
    const QString content = block.text();
    for (qsizetype i = 1; i < content.size(); ++i)
        if (content.at(i) == WordJoiner && content.at(i - 1) == QLatin1Char('/'))
            return true;
    return false;
}

bool ElementHoldsSlashJoiner(const QTextFrame::iterator& it)
{
    const QTextFrame* frame = it.currentFrame();
    if (!frame)
        return HoldsSlashJoiner(it.currentBlock());
    const QTextDocument& text = *frame->document();
    for (QTextBlock block = text.findBlock(frame->firstPosition());
         block.isValid() && block.position() <= frame->lastPosition(); block = block.next())
        if (HoldsSlashJoiner(block))
            return true;
    return false;
}

// The joiners after a "/" in the words of a laid-out text that are wider than their line: Qt
// breaks such a word where the line ends, and moves a narrower one to the next line whole.
// Words run between the places where Qt's line breaking may break.
std::vector<int> OverlongSlashJoiners(const QTextDocument& text)
{
    std::vector<int> found;
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        const QTextLayout* layout = block.layout();
        if (!layout || layout->lineCount() < 2 || !HoldsSlashJoiner(block))
            continue;
        const QString content = block.text();
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, content);
        for (qsizetype start = 0; start >= 0 && start < content.size();) {
            const qsizetype next = breaks.toNextBoundary();
            const qsizetype stop = next < 0 ? content.size() : next;
            qsizetype last = stop - 1;
            while (last > start && content.at(last).isSpace())
                --last;
            std::vector<int> joiners;
            for (qsizetype at = start + 1; at <= last; ++at)
                if (content.at(at) == WordJoiner && content.at(at - 1) == QLatin1Char('/'))
                    joiners.push_back(block.position() + static_cast<int>(at));
            if (!joiners.empty()
                && layout->lineForTextPosition(static_cast<int>(start)).lineNumber()
                    != layout->lineForTextPosition(static_cast<int>(last)).lineNumber())
                found.insert(found.end(), joiners.begin(), joiners.end());
            start = next;
        }
    }
    return found;
}

// A word processor breaks a word after its "/" only where the word alone is wider than its
// line. The paragraphs and tables holding words kept whole are laid out at width units in runs
// that one layout holds, and the words too wide for their lines lose their joiners. Made before
// the text has a layout, as row heights are.
void BreakOverlongSlashWords(QTextDocument& text, qreal width)
{
    // Paragraphs between two that hold such words go with them, up to this many.
    constexpr int Gap = 64;
    std::vector<int> joiners;
    auto it = text.rootFrame()->begin();
    while (!it.atEnd()) {
        if (!ElementHoldsSlashJoiner(it)) {
            ++it;
            continue;
        }
        const auto first = it;
        int count = 0;
        int taken = 0;
        qreal extent = 0;
        for (int gap = 0; !it.atEnd() && gap <= Gap && count < PieceElements && extent < PieceExtent; ++it) {
            ++count;
            extent += ElementExtent(it, width);
            gap = ElementHoldsSlashJoiner(it) ? 0 : gap + 1;
            if (gap == 0)
                taken = count;
        }
        const auto [run, offset] = CopyAlone(text, first, taken, width);
        if (!run)
            continue;
        LayOutWhole(*run);
        for (const int at : OverlongSlashJoiners(*run))
            joiners.push_back(at + offset);
    }
    QTextCursor cursor(&text);
    for (auto at = joiners.rbegin(); at != joiners.rend(); ++at) {
        if (text.characterAt(*at) != WordJoiner || text.characterAt(*at - 1) != QLatin1Char('/'))
            continue;
        cursor.setPosition(*at);
        cursor.setPosition(*at + 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    }
}

} // namespace

// A page as the body is broken into pages: its size in points, every other length in layout
// units.
struct TPaginator::TBodyPage {
    QSizeF Size;
    TPageMargins Margins;
    qreal HeaderY;
    qreal FooterY;
    qreal AreaTop;
    qreal AreaBottom;
    std::vector<TBodySlice> Slices;
    std::vector<QLineF> Lines;
    const QTextDocument* HeaderSource;
    const QTextDocument* FooterSource;
    const QTextDocument* Notes;
    qreal NotesTop;
    qreal NotesBottom;
};

// The footnotes of the body layout being cut into pages, and how far they were placed.
struct TPaginator::TNotesState {
    std::unique_ptr<TFootnoteLayout> Layout;
    const QTextDocument* Text = nullptr;
    qreal From = 0;

    bool Remain() const { return Layout && From < Layout->Height() - 0.01; }
};

void TPaginator::StartNotes(TNotesState& notes, const TReportDocument& document, const QTextDocument& body)
{
    notes = TNotesState();
    if (document.NoteCount() == 0)
        return;
    notes.Layout = std::make_unique<TFootnoteLayout>(document, body, FLeaveOutHidden, FDefaultTab);
    if (notes.Layout->IsEmpty())
        notes.Layout.reset();
    else
        notes.Text = Keep(notes.Layout->TakeText());
}

// bodyEnd: where the page's body ends in the notes' body layout; used: the page height
// its body takes.
void TPaginator::PlaceNotes(TNotesState& notes, TBodyPage& page, qreal bodyEnd, qreal used, qreal height)
{
    if (!notes.Layout || page.Notes)
        return;
    const bool empty = page.Slices.empty() || page.Slices.back().Top >= page.Slices.back().Bottom;
    const qreal want = notes.Layout->NotesEnd(bodyEnd, notes.From);
    if (want <= notes.From + 0.01 && !empty)
        return;
    const qreal room = height - used - TFootnoteLayout::SeparatorSpace * Units;
    qreal to = notes.Layout->Cut(notes.From, std::min(want, notes.From + room));
    // A page of notes only takes at least one line, so that the pages come to an end.
    if (to <= notes.From + 0.01 && empty)
        to = notes.Layout->Cut(notes.From, notes.Layout->Height());
    if (to <= notes.From + 0.01)
        return;
    page.Notes = notes.Text;
    page.NotesTop = notes.From;
    page.NotesBottom = to;
    notes.From = to;
}

namespace {

// PrepareText's clone before its page fields are filled and it is laid out.
std::unique_ptr<QTextDocument> PrepareFormats(const QTextDocument& source, qreal width, bool leaveOutHidden,
    qreal defaultTab, qreal tallest, qreal tallestPicture)
{
    std::unique_ptr<QTextDocument> text = CopyText(source);
    UseLayoutDevice(*text);
    text->setDocumentMargin(0);
    // One edit block: a change to a table's or cell's format outside one lays the whole text
    // out again at once.
    QTextCursor batch(text.get());
    batch.beginEditBlock();
    if (leaveOutHidden) {
        RemoveHidden(*text);
        KeepSlashWordsWhole(*text);
        KeepRightTabTextOnItsLine(*text);
    }
    SpellOutSmallCaps(*text);
    ShowUndrawable(*text);
    // Lengths and tab stops in Qt's measure: these come out at their size in points.
    ToQtLengths(*text);
    UseWordProcessorLineHeights(*text);
    AddSpaceBetweenParagraphs(*text);
    TTurnedCellText::Prepare(*text, LayoutDevice());
    KeepParagraphsAfterTables(*text);
    TParagraphBorders::MakeRoom(*text);
    KeepSpaceAboveParagraphsAfterTables(*text);
    if (tallest > 0)
        BoundVerticalLengths(*text, tallest);
    if (tallestPicture > 0)
        BoundPictures(*text, tallestPicture);
    ApplyLayoutTabStops(*text, defaultTab, width);
    batch.endEditBlock();
    return text;
}

void FinishText(QTextDocument& text, qreal width, bool leaveOutHidden, int page, int pageCount)
{
    const qreal extent = std::max(width, MinimumExtent) * Units;
    QTextCursor batch(&text);
    batch.beginEditBlock();
    FillPageFields(
        text, [page](int) { return page; }, pageCount);
    if (leaveOutHidden)
        BreakOverlongSlashWords(text, extent);
    ApplyRowHeights(text, extent);
    batch.endEditBlock();
    text.setTextWidth(extent);
    PlaceContentsNumbers(text, extent);
}

} // namespace

std::unique_ptr<QTextDocument> PrepareText(const QTextDocument& source, qreal width, bool leaveOutHidden,
    int page, int pageCount, qreal defaultTab, qreal tallest, qreal tallestPicture)
{
    std::unique_ptr<QTextDocument> text
        = PrepareFormats(source, width, leaveOutHidden, defaultTab, tallest, tallestPicture);
    FinishText(*text, width, leaveOutHidden, page, pageCount);
    return text;
}

const QTextDocument* TPaginator::PageText(const QTextDocument& source, qreal width, int page, int pageCount)
{
    TPageText& prepared = FPageTexts[{&source, qRound64(width * 100)}];
    if (!prepared.Shared && !prepared.Formats) {
        std::unique_ptr<QTextDocument> text
            = PrepareFormats(source, width, FLeaveOutHidden, FDefaultTab, 0, 0);
        if (FillPageFields(
                *text, [](int) { return 0; }, 0))
            prepared.Formats = std::move(text);
        else {
            FinishText(*text, width, FLeaveOutHidden, 0, 0);
            prepared.Shared = Keep(std::move(text));
        }
    }
    if (prepared.Shared)
        return prepared.Shared;
    std::unique_ptr<QTextDocument> text = CopyText(*prepared.Formats, true);
    UseLayoutDevice(*text);
    FinishText(*text, width, FLeaveOutHidden, page, pageCount);
    return Keep(std::move(text));
}

QString WithoutLineBreakControls(QString text)
{
    return text.remove(WordJoiner);
}

bool FillPageFields(QTextDocument& text, const std::function<int(int position)>& pageOf, int pageCount)
{
    struct TField {
        int Start;
        int End;
        TFieldKind Kind;
        QTextCharFormat Format;
    };
    std::map<int, TField> fields;
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (!format.hasProperty(Prop::FieldId))
                continue;
            const auto kind = static_cast<TFieldKind>(format.intProperty(Prop::FieldKind));
            if (kind != TFieldKind::Page && kind != TFieldKind::NumPages)
                continue;
            const int id = format.intProperty(Prop::FieldId);
            const int end = fragment.position() + fragment.length();
            auto found = fields.find(id);
            if (found == fields.end())
                fields.emplace(id, TField{fragment.position(), end, kind, format});
            else
                found->second.End = std::max(found->second.End, end);
        }
    }
    std::vector<TField> ordered;
    for (auto& [id, field] : fields)
        ordered.push_back(field);
    std::sort(
        ordered.begin(), ordered.end(), [](const TField& a, const TField& b) { return a.Start > b.Start; });
    QTextCursor cursor(&text);
    for (TField& field : ordered) {
        const int value = field.Kind == TFieldKind::Page ? pageOf(field.Start) : pageCount;
        if (value <= 0)
            continue;
        field.Format.clearProperty(Prop::FieldPlaceholder);
        cursor.setPosition(FieldPosition(text, field.Start));
        cursor.setPosition(FieldPosition(text, field.End), QTextCursor::KeepAnchor);
        cursor.insertText(QString::number(value), field.Format);
    }
    return !fields.empty();
}

TPaginator::TPaginator(const TReportDocument& document, TLayoutOptions options)
    : FLeaveOutHidden(options.LeaveOutHidden), FDefaultTab(TwipsToPoints(document.Header.DefaultTabstop))
{
    TSectionSetup firstSection;
    firstSection.Page = document.Header;
    FPageSize = PageSizeOf(firstSection);
    if (const auto first = document.Body().rootFrame()->begin(); !first.atEnd()) {
        if (const QTextFrame* frame = first.currentFrame())
            firstSection.ReadColumns(frame->frameFormat());
        else
            firstSection.ReadColumns(first.currentBlock().blockFormat());
    }

    const TPageMargins first{document.Header.LeftMargin, document.Header.RightMargin,
        document.Header.TopMargin, document.Header.BottomMargin};
    const qreal firstWidth = ColumnsOf(
        FPageSize.width() * Units - TwipsToUnits(first.Left) - TwipsToUnits(first.Right), firstSection)
                                 .Widths.front();
    const qreal firstHeight = std::max(
        FPageSize.height() - TwipsToPoints(std::max(first.Top, 0)) - TwipsToPoints(std::max(first.Bottom, 0)),
        MinimumExtent);
    auto body = PrepareText(document.Body(), firstWidth / Units, FLeaveOutHidden, 0, 0, FDefaultTab,
        firstHeight, FPageSize.height());
    KeepSpaceAboveFirstParagraph(*body);
    TFootnoteLayout::AppendEndnotes(document, *body, FLeaveOutHidden, FDefaultTab);
    // Page fields in the body get the page they land on; that can move text, so lay out twice.
    std::unique_ptr<QTextDocument> again;
    if (FillPageFields(
            *body, [](int) { return 0; }, 0))
        again = CopyText(*body, true);
    std::vector<TBodyPage> pages = BreakBody(document, options, std::move(body));
    if (again) {
        const QTextDocument* firstBody = FTexts.front().get();
        const int count = static_cast<int>(pages.size());
        FillPageFields(
            *again,
            [&](int position) {
                if (!FPieceStarts.empty())
                    return PageInPieces(pages, *firstBody, position);
                const QTextBlock block = firstBody->findBlock(position);
                if (!block.isValid() || !block.layout())
                    return 0;
                const qreal y = firstBody->documentLayout()->blockBoundingRect(block).top();
                for (const TBodyPage& page : pages)
                    for (const TBodySlice& slice : page.Slices)
                        if (slice.Text == firstBody && y >= slice.Top && y < slice.Bottom)
                            return static_cast<int>(&page - pages.data()) + 1;
                return 0;
            },
            count);
        UseLayoutDevice(*again);
        again->setTextWidth(std::max(firstWidth, MinimumExtent * Units));
        FTexts.clear();
        FPieceStarts.clear();
        pages = BreakBody(document, options, std::move(again));
    }
    DropUnshownTexts(pages);

    const int count = static_cast<int>(pages.size());
    for (int i = 0; i < count; ++i) {
        const TBodyPage& body = pages[static_cast<size_t>(i)];
        TLaidOutPage page;
        page.Number = i + 1;
        page.Size = body.Size;
        page.Margins = body.Margins;
        for (TBodySlice slice : body.Slices) {
            slice.Origin /= Units;
            slice.RepeatOrigin /= Units;
            page.Slices.push_back(slice);
        }
        for (const QLineF& line : body.Lines)
            page.ColumnLines.emplace_back(line.p1() / Units, line.p2() / Units);
        const qreal left = TwipsToPoints(body.Margins.Left);
        const qreal areaWidth = body.Size.width() - left - TwipsToPoints(body.Margins.Right);
        if (body.HeaderSource) {
            page.HeaderText = PageText(*body.HeaderSource, areaWidth, page.Number, count);
            page.HeaderOrigin = QPointF(left, body.HeaderY / Units);
        }
        if (body.FooterSource) {
            page.FooterText = PageText(*body.FooterSource, areaWidth, page.Number, count);
            page.FooterOrigin
                = QPointF(left, body.Size.height() - (body.FooterY + TextHeight(*page.FooterText)) / Units);
        }
        if (body.Notes) {
            page.Notes = body.Notes;
            page.NotesTop = body.NotesTop;
            page.NotesBottom = body.NotesBottom;
            page.NotesOrigin = QPointF(left, (body.AreaBottom - (body.NotesBottom - body.NotesTop)) / Units);
        }
        FPages.push_back(page);
    }
}

TPaginator::~TPaginator() = default;

namespace {

// The start of a paragraph, table or frame of the main flow.
int ElementStart(const QTextFrame::iterator& it)
{
    return it.currentFrame() ? it.currentFrame()->firstPosition() - 1 : it.currentBlock().position();
}

int ElementEnd(const QTextFrame::iterator& it)
{
    return it.currentFrame() ? it.currentFrame()->lastPosition() + 1
                             : it.currentBlock().position() + it.currentBlock().length();
}

} // namespace

int TPaginator::PageInPieces(
    const std::vector<TBodyPage>& pages, const QTextDocument& body, int position) const
{
    int element = 0;
    int offset = -1;
    for (auto it = body.rootFrame()->begin(); !it.atEnd(); ++it, ++element)
        if (position >= ElementStart(it) && position < ElementEnd(it)) {
            offset = position - ElementStart(it);
            break;
        }
    if (offset < 0)
        return 0;
    for (const TBodyPage& page : pages)
        for (const TBodySlice& slice : page.Slices) {
            const auto start = FPieceStarts.find(slice.Text);
            if (start == FPieceStarts.end() || element < start->second.first)
                continue;
            const int left = offset - (element == start->second.first ? start->second.second : 0);
            if (left < 0)
                continue;
            int index = start->second.first;
            for (auto it = slice.Text->rootFrame()->begin(); !it.atEnd(); ++it, ++index) {
                if (index < element)
                    continue;
                const QTextBlock block = slice.Text->findBlock(ElementStart(it) + left);
                const qreal y = slice.Text->documentLayout()->blockBoundingRect(block).top();
                if (y >= slice.Top && y < slice.Bottom)
                    return static_cast<int>(&page - pages.data()) + 1;
                break;
            }
        }
    return 0;
}

const TLaidOutPage& TPaginator::Page(int number) const
{
    return FPages.at(static_cast<size_t>(std::clamp(number, 1, PageCount()) - 1));
}

const QTextDocument* TPaginator::Keep(std::unique_ptr<QTextDocument> text)
{
    FTexts.push_back(std::move(text));
    return FTexts.back().get();
}

void TPaginator::DropUnshownTexts(const std::vector<TBodyPage>& pages)
{
    std::set<const QTextDocument*> shown;
    for (const TBodyPage& page : pages) {
        for (const TBodySlice& slice : page.Slices)
            shown.insert(slice.Text);
        shown.insert(page.Notes);
    }
    std::erase_if(FTexts, [&](const std::unique_ptr<QTextDocument>& text) {
        if (shown.contains(text.get()))
            return false;
        FPieceStarts.erase(text.get());
        return true;
    });
}

// Breaks a body into pages. The page frame (margins, page size, header and footer, the
// section in force) says where each page's text area lies; the body cursor (the laid-out
// text, its items and notes, the first item not placed yet) says how far the body has got.
class TPaginator::TBodyBreaker {
public:
    TBodyBreaker(TPaginator& owner, const TReportDocument& document, const TLayoutOptions& options,
        std::unique_ptr<QTextDocument> body);

    std::vector<TBodyPage> Pages();

private:
    // A page with its margins, size, header and footer, and where its text area lies.
    struct TFrame {
        TBodyPage Page{};
        qreal Left = 0;
        qreal Width = 0;
        qreal Top = 0;
        qreal Bottom = 0;
        qreal Height = 0;
    };

    // The page frame.
    TFrame Frame(int number);
    bool ShowsHeaderFooter(int page) const;
    qreal HeightOf(const QTextDocument* source, qreal width);
    // The page an odd or even section leaves empty before it: an empty slice.
    void EmptySlice(TFrame& frame) const;
    // A section that starts on a new page takes over after the page number.
    void StartSection(int number, size_t next);

    // The body cursor.
    // The piece of the body from the element-th paragraph, table or frame on, without its first
    // offset characters.
    std::unique_ptr<QTextDocument> Piece(int element, int offset);
    // The rest of text from position on, laid out as continuing on a page reached by a break.
    void Continue(QTextDocument& rest, const QTextDocument& text, int position, qreal width) const;
    // A page or column that a manual break starts shows its first paragraph's space above,
    // unless the report says to leave it out.
    bool KeepsSpaceAfter(const QTextBlockFormat& format) const;
    void KeepSpaceAfterBreak();
    // Which paragraph, table or frame of the body, and how far into it, the current layout's
    // position is.
    std::pair<int, int> SourcePlace(int position) const;
    // Before a page that may reach past the current piece, the body goes on in the next one.
    void UsePiece(qreal pageHeight);
    // A page or column of another width continues the body in a new layout from where it
    // was cut.
    void UseWidth(TFrame& frame, qreal filled, qreal columnWidth);
    // The room the notes of the items up to last take.
    qreal NotesReserve(size_t last) const;
    // The page's sections one below the other; returns the first item not placed, filled the
    // bottom of what was placed.
    size_t FillSections(TFrame& frame, qreal& filled);
    // One section's columns from y down.
    size_t FillColumns(TFrame& frame, qreal y, qreal& filled);

    TPaginator& FOwner;
    const TReportDocument& FDocument;
    const TLayoutOptions& FOptions;

    TPageMargins FMargins;
    // The section in force; until the first later section, the page header record's set-up.
    TSectionSetup FSection;
    bool FLaterSection = false;
    int FSectionFirstPage = 1;
    bool FBlank = false;
    std::map<std::pair<const QTextDocument*, qint64>, qreal> FHeights;

    const QTextDocument* FSource = nullptr;
    QTextFrame::iterator FSourceAt;
    int FSourceIndex = 0;
    // The current layout holds the body's paragraphs, tables and frames from FPieceFirst (less
    // its first FPieceOffset characters) to before FPieceEnd.
    int FPieceFirst = 0;
    int FPieceOffset = 0;
    int FPieceEnd = 0;
    bool FPieceLast = true;
    const QTextDocument* FCurrent = nullptr;
    qreal FCurrentWidth = 0;
    std::vector<TItem> FItems;
    TNotesState FNotes;
    bool FCollected = false;
    size_t FFirst = 0;
    qreal FPageStart = 0;
    qint64 FRelayoutBlocks = 0;
    qint64 FBudget = 0;
};

TPaginator::TBodyBreaker::TBodyBreaker(TPaginator& owner, const TReportDocument& document,
    const TLayoutOptions& options, std::unique_ptr<QTextDocument> body)
    : FOwner(owner), FDocument(document), FOptions(options)
{
    const TPageHeader& header = document.Header;
    FMargins = {header.LeftMargin, header.RightMargin, header.TopMargin, header.BottomMargin};
    FSection.Page = header;
    if (const auto start = body->rootFrame()->begin(); !start.atEnd()) {
        if (const QTextFrame* frame = start.currentFrame())
            FSection.ReadColumns(frame->frameFormat());
        else
            FSection.ReadColumns(start.currentBlock().blockFormat());
    }
    FSource = owner.Keep(std::move(body));
    FSourceAt = FSource->rootFrame()->begin();
    FBudget = qint64(RelayoutBudget) * FSource->blockCount();
    int elements = 0;
    qreal extent = 0;
    for (auto it = FSourceAt; !it.atEnd(); ++it) {
        ++elements;
        if (extent <= PieceExtent)
            extent += ElementExtent(it, FSource->textWidth());
    }
    if (elements > PieceElements || FSource->characterCount() > PieceCharacters || extent > PieceExtent)
        FCurrent = owner.Keep(Piece(0, 0));
    else {
        FCurrent = FSource;
        FPieceEnd = elements;
    }
    FCurrentWidth = FCurrent->textWidth();
}

std::unique_ptr<QTextDocument> TPaginator::TBodyBreaker::Piece(int element, int offset)
{
    for (; FSourceIndex < element && !FSourceAt.atEnd(); ++FSourceIndex)
        ++FSourceAt;
    int count = 0;
    int characters = 0;
    qreal extent = 0;
    auto it = FSourceAt;
    for (; !it.atEnd() && count < PieceElements && characters < PieceCharacters && extent < PieceExtent;
         ++it, ++count) {
        characters += it.currentFrame()
            ? it.currentFrame()->lastPosition() - it.currentFrame()->firstPosition() + 2
            : it.currentBlock().length();
        extent += ElementExtent(it, FSource->textWidth());
    }
    FPieceFirst = element;
    FPieceOffset = offset;
    FPieceEnd = element + count;
    FPieceLast = it.atEnd();
    std::unique_ptr<QTextDocument> piece = CopyText(*FSource, true, FSourceAt, count);
    FOwner.FPieceStarts[piece.get()] = {element, offset};
    if (element == 0 && offset == 0) {
        UseLayoutDevice(*piece);
        piece->setTextWidth(FSource->textWidth());
    } else {
        Continue(*piece, *piece, offset, FCurrentWidth);
    }
    return piece;
}

void TPaginator::TBodyBreaker::Continue(
    QTextDocument& rest, const QTextDocument& text, int position, qreal width) const
{
    QTextCursor cursor(&rest);
    cursor.setPosition(position, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    QTextBlockFormat format = cursor.blockFormat();
    const bool whole = position == text.findBlock(position).position();
    const qreal above = whole && KeepsSpaceAfter(format) ? SpaceAboveOf(format) : 0;
    format.setPageBreakPolicy(QTextFormat::PageBreak_Auto);
    if (!whole)
        format.setTextIndent(0);
    cursor.setBlockFormat(format);
    UseLayoutDevice(rest);
    // The rest starts on a page reached by a break, where the space above goes but after a
    // manual break.
    QTextFrameFormat root = rest.rootFrame()->frameFormat();
    root.setTopMargin(above);
    rest.rootFrame()->setFrameFormat(root);
    rest.setTextWidth(width);
}

bool TPaginator::TBodyBreaker::KeepsSpaceAfter(const QTextBlockFormat& format) const
{
    return !FDocument.SuppressSpaceAfterBreaks() && !TSectionSetup::Of(format)
        && ((format.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            || format.boolProperty(Prop::ColumnBreakBefore));
}

void TPaginator::TBodyBreaker::KeepSpaceAfterBreak()
{
    if (FFirst == 0 || FFirst >= FItems.size() || FDocument.SuppressSpaceAfterBreaks())
        return;
    const TItem& item = FItems[FFirst];
    if (item.ForceBreakBefore && !item.Section && item.SpaceAbove > 0)
        FPageStart = std::max(FItems[FFirst - 1].Bottom, item.Top - item.SpaceAbove);
}

std::pair<int, int> TPaginator::TBodyBreaker::SourcePlace(int position) const
{
    int element = 0;
    for (auto it = FCurrent->rootFrame()->begin(); !it.atEnd(); ++it, ++element) {
        if (it.currentFrame())
            continue;
        const QTextBlock block = it.currentBlock();
        if (position >= block.position() && position < block.position() + block.length())
            return {FPieceFirst + element, position - block.position() + (element == 0 ? FPieceOffset : 0)};
    }
    return {FPieceEnd, 0};
}

void TPaginator::TBodyBreaker::UsePiece(qreal pageHeight)
{
    if (FPieceLast || !FCollected)
        return;
    std::pair<int, int> place{FPieceEnd, 0};
    if (FFirst < FItems.size()) {
        // Lines inside tables and frames are no place to cut: the next page's then.
        if (FItems.back().Bottom - FPageStart > PieceReachPages * pageHeight || FItems[FFirst].Position < 0)
            return;
        place = SourcePlace(FItems[FFirst].Position);
    }
    FCurrent = FOwner.Keep(Piece(place.first, place.second));
    FCollected = false;
}

std::vector<TPaginator::TBodyPage> TPaginator::TBodyBreaker::Pages()
{
    std::vector<TBodyPage> pages;
    for (int number = 1;; ++number) {
        TFrame frame = Frame(number);
        if (FBlank) {
            FBlank = false;
            EmptySlice(frame);
            pages.push_back(frame.Page);
            continue;
        }
        qreal filled = frame.Top;
        const size_t next = FillSections(frame, filled);
        TBodyPage& page = frame.Page;
        if (!page.Slices.empty())
            FOwner.PlaceNotes(FNotes, page, page.Slices.back().Bottom, filled - frame.Top, frame.Height);
        pages.push_back(page);
        if (next >= FItems.size() && FPieceLast && !FNotes.Remain())
            break;
        StartSection(number, next);
    }
    return pages;
}

bool TPaginator::TBodyBreaker::ShowsHeaderFooter(int page) const
{
    switch (FDocument.PrintParameter.PrintHeaderFooter) {
    case TPrintHeaderFooter::wprOnAllPages:
        return true;
    case TPrintHeaderFooter::wprNotOnFirstPage:
        return page > 1;
    case TPrintHeaderFooter::wprOnlyOnFirstPage:
        return page == 1;
    case TPrintHeaderFooter::wprNever:
        break;
    }
    return false;
}

qreal TPaginator::TBodyBreaker::HeightOf(const QTextDocument* source, qreal width)
{
    const auto key = std::make_pair(source, qRound64(width * 100));
    auto found = FHeights.find(key);
    if (found == FHeights.end())
        found = FHeights
                    .emplace(key,
                        TextHeight(*PrepareText(
                            *source, width / Units, FOwner.FLeaveOutHidden, 1, 1, FOwner.FDefaultTab)))
                    .first;
    return found->second;
}

TPaginator::TBodyBreaker::TFrame TPaginator::TBodyBreaker::Frame(int number)
{
    const TPageHeader& header = FDocument.Header;
    if (FOptions.PageMeasure)
        FOptions.PageMeasure(number, FMargins);
    if (FLaterSection)
        FMargins = {FSection.Page.LeftMargin, FSection.Page.RightMargin, FSection.Page.TopMargin,
            FSection.Page.BottomMargin};
    TFrame frame;
    TBodyPage& page = frame.Page;
    page.Margins = FMargins;
    page.Size = FLaterSection ? PageSizeOf(FSection) : FOwner.FPageSize;
    page.HeaderY = TwipsToUnits(FLaterSection ? FSection.Page.MarginHeader : header.MarginHeader);
    page.FooterY = TwipsToUnits(FLaterSection ? FSection.Page.MarginFooter : header.MarginFooter);
    const QSizeF size = page.Size * Units;
    frame.Left = TwipsToUnits(std::max(FMargins.Left, 0));
    frame.Width = std::max(
        size.width() - frame.Left - TwipsToUnits(std::max(FMargins.Right, 0)), MinimumExtent * Units);
    frame.Top = TwipsToUnits(std::max(FMargins.Top, 0));
    frame.Bottom = size.height() - TwipsToUnits(std::max(FMargins.Bottom, 0));
    if (ShowsHeaderFooter(number)) {
        const bool titlePage = FLaterSection ? FSection.TitlePage && number == FSectionFirstPage
                                             : number == 1 && FDocument.TitlePage();
        page.HeaderSource = FDocument.SectionHeaderForPage(FSection.Number, number, titlePage);
        page.FooterSource = FDocument.SectionFooterForPage(FSection.Number, number, titlePage);
    }
    if (page.HeaderSource)
        frame.Top = std::max(frame.Top, page.HeaderY + HeightOf(page.HeaderSource, frame.Width));
    if (page.FooterSource)
        frame.Bottom
            = std::min(frame.Bottom, size.height() - page.FooterY - HeightOf(page.FooterSource, frame.Width));
    frame.Height = std::max(frame.Bottom - frame.Top, MinimumExtent * Units);
    page.AreaTop = frame.Top;
    page.AreaBottom = frame.Bottom;
    return frame;
}

void TPaginator::TBodyBreaker::EmptySlice(TFrame& frame) const
{
    TBodySlice slice;
    slice.Text = FCurrent;
    slice.Top = FPageStart;
    slice.Bottom = FPageStart;
    slice.Origin = QPointF(frame.Left, frame.Top);
    slice.RepeatOrigin = slice.Origin;
    frame.Page.Slices.push_back(slice);
}

void TPaginator::TBodyBreaker::StartSection(int number, size_t next)
{
    if (next >= FItems.size() || !FItems[next].Section
        || FItems[next].Section->Break == TSectionBreak::Continuous
        || FItems[next].Section->Break == TSectionBreak::Column)
        return;
    FSection = *FItems[next].Section;
    FLaterSection = true;
    FSectionFirstPage = number + 1;
    if ((FSection.Break == TSectionBreak::Odd && FSectionFirstPage % 2 == 0)
        || (FSection.Break == TSectionBreak::Even && FSectionFirstPage % 2 == 1)) {
        FBlank = true;
        ++FSectionFirstPage;
    }
}

void TPaginator::TBodyBreaker::UseWidth(TFrame& frame, qreal filled, qreal columnWidth)
{
    if (FCollected && std::abs(columnWidth - FCurrentWidth) > 0.01 && FFirst < FItems.size()
        && FItems[FFirst].Position >= 0 && FRelayoutBlocks < FBudget) {
        TBodyPage& page = frame.Page;
        if (!page.Slices.empty())
            FOwner.PlaceNotes(FNotes, page, page.Slices.back().Bottom, filled - frame.Top, frame.Height);
        std::unique_ptr<QTextDocument> rest = CopyText(*FCurrent, true);
        const std::pair<int, int> place = SourcePlace(FItems[FFirst].Position);
        Continue(*rest, *FCurrent, FItems[FFirst].Position, columnWidth);
        FPieceFirst = place.first;
        FPieceOffset = place.second;
        FRelayoutBlocks += rest->blockCount();
        if (FOwner.FPieceStarts.contains(FCurrent))
            FOwner.FPieceStarts[rest.get()] = place;
        FCurrent = FOwner.Keep(std::move(rest));
        FCurrentWidth = columnWidth;
        FCollected = false;
    }
    if (!FCollected) {
        FItems = CollectItems(*FCurrent, frame.Height);
        FCollected = true;
        FFirst = 0;
        FPageStart = 0;
        FOwner.StartNotes(FNotes, FDocument, *FCurrent);
    }
}

qreal TPaginator::TBodyBreaker::NotesReserve(size_t last) const
{
    return FNotes.Layout
        ? TFootnoteLayout::AreaHeight(FNotes.From, FNotes.Layout->NotesEnd(FItems[last].Bottom, FNotes.From))
        : 0;
}

size_t TPaginator::TBodyBreaker::FillSections(TFrame& frame, qreal& filled)
{
    qreal y = frame.Top;
    size_t next = FFirst;
    for (;;) {
        next = FillColumns(frame, y, filled);
        // A continuous section goes on below the columns, if a line of it fits.
        if (next < FItems.size() && FItems[next].Section
            && (FItems[next].Section->Break == TSectionBreak::Continuous
                || FItems[next].Section->Break == TSectionBreak::Column)) {
            FSection = *FItems[next].Section;
            FLaterSection = true;
            y = filled;
            if (FItems[next].Bottom - FItems[next].Top > frame.Bottom - y)
                break;
            continue;
        }
        break;
    }
    return next;
}

size_t TPaginator::TBodyBreaker::FillColumns(TFrame& frame, qreal y, qreal& filled)
{
    const TColumns layout = ColumnsOf(frame.Width, FSection);
    const int columns = std::max(FSection.Columns, 1);
    UsePiece(frame.Height);
    UseWidth(frame, filled, layout.Widths.front());
    KeepSpaceAfterBreak();
    // A new layout for another column may bring notes or leave them behind.
    const std::function<qreal(size_t)> reserveFor = [this](size_t last) { return NotesReserve(last); };
    qreal columnHeight = std::max(frame.Bottom - y, MinimumExtent * Units);
    if (columns > 1 && layout.Equal)
        columnHeight = BalancedHeight(FItems, FFirst, FPageStart, columns, columnHeight);
    TBodyPage& page = frame.Page;
    qreal blockBottom = y;
    const size_t blockStart = page.Slices.size();
    size_t next = FFirst;
    for (int column = 0; column < columns; ++column) {
        if (column > 0) {
            UseWidth(frame, filled, layout.Widths[static_cast<size_t>(column)]);
            KeepSpaceAfterBreak();
        }
        next = FillPage(FItems, FFirst, FPageStart, columnHeight, reserveFor);
        TBodySlice slice;
        slice.Text = FCurrent;
        slice.Top = FPageStart;
        if (FFirst < FItems.size()) {
            slice.RepeatTop = FItems[FFirst].RepeatTop;
            slice.RepeatBottom = FItems[FFirst].RepeatBottom;
        }
        slice.Bottom = next < FItems.size() ? FItems[next].Top : std::max(TextHeight(*FCurrent), FPageStart);
        const qreal x = frame.Left + layout.Lefts[static_cast<size_t>(column)];
        slice.RepeatOrigin = QPointF(x, y);
        slice.Origin = QPointF(x, y + slice.RepeatBottom - slice.RepeatTop);
        blockBottom = std::max(blockBottom, slice.Origin.y() + slice.Bottom - slice.Top);
        page.Slices.push_back(slice);
        FFirst = next;
        FPageStart = slice.Bottom;
        if (next >= FItems.size() || FItems[next].Section
            || (FItems[next].ForceBreakBefore && !FItems[next].ColumnBreak))
            break;
    }
    filled = blockBottom;
    if (FSection.LineBetween)
        for (size_t i = blockStart + 1; i < page.Slices.size(); ++i) {
            const qreal x = (page.Slices[i - 1].Origin.x() + page.Slices[i - 1].Text->textWidth()
                                + page.Slices[i].Origin.x())
                / 2;
            page.Lines.emplace_back(x, y, x, blockBottom);
        }
    return next;
}

std::vector<TPaginator::TBodyPage> TPaginator::BreakBody(
    const TReportDocument& document, const TLayoutOptions& options, std::unique_ptr<QTextDocument> body)
{
    return TBodyBreaker(*this, document, options, std::move(body)).Pages();
}

} // namespace vmr::reports
