#include "TWPVmrWriter.h"

#include "common/Exception.h"
#include "common/StartupSettings.h"
#include "common/TextUtils.h"
#include "reports/layout/TFootnoteLayout.h"
#include "reports/layout/TPaginator.h"
#include "reports/layout/TPictureObject.h"
#include "reports/model/DocumentProperties.h"
#include "reports/model/TListLabels.h"
#include "reports/text/CodePages.h"

#include <QAbstractTextDocumentLayout>
#include <QHash>
#include <QTextCursor>
#include <QTextLayout>
#include <QTextList>
#include <QTextTable>
#include <algorithm>
#include <cmath>
#include <memory>

namespace vmr::reports {

namespace {

// Marks on the writer's own copy of the body: the length of the list label the layout
// puts before a paragraph's text, and whether that label is a number. The writer writes
// its own numbers, so the label is taken off again.
constexpr int LabelLength = QTextFormat::UserProperty + 3001;
constexpr int LabelIsNumber = QTextFormat::UserProperty + 3002;

constexpr int BulletFormat = 23;
constexpr int NoLabelFormat = 255;

// A character of text stands for a tenth of an inch; halves round to even.
int CharsOf(int twips)
{
    return static_cast<int>(std::nearbyint(twips / 144.0));
}

int Stop(int index)
{
    return (index + 1) * TWPVmrWriter::TabStopStep;
}

// Qt's clone of an empty text gives the copy's block the list the original's block points to,
// which the copy does not have, and crashes; an empty body is copied by hand.
std::unique_ptr<QTextDocument> CloneBody(const QTextDocument& body)
{
    if (!body.isEmpty())
        return std::unique_ptr<QTextDocument>(body.clone());
    auto copy = std::make_unique<QTextDocument>();
    copy->setDefaultFont(body.defaultFont());
    QTextBlockFormat format = body.begin().blockFormat();
    format.clearProperty(QTextFormat::ObjectIndex);
    QTextCursor(copy.get()).setBlockFormat(format);
    return copy;
}

// Spacing, line heights and the heights of pictures leave the lines of the main flow as they
// are, and one layout of a long text with them may reach further than Qt's layout goes. Cells
// keep theirs: they decide which lines a row of an exact height shows.
void WithoutVerticalSpacing(QTextDocument& text, const QTextBlock& block, QTextCursor& cursor)
{
    if (text.frameAt(block.position()) != text.rootFrame())
        return;
    std::vector<std::pair<int, QTextImageFormat>> pictures;
    for (auto it = block.begin(); !it.atEnd(); ++it)
        if (it.fragment().charFormat().isImageFormat())
            for (int at = 0; at < it.fragment().length(); ++at)
                pictures.emplace_back(
                    it.fragment().position() + at, it.fragment().charFormat().toImageFormat());
    for (auto& [position, image] : pictures) {
        image.setWidth(TPictureObject::SizeInPoints(&text, image).width());
        image.setHeight(1);
        cursor.setPosition(position);
        cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
        cursor.setCharFormat(image);
    }
    QTextBlockFormat format = block.blockFormat();
    if (format.topMargin() == 0 && format.bottomMargin() == 0
        && !format.hasProperty(QTextFormat::LineHeightType))
        return;
    format.setTopMargin(0);
    format.setBottomMargin(0);
    format.clearProperty(QTextFormat::LineHeight);
    format.clearProperty(QTextFormat::LineHeightType);
    cursor.setPosition(block.position());
    cursor.setBlockFormat(format);
}

// The body laid out as it prints: hidden text left out, list labels as text, lines broken
// at the page's text width.
std::unique_ptr<QTextDocument> LaidOutBody(const TReportDocument& document)
{
    const QTextDocument& body = document.Body();
    std::unique_ptr<QTextDocument> marked = CloneBody(body);
    marked->setIndentWidth(IndentWidthInPoints(body));
    TListLabels labels;
    QTextCursor cursor(marked.get());
    for (QTextBlock block = marked->begin(); block.isValid(); block = block.next()) {
        WithoutVerticalSpacing(*marked, block, cursor);
        const QString label = TListLabels::Placed(block, labels.Next(block));
        if (label.isEmpty())
            continue;
        const int format = TListLabels::NumberFormat(block.textList()->format());
        QTextBlockFormat mark;
        mark.setProperty(LabelLength, static_cast<int>(label.size()));
        mark.setProperty(LabelIsNumber, format != BulletFormat && format != NoLabelFormat);
        cursor.setPosition(block.position());
        cursor.mergeBlockFormat(mark);
    }
    const TPageHeader& page = document.Header;
    const qreal width = TwipsToPoints(page.LaidWidth() - page.LeftMargin - page.RightMargin);
    const qreal defaultTab = TwipsToPoints(page.DefaultTabstop);
    auto text = PrepareText(*marked, width, true, 0, 0, defaultTab);
    TFootnoteLayout::AppendEndnotes(document, *text, true, defaultTab);
    // Qt lays a long text out bit by bit; asking for its size finishes every paragraph's lines.
    text->documentLayout()->documentSize();
    return text;
}

// Windows code page 1252, the code page the receiving systems read; '?' for characters it
// does not have.
QByteArray ToCodePage(const QString& text)
{
    static const QHash<char16_t, char> upper = [] {
        QHash<char16_t, char> map;
        for (int code = 0x80; code <= 0xFF; ++code) {
            const char byte = static_cast<char>(code);
            const QString decoded = DecodeCodePage(1252, QByteArrayView(&byte, 1));
            if (decoded.size() == 1)
                map.insert(decoded.front().unicode(), byte);
        }
        return map;
    }();
    QByteArray bytes;
    bytes.reserve(text.size());
    for (const QChar c : text) {
        if (c.unicode() < 0x80)
            bytes.append(static_cast<char>(c.unicode()));
        else
            bytes.append(upper.value(c.unicode(), '?'));
    }
    return bytes;
}

// The plain form of a character beyond ASCII where it has one: dashes and the minus sign lost
// would turn "5\u201310 mg" into "510 mg". Letters lose their accents; the rest has none.
QString PlainForm(QChar c)
{
    switch (c.unicode()) {
    case 0x2018:
    case 0x2019:
    case 0x201A:
    case 0x201B:
    case 0x2032:
        return QStringLiteral("'");
    case 0x201C:
    case 0x201D:
    case 0x201E:
    case 0x2033:
        return QStringLiteral("\"");
    case 0x2010:
    case 0x2011:
    case 0x2012:
    case 0x2013:
    case 0x2014:
    case 0x2015:
    case 0x2212:
        return QStringLiteral("-");
    case 0x2026:
        return QStringLiteral("...");
    case 0x00B1:
        return QStringLiteral("+/-");
    case 0x00D7:
        return QStringLiteral("x");
    case 0x00B5:
    case 0x03BC:
        return QStringLiteral("u");
    default:
        break;
    }
    if (c.unicode() >= 0x2000 && c.unicode() <= 0x200A)
        return QStringLiteral(" ");
    const QString decomposed = c.decomposition();
    if (c.isLetter() && !decomposed.isEmpty() && decomposed.front().unicode() < 0x80)
        return decomposed.front();
    return QString(c);
}

QString PlainText(const QString& text)
{
    QString plain;
    plain.reserve(text.size());
    for (const QChar c : text)
        plain += c.unicode() < 0x80 ? QString(c) : PlainForm(c);
    return plain;
}

// A cell's lines: split at line feeds, each trimmed. Quotes are text like any other.
QStringList CellLines(const QString& cell)
{
    QStringList lines;
    for (const QString& part : cell.split(QLatin1Char('\n')))
        lines.append(common::TrimBoth(part));
    return lines;
}

// Lines shorter than the cell limit, broken between words; a longer word keeps a line.
QStringList WrapLine(const QString& line)
{
    if (line.size() <= TWPVmrWriter::MaxCellWidth)
        return {line};
    QStringList lines;
    QString current;
    for (const QString& word : line.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!current.isEmpty() && current.size() + 1 + word.size() < TWPVmrWriter::MaxCellWidth)
            current += QLatin1Char(' ') + word;
        else {
            if (!current.isEmpty())
                lines.append(current);
            current = word;
        }
    }
    if (!current.isEmpty() || lines.isEmpty())
        lines.append(current);
    return lines;
}

QString Fitted(const QString& text, int width, char alignment)
{
    switch (alignment) {
    case 'R':
        return common::RightJustify(text, width, QLatin1Char(' '));
    case 'C':
        return common::CenterText(text, width, QLatin1Char(' '));
    default:
        return common::LeftJustify(text, width, QLatin1Char(' '));
    }
}

} // namespace

TWPVmrWriter::TWPVmrWriter() : FLineWidth(common::gTextLineWidth)
{
}

QByteArray TWPVmrWriter::WriteBody(const TReportDocument& document)
{
    FOut.clear();
    FColumn = FLineIndent = FLineTextStart = FNumber = 0;
    FNextStop = 1;
    FCentredText.clear();
    FGrid.clear();
    FAlignment.fill('L');
    FRow = FCol = FColumnCount = 0;
    FTable = nullptr;

    const std::unique_ptr<QTextDocument> text = LaidOutBody(document);
    const qreal units = UnitsPerPoint(*text);
    for (QTextBlock block = text->begin(); block.isValid(); block = block.next()) {
        const TParagraph paragraph = ParagraphOf(block, units);
        if (FTable && paragraph.Table != FTable)
            WriteTable();
        try {
            WriteParagraph(block, paragraph);
        } catch (const std::exception&) {
            // The paragraph is left out; the rest of the report is still written.
        }
    }
    if (FTable)
        WriteTable();
    return FOut;
}

TWPVmrWriter::TParagraph TWPVmrWriter::ParagraphOf(const QTextBlock& block, qreal unitsPerPoint)
{
    TParagraph paragraph;
    const QTextBlockFormat format = block.blockFormat();
    paragraph.LeftIndent = qRound(format.leftMargin() / unitsPerPoint * 20);
    paragraph.FirstIndent = qRound(format.textIndent() / unitsPerPoint * 20);
    const Qt::Alignment alignment = format.alignment() & Qt::AlignHorizontal_Mask;
    paragraph.Centred = alignment & Qt::AlignHCenter;
    paragraph.Alignment = paragraph.Centred ? 'C' : (alignment & Qt::AlignRight) ? 'R' : 'L';
    paragraph.LabelLength = format.intProperty(LabelLength);
    paragraph.Numbered = format.boolProperty(LabelIsNumber);

    // Nested tables count as the text of the outer table's cell.
    QTextTable* table = nullptr;
    for (QTextFrame* frame = block.document()->frameAt(block.position()); frame; frame = frame->parentFrame())
        if (auto* found = qobject_cast<QTextTable*>(frame))
            table = found;
    if (table) {
        const QTextTableCell cell = table->cellAt(block.position());
        paragraph.Table = table;
        paragraph.TableRow = cell.row() + 1;
        paragraph.ContinuedCell = block.position() != cell.firstPosition();
    }
    return paragraph;
}

void TWPVmrWriter::WriteParagraph(const QTextBlock& block, const TParagraph& paragraph)
{
    ParagraphStart(paragraph);
    const QTextLayout* layout = block.layout();
    const QString text = block.text();
    const int count = layout ? layout->lineCount() : 0;
    for (int i = 0; i < count; ++i) {
        try {
            const QTextLine line = layout->lineAt(i);
            const int start = std::max(line.textStart(), paragraph.LabelLength);
            const int end = line.textStart() + line.textLength();
            const QString part
                = end > start ? WithoutLineBreakControls(text.mid(start, end - start)) : QString();
            if (paragraph.TableRow > 0)
                WriteCellText(part, i == 0, paragraph);
            else
                WriteText(common::TrimRightText(part), paragraph);
            LineEnd(paragraph, i + 1 < count);
        } catch (const std::exception&) {
            // The line is left out; the next line follows.
        }
    }
    ParagraphEnd(paragraph);
}

void TWPVmrWriter::ParagraphStart(const TParagraph& paragraph)
{
    if (paragraph.TableRow > 0) {
        FTable = paragraph.Table;
        if (paragraph.TableRow > FRow) {
            if (FRow >= MaxTableRows)
                throw common::EVmrError(QStringLiteral("VMWrite.WriteParagraphStart: Table has more than ")
                    + QString::number(MaxTableRows) + QStringLiteral(" rows"));
            ++FRow;
            FGrid.emplace_back();
            FCol = 1;
        } else if (!paragraph.ContinuedCell) {
            if (FCol >= MaxTableColumns)
                throw common::EVmrError(QStringLiteral("VMWrite.WriteParagraphStart: Table has more than ")
                    + QString::number(MaxTableColumns) + QStringLiteral(" columns"));
            ++FCol;
        }
        FAlignment[FCol - 1] = paragraph.Alignment;
        FColumnCount = std::max(FColumnCount, FCol);
        return;
    }
    FColumn = 0;
    FLineIndent = 0;
    if (!paragraph.Numbered)
        FNumber = 0;
    if (paragraph.Centred)
        FCentredText.clear();
    int blanks = 0;
    if (paragraph.FirstIndent != 0)
        blanks = CharsOf(paragraph.LeftIndent + paragraph.FirstIndent);
    else if (paragraph.LeftIndent > 0)
        blanks = CharsOf(paragraph.LeftIndent);
    Blanks(blanks);
    FLineIndent = FColumn;
    if (paragraph.Numbered) {
        ++FNumber;
        for (const QChar c : QString::number(FNumber) + QStringLiteral(". "))
            Put(c);
    }
    FLineTextStart = FColumn;
    FNextStop = 1;
}

void TWPVmrWriter::WriteCellText(const QString& line, bool firstLine, const TParagraph& paragraph)
{
    // The cell's lines are its paragraphs: the lines a narrow cell broke a paragraph into join
    // again as they were, so that a word broken at the cell's edge stays whole.
    QString& cell = FGrid[FRow - 1][FCol - 1];
    if (firstLine && paragraph.ContinuedCell)
        cell += QLatin1Char('\n');
    cell += line;
}

void TWPVmrWriter::WriteText(const QString& text, const TParagraph& paragraph)
{
    if (paragraph.Centred) {
        // The lines of a centred paragraph join with a blank, where the line broke.
        if (!FCentredText.isEmpty())
            FCentredText += QLatin1Char(' ');
        for (const QChar c : PlainText(text))
            FCentredText += c.unicode() < 32 || c.unicode() > 125 ? QLatin1Char(' ') : c;
        return;
    }
    for (QChar c : PlainText(text)) {
        if (c.unicode() == 11 || c.unicode() == 160)
            c = QLatin1Char(' ');
        if (c == QLatin1Char('\t')) {
            if (paragraph.LeftIndent > 0) {
                Blanks(CharsOf(paragraph.LeftIndent) - (FColumn - FLineTextStart));
                continue;
            }
            if (FColumn > FLineWidth) {
                FColumn = 0;
                FNextStop = 0;
            }
            while (FNextStop < TabStopCount && Stop(FNextStop) <= FColumn)
                ++FNextStop;
            if (FNextStop < TabStopCount) {
                Blanks(Stop(FNextStop) - FColumn);
                ++FNextStop;
            }
            continue;
        }
        if (c.unicode() >= 32 && c.unicode() <= 125 && c != QLatin1Char('^'))
            Put(c);
    }
}

void TWPVmrWriter::LineEnd(const TParagraph& paragraph, bool moreLines)
{
    FLineIndent = 0;
    if (paragraph.TableRow > 0 || paragraph.Centred)
        return;
    if (FLineWidth == ContinuousLineWidth)
        Put(QLatin1Char(' '));
    else
        NewLine();
    if (paragraph.LeftIndent > 0 && moreLines) {
        Blanks(CharsOf(paragraph.LeftIndent));
        FLineIndent = FColumn;
    }
    FLineTextStart = FColumn;
    FNextStop = 1;
}

void TWPVmrWriter::ParagraphEnd(const TParagraph& paragraph)
{
    if (paragraph.TableRow > 0)
        return;
    if (paragraph.Centred) {
        const QString text = FCentredText.isEmpty() ? QStringLiteral(" ") : FCentredText;
        const int width = FLineWidth == 0 ? 70 : FLineWidth;
        Blanks((width - static_cast<int>(text.size())) / 2);
        for (const QChar c : text)
            Put(c);
        NewLine();
        FCentredText.clear();
    } else if (FLineWidth == ContinuousLineWidth) {
        NewLine();
    }
}

void TWPVmrWriter::WriteTable()
{
    const int columns = FColumnCount;
    std::vector<int> widths(columns, 0);
    bool relayout = false;
    for (const auto& row : FGrid)
        for (int c = 0; c < columns; ++c) {
            if (row[c].contains(QLatin1Char('\n')))
                relayout = true;
            for (const QString& line : CellLines(row[c]))
                widths[c] = std::max(widths[c], static_cast<int>(line.size()));
        }
    const auto total = [&] {
        int sum = 0;
        for (const int width : widths)
            sum += width + 2;
        return sum;
    };
    while (columns > 0 && total() > FLineWidth) {
        const auto widest = std::max_element(widths.begin(), widths.end());
        if (*widest <= MaxCellWidth)
            break;
        *widest = MaxCellWidth;
        relayout = true;
    }

    std::vector<std::vector<QStringList>> cells;
    for (const auto& row : FGrid) {
        std::vector<QStringList> lines(columns);
        for (int c = 0; c < columns; ++c) {
            if (!relayout) {
                lines[c] = QStringList{common::TrimBoth(row[c])};
                continue;
            }
            for (const QString& line : CellLines(row[c]))
                lines[c] += WrapLine(line);
            // A word longer than the cut width widens its column rather than losing letters.
            for (const QString& line : lines[c])
                widths[c] = std::max(widths[c], static_cast<int>(line.size()));
        }
        cells.push_back(std::move(lines));
    }
    for (const auto& row : cells) {
        qsizetype height = 1;
        for (const QStringList& lines : row)
            height = std::max(height, lines.size());
        for (qsizetype k = 0; k < height; ++k) {
            QString line;
            for (int c = 0; c < columns; ++c) {
                const QString part = k < row[c].size() ? row[c][k] : QString();
                line += Fitted(part, widths[c], FAlignment[c]) + QStringLiteral("  ");
            }
            FOut += ToCodePage(line);
            NewLine();
        }
    }
    FGrid.clear();
    FAlignment.fill('L');
    FRow = FCol = FColumnCount = 0;
    FTable = nullptr;
}

void TWPVmrWriter::Blanks(int count)
{
    for (int i = 0; i < count; ++i)
        Put(QLatin1Char(' '));
}

void TWPVmrWriter::Put(QChar c)
{
    FOut += static_cast<char>(c.unicode());
    ++FColumn;
}

void TWPVmrWriter::NewLine()
{
    FOut += "\r\n";
    FColumn = 0;
}

} // namespace vmr::reports
