#include "TParagraphBorders.h"

#include "reports/model/DocumentProperties.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextTable>
#include <cmath>
#include <utility>
#include <vector>

namespace vmr::reports {

bool TParagraphBorders::SameBox(const QTextBlockFormat& a, const QTextBlockFormat& b)
{
    for (int side = 0; side < Lines; ++side)
        for (const int property :
            {Prop::ParaBorderWidth, Prop::ParaBorderStyle, Prop::ParaBorderColor, Prop::ParaBorderSpace})
            if (a.property(Property(property, side)) != b.property(Property(property, side)))
                return false;
    return qFuzzyCompare(1 + a.leftMargin(), 1 + b.leftMargin())
        && qFuzzyCompare(1 + a.rightMargin(), 1 + b.rightMargin());
}

bool TParagraphBorders::Continues(const QTextBlock& block)
{
    const QTextBlock previous = block.previous();
    return previous.isValid() && Any(block.blockFormat())
        && SameBox(previous.blockFormat(), block.blockFormat()) && InSameFlow(previous, block);
}

double TParagraphBorders::Room(const TSide& side)
{
    return side.Visible() ? side.Width + TwipsToPoints(side.Space) : 0;
}

void TParagraphBorders::MakeRoom(QTextDocument& text)
{
    // Qt lays out the larger of a paragraph's top margin and the bottom margin of the one
    // before it, in its 96-dpi measure; the room, in points, goes on top of that.
    const qreal scale = PointsPerQtLength(text);
    QTextCursor cursor(&text);
    QTextBlock previous;
    for (QTextBlock block = text.begin(); block.isValid(); previous = block, block = block.next()) {
        QTextBlockFormat format = block.blockFormat();
        if (!Any(format))
            continue;
        const bool continues = Continues(block);
        const QTextBlock next = block.next();
        const bool last = !next.isValid() || !Continues(next);
        const double above = Room(Side(format, continues ? Between : Top));
        const double below = last ? Room(Side(format, Bottom)) : 0;
        if (above <= 0 && below <= 0)
            continue;
        if (above > 0) {
            const qreal base = previous.isValid() && InSameFlow(previous, block)
                ? std::max(format.topMargin(), previous.blockFormat().bottomMargin())
                : format.topMargin();
            format.setTopMargin(base + above / scale);
        }
        if (below > 0) {
            const qreal base = next.isValid() && InSameFlow(block, next)
                ? std::max(format.bottomMargin(), next.blockFormat().topMargin())
                : format.bottomMargin();
            format.setBottomMargin(base + below / scale);
        }
        cursor.setPosition(block.position());
        cursor.setBlockFormat(format);
    }
}

void TParagraphBorders::PaintLine(QPainter& painter, const QLineF& line, const TSide& side, qreal units)
{
    const QColor color = side.Color.isValid() ? side.Color : QColor(Qt::black);
    const qreal width = side.Width * units;
    QPen pen(color, width, Qt::SolidLine, Qt::FlatCap);
    if (side.Style == QTextFrameFormat::BorderStyle_Dotted)
        pen.setStyle(Qt::DotLine);
    else if (side.Style == QTextFrameFormat::BorderStyle_Dashed)
        pen.setStyle(Qt::DashLine);
    if (side.Style != QTextFrameFormat::BorderStyle_Double) {
        painter.setPen(pen);
        painter.drawLine(line);
        return;
    }
    // Two lines of the width with a gap of the width, centred on the border's place.
    const QPointF along = line.p2() - line.p1();
    const double length = std::hypot(along.x(), along.y());
    if (length <= 0)
        return;
    const QPointF normal(-along.y() / length * width, along.x() / length * width);
    painter.setPen(pen);
    painter.drawLine(line.translated(normal));
    painter.drawLine(line.translated(-normal));
}

void TParagraphBorders::Paint(QPainter& painter, const QTextDocument& text, const QRectF& slice)
{
    QAbstractTextDocumentLayout* layout = text.documentLayout();
    if (!layout)
        return;
    // Border widths and spaces are points, the layout's lengths its own units.
    const qreal units = UnitsPerPoint(text);
    painter.save();
    QTextBlock block = slice.isNull() ? text.begin() : FirstBlockReaching(text, slice.top());
    while (block.isValid() && Continues(block))
        block = block.previous();
    for (; block.isValid() && (slice.isNull() || !StartsBelow(block, slice.bottom()));) {
        const QTextBlockFormat format = block.blockFormat();
        if (!Any(format)) {
            block = block.next();
            continue;
        }
        // The box: this paragraph and the following ones that continue it.
        QRectF box = layout->blockBoundingRect(block);
        std::vector<double> joins; // the text tops of the paragraphs after the first
        block = block.next();
        while (block.isValid() && Continues(block)) {
            const QRectF rect = layout->blockBoundingRect(block);
            joins.push_back(rect.top());
            box |= rect;
            block = block.next();
        }
        if (box.isEmpty())
            continue;
        TSide sides[Lines];
        for (int s = 0; s < Lines; ++s)
            sides[s] = Side(format, s);
        const auto offset
            = [&](int s) { return (TwipsToPoints(sides[s].Space) + sides[s].Width / 2) * units; };
        const QRectF outline = box.adjusted(-offset(Left), -offset(Top), offset(Right), offset(Bottom));
        if (!slice.isNull() && (box.bottom() <= slice.top() || box.top() >= slice.bottom()))
            continue;
        const bool starts = slice.isNull() || box.top() >= slice.top();
        const bool ends = slice.isNull() || box.bottom() <= slice.bottom();
        // A box cut by the page end gets its top line on the first page, its bottom on the last.
        if (sides[Top].Visible() && starts)
            PaintLine(painter, QLineF(outline.topLeft(), outline.topRight()), sides[Top], units);
        if (sides[Bottom].Visible() && ends)
            PaintLine(painter, QLineF(outline.bottomLeft(), outline.bottomRight()), sides[Bottom], units);
        if (sides[Between].Visible())
            for (const double top : joins)
                if (slice.isNull() || (top > slice.top() && top < slice.bottom())) {
                    const double y = top - offset(Between);
                    PaintLine(painter, QLineF(outline.left(), y, outline.right(), y), sides[Between], units);
                }
        const double top = starts ? outline.top() : slice.top();
        const double bottom = ends ? outline.bottom() : slice.bottom();
        if (bottom <= top)
            continue;
        if (sides[Left].Visible())
            PaintLine(painter, QLineF(outline.left(), top, outline.left(), bottom), sides[Left], units);
        if (sides[Right].Visible())
            PaintLine(painter, QLineF(outline.right(), top, outline.right(), bottom), sides[Right], units);
        if (sides[Bar].Visible()) {
            // Outside the left line, if there is one.
            const double left
                = sides[Left].Visible() ? outline.left() - sides[Left].Width / 2 * units : box.left();
            const double x = left - offset(Bar);
            PaintLine(painter, QLineF(x, top, x, bottom), sides[Bar], units);
        }
    }
    painter.restore();
}

} // namespace vmr::reports
