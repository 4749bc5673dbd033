#include "DocumentProperties.h"

#include <QAbstractTextDocumentLayout>
#include <QPaintDevice>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTextTable>
#include <QUrl>
#include <atomic>
#include <cmath>
#include <functional>
#include <vector>

QT_BEGIN_NAMESPACE
Q_GUI_EXPORT int qt_defaultDpiY();
QT_END_NAMESPACE

namespace vmr::reports {

TFieldKind FieldKindOf(const QString& instruction)
{
    const QString word = instruction.trimmed().section(QLatin1Char(' '), 0, 0).toUpper();
    if (word == QLatin1String("PAGE"))
        return TFieldKind::Page;
    if (word == QLatin1String("NUMPAGES") || word == QLatin1String("SECTIONPAGES"))
        return TFieldKind::NumPages;
    if (word == QLatin1String("DATE") || word == QLatin1String("CREATEDATE")
        || word == QLatin1String("SAVEDATE") || word == QLatin1String("PRINTDATE"))
        return TFieldKind::Date;
    if (word == QLatin1String("TIME"))
        return TFieldKind::Time;
    if (word == QLatin1String("HYPERLINK"))
        return TFieldKind::Hyperlink;
    if (word == QLatin1String("INCLUDEPICTURE"))
        return TFieldKind::IncludePicture;
    return TFieldKind::Other;
}

qreal QtLengthScale(const QTextDocument& text)
{
    // Qt's own rule: its "96 dpi" is the primary screen's logical resolution, 96 when there is
    // no screen or it is the usual one.
    const QPaintDevice* device = text.documentLayout()->paintDevice();
    return device ? device->logicalDpiY() / qreal(qt_defaultDpiY()) : 1.0;
}

qreal UnitsPerPoint(const QTextDocument& text)
{
    // Without a device Qt lays out in pixels of its "96 dpi".
    const QPaintDevice* device = text.documentLayout()->paintDevice();
    return (device ? device->logicalDpiY() : qt_defaultDpiY()) / 72.0;
}

qreal PointsPerQtLength(const QTextDocument& text)
{
    return QtLengthScale(text) / UnitsPerPoint(text);
}

namespace {

constexpr int CellLengths[] = {QTextFormat::TableCellTopPadding, QTextFormat::TableCellLeftPadding,
    QTextFormat::TableCellBottomPadding, QTextFormat::TableCellRightPadding, QTextFormat::TableCellTopBorder,
    QTextFormat::TableCellLeftBorder, QTextFormat::TableCellBottomBorder, QTextFormat::TableCellRightBorder};

enum class TFormatKind { Block, Table, Cell, Frame };

constexpr char IndentWidthPoints[] = "velmoraIndentWidthPoints";

// How Qt reads a length: in its 96-dpi measure, or in the layout device's units.
enum class TQtMeasure { Qt96, LayoutUnits };

using TLengthMap = std::function<qreal(int property, TQtMeasure measure, qreal length)>;

void MapProperty(QTextFormat& format, int property, TQtMeasure measure, const TLengthMap& map)
{
    if (format.hasProperty(property))
        format.setProperty(property, map(property, measure, format.doubleProperty(property)));
}

void MapFixedLength(QTextFormat& format, int property, TQtMeasure measure, const TLengthMap& map)
{
    const QTextLength length = format.lengthProperty(property);
    if (format.hasProperty(property) && length.type() == QTextLength::FixedLength)
        format.setProperty(
            property, QTextLength(QTextLength::FixedLength, map(property, measure, length.rawValue())));
}

// Replaces each length of the format that Qt takes in its own measure by map(length).
void MapLengths(QTextFormat& format, TFormatKind kind, const TLengthMap& map)
{
    switch (kind) {
    case TFormatKind::Block: {
        const int type = format.intProperty(QTextFormat::LineHeightType);
        if (type == QTextBlockFormat::FixedHeight || type == QTextBlockFormat::MinimumHeight
            || type == QTextBlockFormat::LineDistanceHeight)
            MapProperty(format, QTextFormat::LineHeight, TQtMeasure::Qt96, map);
        for (const int property : {QTextFormat::BlockTopMargin, QTextFormat::BlockBottomMargin})
            MapProperty(format, property, TQtMeasure::Qt96, map);
        for (const int property :
            {QTextFormat::BlockLeftMargin, QTextFormat::BlockRightMargin, QTextFormat::TextIndent})
            MapProperty(format, property, TQtMeasure::LayoutUnits, map);
        break;
    }
    case TFormatKind::Table: {
        if (format.hasProperty(QTextFormat::TableColumnWidthConstraints)) {
            QList<QTextLength> widths = format.lengthVectorProperty(QTextFormat::TableColumnWidthConstraints);
            for (QTextLength& width : widths)
                if (width.type() == QTextLength::FixedLength)
                    width = QTextLength(QTextLength::FixedLength,
                        map(QTextFormat::TableColumnWidthConstraints, TQtMeasure::Qt96, width.rawValue()));
            format.setProperty(QTextFormat::TableColumnWidthConstraints, widths);
        }
        format.setProperty(QTextFormat::TableCellPadding,
            map(QTextFormat::TableCellPadding, TQtMeasure::Qt96,
                format.doubleProperty(QTextFormat::TableCellPadding)));
        for (const int property : {QTextFormat::FrameLeftMargin, QTextFormat::FrameRightMargin})
            MapProperty(format, property, TQtMeasure::Qt96, map);
        break;
    }
    case TFormatKind::Cell:
        for (const int property : CellLengths)
            MapProperty(format, property, TQtMeasure::Qt96, map);
        break;
    case TFormatKind::Frame:
        // A text box: Qt scales its width, border and padding, not its height.
        MapFixedLength(format, QTextFormat::FrameWidth, TQtMeasure::Qt96, map);
        MapFixedLength(format, QTextFormat::FrameHeight, TQtMeasure::LayoutUnits, map);
        for (const int property : {QTextFormat::FrameBorder, QTextFormat::FramePadding})
            MapProperty(format, property, TQtMeasure::Qt96, map);
        break;
    }
}

// The points a length of a marked format stands for: the marks are triples of a property,
// its length as set and the points it stands for.
qreal PointsOf(const QVariantList& marks, int property, qreal length)
{
    for (qsizetype i = 0; i + 2 < marks.size(); i += 3)
        if (marks[i].toInt() == property
            && std::abs(marks[i + 1].toDouble() - length) <= 1e-9 * std::max(1.0, std::abs(length)))
            return marks[i + 2].toDouble();
    return length;
}

// A list paragraph's hanging first line in Qt's measure: it starts at the left indent, with Qt's
// label before it, as its text prints after the label and its tab. Not a length an edit sets, so
// the first-line indent it stands for stays known.
constexpr qreal HangingListLine = -1e-6;

// scale: the points of one length in Qt's 96-dpi measure; units: the layout units of a point.
// For a paragraph: listed, whether it is in a list; narrowing, the points show.Narrowing gives it.
bool ToQt(QTextFormat& format, TFormatKind kind, qreal scale, qreal units, const TQtMeasureShow& show = {},
    bool listed = false, qreal narrowing = 0)
{
    const QTextFormat before = format;
    const QVariantList marks = format.property(Prop::QtLengths).toList();
    QVariantList triples;
    MapLengths(format, kind, [&](int property, TQtMeasure measure, qreal length) {
        const qreal points = PointsOf(marks, property, length);
        qreal laid = points;
        if (show.MostSpacing > 0
            && (property == QTextFormat::BlockTopMargin || property == QTextFormat::BlockBottomMargin))
            laid = std::min(laid, show.MostSpacing);
        else if (show.MostLineHeight > 0 && property == QTextFormat::LineHeight)
            laid = std::min(laid, show.MostLineHeight);
        else if (property == QTextFormat::BlockRightMargin)
            laid += narrowing;
        qreal qt = measure == TQtMeasure::Qt96 ? laid / scale : laid * units;
        if (listed && property == QTextFormat::TextIndent && points < 0)
            qt = HangingListLine;
        triples << property << qt << points;
        return qt;
    });
    if (triples.isEmpty())
        format.clearProperty(Prop::QtLengths);
    else
        format.setProperty(Prop::QtLengths, triples);
    return format != before;
}

bool ToPoints(QTextFormat& format, TFormatKind kind)
{
    if (!format.hasProperty(Prop::QtLengths))
        return false;
    const QVariantList marks = format.property(Prop::QtLengths).toList();
    MapLengths(format, kind,
        [&](int property, TQtMeasure, qreal length) { return PointsOf(marks, property, length); });
    format.clearProperty(Prop::QtLengths);
    return true;
}

// change(format) of every text box that touches from..to (to < 0: to the end).
void ChangeTextBoxes(QTextDocument& text, int from, int to, const std::function<bool(QTextFormat&)>& change)
{
    for (QTextFrame* frame : AllFrames(text)) {
        if (frame == text.rootFrame() || qobject_cast<QTextTable*>(frame) || frame->lastPosition() < from
            || (to >= 0 && frame->firstPosition() > to))
            continue;
        QTextFrameFormat format = frame->frameFormat();
        if (change(format))
            frame->setFrameFormat(format);
    }
}

// change(format, kind) of every table and cell that touches from..to (to < 0: to the end).
void ChangeTables(
    QTextDocument& text, int from, int to, const std::function<bool(QTextFormat&, TFormatKind)>& change)
{
    std::vector<QTextFrame*> frames{text.rootFrame()};
    while (!frames.empty()) {
        QTextFrame* frame = frames.back();
        frames.pop_back();
        if (frame->lastPosition() < from || (to >= 0 && frame->firstPosition() > to))
            continue;
        const QList<QTextFrame*> children = frame->childFrames();
        frames.insert(frames.end(), children.begin(), children.end());
        auto* table = qobject_cast<QTextTable*>(frame);
        if (!table)
            continue;
        QTextTableFormat format = table->format();
        if (change(format, TFormatKind::Table))
            table->setFormat(format);
        for (int row = 0; row < table->rows(); ++row)
            for (int column = 0; column < table->columns(); ++column) {
                QTextTableCell cell = table->cellAt(row, column);
                if (cell.row() != row || cell.column() != column)
                    continue;
                QTextCharFormat cellFormat = cell.format();
                if (change(cellFormat, TFormatKind::Cell))
                    cell.setFormat(cellFormat);
            }
    }
}

void ChangeBlocks(
    QTextDocument& text, int from, int to, const std::function<bool(const QTextBlock&, QTextFormat&)>& change)
{
    QTextCursor cursor(&text);
    for (QTextBlock block = text.findBlock(std::max(0, from));
         block.isValid() && (to < 0 || block.position() <= to); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        if (!change(block, format))
            continue;
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
}

} // namespace

void ToQtLengths(QTextDocument& text, int from, int to, const TQtMeasureShow& show)
{
    const qreal scale = PointsPerQtLength(text);
    const qreal units = UnitsPerPoint(text);
    ChangeBlocks(text, from, to, [&](const QTextBlock& block, QTextFormat& format) {
        const qreal narrowing = show.Narrowing ? show.Narrowing(block) : 0;
        if (narrowing != 0 && !format.hasProperty(QTextFormat::BlockRightMargin))
            format.setProperty(QTextFormat::BlockRightMargin, 0.0);
        return ToQt(format, TFormatKind::Block, scale, units, show, block.textList() != nullptr, narrowing);
    });
    ChangeTables(text, from, to,
        [scale, units](QTextFormat& format, TFormatKind kind) { return ToQt(format, kind, scale, units); });
    ChangeTextBoxes(text, from, to,
        [scale, units](QTextFormat& format) { return ToQt(format, TFormatKind::Frame, scale, units); });
}

bool ToPointLengths(QTextFormat& format)
{
    if (format.isBlockFormat())
        return ToPoints(format, TFormatKind::Block);
    if (format.isTableFormat())
        return ToPoints(format, TFormatKind::Table);
    if (format.isFrameFormat())
        return ToPoints(format, TFormatKind::Frame);
    return ToPoints(format, TFormatKind::Cell);
}

qreal LinesOrigin(const QTextBlock& block)
{
    const QTextLayout* lines = block.layout();
    const qreal top = block.document()->documentLayout()->blockBoundingRect(block).top();
    return lines ? top - lines->boundingRect().top() : top;
}

namespace {

// The table or text box of the main flow that holds position; nullptr when the main flow itself
// holds it.
QTextFrame* TopLevelFrameAt(const QTextDocument& text, int position)
{
    QTextFrame* frame = text.frameAt(position);
    while (frame && frame->parentFrame() && frame->parentFrame() != text.rootFrame())
        frame = frame->parentFrame();
    return frame == text.rootFrame() ? nullptr : frame;
}

} // namespace

void LayOutWhole(const QTextDocument& text)
{
    // Lower than the longest length Qt's fixed-point layout holds (2^25 units).
    text.documentLayout()->hitTest(QPointF(0, 3e7), Qt::FuzzyHit);
    text.documentLayout()->blockBoundingRect(text.lastBlock());
}

QTextBlock FirstBlockReaching(const QTextDocument& text, qreal y)
{
    QAbstractTextDocumentLayout* layout = text.documentLayout();
    // The paragraphs, tables and text boxes of the main flow lie one below the other: search by
    // their feet.
    const auto start = [&](int number) {
        const QTextBlock block = text.findBlockByNumber(number);
        const QTextFrame* table = TopLevelFrameAt(text, block.position());
        return table ? text.findBlock(table->firstPosition()) : block;
    };
    const auto endsAbove = [&](int number) {
        const QTextBlock block = text.findBlockByNumber(number);
        QTextFrame* table = TopLevelFrameAt(text, block.position());
        return (table ? layout->frameBoundingRect(table) : layout->blockBoundingRect(block)).bottom() < y;
    };
    int low = 0;
    int high = text.blockCount();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        if (endsAbove(middle))
            low = middle + 1;
        else
            high = middle;
    }
    return low < text.blockCount() ? start(low) : QTextBlock();
}

bool StartsBelow(const QTextBlock& block, qreal y)
{
    const QTextDocument& text = *block.document();
    return !TopLevelFrameAt(text, block.position())
        && text.documentLayout()->blockBoundingRect(block).top() > y;
}

std::vector<QTextFrame*> AllFrames(const QTextDocument& text)
{
    std::vector<QTextFrame*> all;
    std::vector<QTextFrame*> frames{text.rootFrame()};
    while (!frames.empty()) {
        QTextFrame* frame = frames.back();
        frames.pop_back();
        all.push_back(frame);
        const QList<QTextFrame*> children = frame->childFrames();
        frames.insert(frames.end(), children.rbegin(), children.rend());
    }
    return all;
}

bool InSameFlow(const QTextBlock& a, const QTextBlock& b)
{
    const auto container = [](const QTextBlock& block) {
        QTextFrame* frame = QTextCursor(block).currentFrame();
        const QTextTable* table = qobject_cast<QTextTable*>(frame);
        return std::make_pair(frame, table ? table->cellAt(block.position()).firstPosition() : -1);
    };
    return container(a) == container(b);
}

qreal IndentWidthInPoints(const QTextDocument& text)
{
    const QVariant points = text.property(IndentWidthPoints);
    return points.isValid() ? points.toReal() : text.indentWidth();
}

void SetQtIndentWidth(QTextDocument& text, qreal points)
{
    text.setProperty(IndentWidthPoints, points);
    const qreal qt = points / PointsPerQtLength(text);
    if (text.indentWidth() != qt)
        text.setIndentWidth(qt);
}

void ToPointLengths(QTextDocument& text)
{
    ChangeBlocks(text, 0, -1,
        [](const QTextBlock&, QTextFormat& format) { return ToPoints(format, TFormatKind::Block); });
    ChangeTables(text, 0, -1, [](QTextFormat& format, TFormatKind kind) { return ToPoints(format, kind); });
    ChangeTextBoxes(text, 0, -1, [](QTextFormat& format) { return ToPoints(format, TFormatKind::Frame); });
}

QString AddImageResource(QTextDocument& document, const QImage& image)
{
    static std::atomic<int> next{0};
    const QString key = QStringLiteral("velmora-image:%1").arg(++next);
    document.addResource(QTextDocument::ImageResource, QUrl(key), image);
    return key;
}

int PointsToTwips(double points)
{
    const double twips = std::round(points * 20.0);
    if (!(twips > -2e9))
        return -2000000000;
    if (twips > 2e9)
        return 2000000000;
    return static_cast<int>(twips);
}

} // namespace vmr::reports
