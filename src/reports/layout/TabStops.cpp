#include "TabStops.h"

#include "reports/model/DocumentProperties.h"

#include <QAbstractTextDocumentLayout>
#include <QFontMetricsF>
#include <QPaintDevice>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTextList>
#include <algorithm>
#include <cmath>

namespace vmr::reports {

namespace {

constexpr int MaxStops = 128;

struct TStop {
    QTextOption::Tab Tab;
    QChar Leader;
};

// Where the first line of the block starts, in layout units from the text area's edge, as
// Qt's document layout places it.
qreal FirstLineStart(const QTextDocument& text, const QTextBlock& block, const QTextBlockFormat& format)
{
    qreal levels = format.indent();
    if (const QTextList* list = block.textList())
        levels += list->format().indent();
    const qreal indent = levels * text.indentWidth() * QtLengthScale(text);
    return format.leftMargin() + indent + format.textIndent();
}

// In points: leftIndent is the paragraph's left indent, origin where its first line starts.
std::vector<TStop> LayoutStops(
    const QTextBlockFormat& format, qreal leftIndent, qreal origin, qreal defaultTab, qreal width)
{
    const QString leaders = format.stringProperty(Prop::TabLeaders);
    std::vector<TStop> stops;
    const QList<QTextOption::Tab> tabs = format.tabPositions();
    for (qsizetype i = 0; i < tabs.size(); ++i)
        if (tabs[i].position > origin)
            stops.push_back({tabs[i], i < leaders.size() ? leaders[i] : QLatin1Char(' ')});
    std::stable_sort(stops.begin(), stops.end(),
        [](const TStop& a, const TStop& b) { return a.Tab.position < b.Tab.position; });

    if (format.textIndent() < 0 && leftIndent > origin
        && (stops.empty() || stops.front().Tab.position > leftIndent))
        stops.insert(stops.begin(), {QTextOption::Tab(leftIndent, QTextOption::LeftTab), QLatin1Char(' ')});

    if (defaultTab > 0) {
        const qreal last = stops.empty() ? origin : std::max(origin, stops.back().Tab.position);
        qreal next = (std::floor(last / defaultTab) + 1) * defaultTab;
        while (next <= width && stops.size() < MaxStops) {
            stops.push_back({QTextOption::Tab(next, QTextOption::LeftTab), QLatin1Char(' ')});
            next += defaultTab;
        }
    }
    if (stops.size() > MaxStops)
        stops.resize(MaxStops);
    return stops;
}

// font is the text's font; the painter's coordinates are layout units of device.
void PaintLeader(QPainter& painter, QChar leader, QFont font, const QPaintDevice* device, qreal x1, qreal x2,
    qreal baseline)
{
    const QFontMetricsF metrics = device ? QFontMetricsF(font, device) : QFontMetricsF(font);
    if (leader == QLatin1Char('.') || leader == QLatin1Char('-')) {
        // Characters, so the leader is text in a PDF as it is in the writer's own output.
        // They fill the gap from the text to the stop, as a word processor's do.
        const qreal step = metrics.horizontalAdvance(leader);
        if (step <= 0 || x2 - x1 < step)
            return;
        const int count = std::min(static_cast<int>(std::floor((x2 - x1) / step)), 10000);
        const qreal spread = (x2 - x1) / count;
        // The painter's device scales the font by its own resolution; the layout's is wanted.
        if (device && painter.device() && font.pointSizeF() > 0)
            font.setPointSizeF(font.pointSizeF() * device->logicalDpiY() / painter.device()->logicalDpiY());
        painter.setFont(font);
        for (int i = 0; i < count; ++i)
            painter.drawText(QPointF(x1 + i * spread + (spread - step) / 2, baseline), QString(leader));
        return;
    }
    const qreal gap = metrics.horizontalAdvance(QLatin1Char(' ')) / 2;
    x1 += gap;
    x2 -= gap;
    if (x2 <= x1)
        return;
    const qreal thickness = std::max<qreal>(0.5, metrics.lineWidth()) * (leader == QLatin1Char('T') ? 2 : 1);
    painter.setPen(QPen(Qt::black, thickness));
    const qreal y = baseline + metrics.underlinePos();
    painter.drawLine(QLineF(x1, y, x2, y));
    if (leader == QLatin1Char('='))
        painter.drawLine(QLineF(x1, y - 2 * thickness - 1, x2, y - 2 * thickness - 1));
}

} // namespace

void ApplyLayoutTabStops(QTextDocument& text, qreal defaultTab, qreal width, int from, int to)
{
    const qreal units = UnitsPerPoint(text);
    const qreal scale = PointsPerQtLength(text);
    QTextCursor cursor(&text);
    for (QTextBlock block = text.findBlock(std::max(0, from));
         block.isValid() && (to < 0 || block.position() <= to); block = block.next()) {
        if (!block.text().contains(QLatin1Char('\t')))
            continue;
        const QTextBlockFormat current = block.blockFormat();
        QTextBlockFormat format = current;
        ToPointTabStops(format);
        const QVariant ownTabs = format.property(QTextFormat::TabPositions);
        const QVariant ownLeaders = format.property(Prop::TabLeaders);
        const qreal origin = FirstLineStart(text, block, format) / units;
        QList<QTextOption::Tab> tabs;
        QString leaders;
        for (TStop& stop : LayoutStops(format, format.leftMargin() / units, origin, defaultTab, width)) {
            // A right stop past the right margin would push its text onto a line of its own.
            if (stop.Tab.type == QTextOption::RightTab)
                stop.Tab.position = std::min(stop.Tab.position, width);
            stop.Tab.position = (stop.Tab.position - origin) / scale;
            tabs.append(stop.Tab);
            leaders.append(stop.Leader);
        }
        format.setTabPositions(tabs);
        if (leaders.trimmed().isEmpty())
            format.clearProperty(Prop::TabLeaders);
        else
            format.setProperty(Prop::TabLeaders, leaders);
        const std::pair<int, QVariant> marks[]
            = {{Prop::PointTabs, ownTabs}, {Prop::PointTabLeaders, ownLeaders},
                {Prop::LayoutTabs, format.property(QTextFormat::TabPositions)},
                {Prop::LayoutTabLeaders, format.property(Prop::TabLeaders)}};
        for (const auto& [property, value] : marks)
            if (value.isValid())
                format.setProperty(property, value);
            else
                format.clearProperty(property);
        if (format == current)
            continue;
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
}

void PlaceRightStopsForLaterLines(QTextDocument& text, const QTextBlock& block)
{
    QTextBlockFormat format = block.blockFormat();
    if (!format.hasProperty(Prop::LayoutTabs) || format.textIndent() == 0)
        return;
    // The first line starts textIndent after the others.
    const qreal shift = format.textIndent() / UnitsPerPoint(text) / PointsPerQtLength(text);
    QList<QTextOption::Tab> tabs = format.tabPositions();
    for (QTextOption::Tab& tab : tabs)
        if (tab.type == QTextOption::RightTab)
            tab.position = std::max<qreal>(0, tab.position + shift);
    format.setTabPositions(tabs);
    format.setProperty(Prop::LayoutTabs, format.property(QTextFormat::TabPositions));
    QTextCursor cursor(&text);
    cursor.setPosition(block.position());
    cursor.setBlockFormat(format);
}

bool ToPointTabStops(QTextBlockFormat& format)
{
    if (!format.hasProperty(Prop::LayoutTabs))
        return false;
    // Stops or leaders that differ from the ones set were set since, as the report's own.
    const auto restore = [&format](int property, int own, int layout) {
        if (format.property(property) != format.property(layout))
            return;
        const QVariant value = format.property(own);
        if (value.isValid())
            format.setProperty(property, value);
        else
            format.clearProperty(property);
    };
    restore(QTextFormat::TabPositions, Prop::PointTabs, Prop::LayoutTabs);
    restore(Prop::TabLeaders, Prop::PointTabLeaders, Prop::LayoutTabLeaders);
    for (const int property :
        {Prop::PointTabs, Prop::PointTabLeaders, Prop::LayoutTabs, Prop::LayoutTabLeaders})
        format.clearProperty(property);
    return true;
}

void ToPointTabStops(QTextDocument& text)
{
    QTextCursor cursor(&text);
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        if (!ToPointTabStops(format))
            continue;
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
}

QTextBlockFormat BlockFormatInPoints(QTextBlockFormat format)
{
    ToPointTabStops(format);
    ToPointLengths(format);
    return format;
}

void PaintTabLeaders(QPainter& painter, const QTextDocument& text, const QRectF& slice)
{
    const qreal scale = QtLengthScale(text);
    const QPaintDevice* device = text.documentLayout()->paintDevice();
    painter.save();
    for (QTextBlock block = slice.isNull() ? text.begin() : FirstBlockReaching(text, slice.top());
         block.isValid() && (slice.isNull() || !StartsBelow(block, slice.bottom())); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        const QString leaders = format.stringProperty(Prop::TabLeaders);
        const QTextLayout* layout = block.layout();
        if (leaders.isEmpty() || !layout)
            continue;
        const QRectF box = text.documentLayout()->blockBoundingRect(block);
        if (!slice.isNull() && (box.bottom() < slice.top() || box.top() > slice.bottom()))
            continue;
        const QList<QTextOption::Tab> tabs = format.tabPositions();
        const QString content = block.text();
        for (int n = 0; n < layout->lineCount(); ++n) {
            const QTextLine line = layout->lineAt(n);
            const qreal top = box.top() + line.y();
            if (!slice.isNull() && (top + line.height() <= slice.top() || top >= slice.bottom()))
                continue;
            const int end = line.textStart() + line.textLength();
            for (int i = line.textStart(); i < end && i < content.size(); ++i) {
                if (content[i] != QLatin1Char('\t'))
                    continue;
                const qreal x1 = line.cursorToX(i);
                const qreal x2 = line.cursorToX(i + 1);
                // The stop this tab went to is the first one at or after its end.
                const auto stop = std::find_if(tabs.begin(), tabs.end(),
                    [&](const QTextOption::Tab& tab) { return tab.position * scale + line.x() >= x2 - 0.5; });
                const qsizetype index = stop - tabs.begin();
                if (stop == tabs.end() || index >= leaders.size() || leaders[index] == QLatin1Char(' '))
                    continue;
                const QTextCharFormat charFormat = [&] {
                    for (auto it = block.begin(); !it.atEnd(); ++it)
                        if (it.fragment().contains(block.position() + i))
                            return it.fragment().charFormat();
                    return block.charFormat();
                }();
                painter.setPen(charFormat.foreground().style() == Qt::NoBrush
                        ? QPen(Qt::black)
                        : QPen(charFormat.foreground(), 0));
                PaintLeader(painter, leaders[index], charFormat.font(), device, box.left() + x1,
                    box.left() + x2, top + line.ascent());
            }
        }
    }
    painter.restore();
}

} // namespace vmr::reports
