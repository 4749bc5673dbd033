#include "TParagraphBorders.h"

#include "DocumentProperties.h"

#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextTable>
#include <cmath>
#include <utility>

namespace vmr::reports {

TParagraphBorders::TSide TParagraphBorders::Side(const QTextBlockFormat& format, int side)
{
    TSide border;
    if (side < 0 || side >= Sides || !format.hasProperty(Prop::ParaBorderWidth + side))
        return border;
    border.Width = format.doubleProperty(Prop::ParaBorderWidth + side);
    border.Style
        = static_cast<QTextFrameFormat::BorderStyle>(format.intProperty(Prop::ParaBorderStyle + side));
    if (format.hasProperty(Prop::ParaBorderColor + side))
        border.Color = format.colorProperty(Prop::ParaBorderColor + side);
    border.Space = format.intProperty(Prop::ParaBorderSpace + side);
    return border;
}

void TParagraphBorders::SetSide(QTextBlockFormat& format, int side, const TSide& border)
{
    if (side < 0 || side >= Sides)
        return;
    for (const int property :
        {Prop::ParaBorderWidth, Prop::ParaBorderStyle, Prop::ParaBorderColor, Prop::ParaBorderSpace})
        format.clearProperty(property + side);
    if (!border.Visible())
        return;
    format.setProperty(Prop::ParaBorderWidth + side, border.Width);
    format.setProperty(Prop::ParaBorderStyle + side, static_cast<int>(border.Style));
    if (border.Color.isValid())
        format.setProperty(Prop::ParaBorderColor + side, border.Color);
    if (border.Space != 0)
        format.setProperty(Prop::ParaBorderSpace + side, border.Space);
}

bool TParagraphBorders::Any(const QTextBlockFormat& format)
{
    for (int side = 0; side < Sides; ++side)
        if (format.hasProperty(Prop::ParaBorderWidth + side))
            return true;
    return false;
}

bool TParagraphBorders::SameBox(const QTextBlockFormat& a, const QTextBlockFormat& b)
{
    for (int p = Prop::ParaBorderWidth; p < Prop::ParaBorderSpace + Sides; ++p)
        if (a.property(p) != b.property(p))
            return false;
    return qFuzzyCompare(1 + a.leftMargin(), 1 + b.leftMargin())
        && qFuzzyCompare(1 + a.rightMargin(), 1 + b.rightMargin());
}

void TParagraphBorders::PaintLine(QPainter& painter, const QLineF& line, const TSide& side)
{
    const QColor color = side.Color.isValid() ? side.Color : QColor(Qt::black);
    QPen pen(color, side.Width, Qt::SolidLine, Qt::FlatCap);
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
    const QPointF normal(-along.y() / length * side.Width, along.x() / length * side.Width);
    painter.setPen(pen);
    painter.drawLine(line.translated(normal));
    painter.drawLine(line.translated(-normal));
}

void TParagraphBorders::Paint(QPainter& painter, const QTextDocument& text, const QRectF& slice)
{
    QAbstractTextDocumentLayout* layout = text.documentLayout();
    if (!layout)
        return;
    painter.save();
    for (QTextBlock block = text.begin(); block.isValid();) {
        const QTextBlockFormat format = block.blockFormat();
        if (!Any(format)) {
            block = block.next();
            continue;
        }
        // The box: this paragraph and the following ones of the same cell or frame with the
        // same borders.
        const auto container = [](const QTextBlock& b) {
            QTextFrame* frame = QTextCursor(b).currentFrame();
            const QTextTable* table = qobject_cast<QTextTable*>(frame);
            return std::make_pair(frame, table ? table->cellAt(b.position()).firstPosition() : -1);
        };
        const auto home = container(block);
        QRectF box = layout->blockBoundingRect(block);
        block = block.next();
        while (block.isValid() && SameBox(format, block.blockFormat()) && container(block) == home) {
            box |= layout->blockBoundingRect(block);
            block = block.next();
        }
        if (box.isEmpty())
            continue;
        TSide sides[Sides];
        for (int s = 0; s < Sides; ++s)
            sides[s] = Side(format, s);
        const auto offset = [&](int s) { return TwipsToPoints(sides[s].Space) + sides[s].Width / 2; };
        const QRectF outline = box.adjusted(-offset(Left), -offset(Top), offset(Right), offset(Bottom));
        if (!slice.isNull() && (box.bottom() <= slice.top() || box.top() >= slice.bottom()))
            continue;
        const bool starts = slice.isNull() || box.top() >= slice.top();
        const bool ends = slice.isNull() || box.bottom() <= slice.bottom();
        // A box cut by the page end gets its top line on the first page, its bottom on the last.
        if (sides[Top].Visible() && starts)
            PaintLine(painter, QLineF(outline.topLeft(), outline.topRight()), sides[Top]);
        if (sides[Bottom].Visible() && ends)
            PaintLine(painter, QLineF(outline.bottomLeft(), outline.bottomRight()), sides[Bottom]);
        const double top = starts ? outline.top() : slice.top();
        const double bottom = ends ? outline.bottom() : slice.bottom();
        if (bottom <= top)
            continue;
        if (sides[Left].Visible())
            PaintLine(painter, QLineF(outline.left(), top, outline.left(), bottom), sides[Left]);
        if (sides[Right].Visible())
            PaintLine(painter, QLineF(outline.right(), top, outline.right(), bottom), sides[Right]);
    }
    painter.restore();
}

} // namespace vmr::reports
