#pragma once

#include "reports/model/TBorderSides.h"

#include <QPainter>
#include <QTextDocument>
#include <QTextFormat>

namespace vmr::reports {

// Borders of paragraphs painted over a laid-out document. Neighbouring paragraphs with the same borders share
// one box, with the line between them (Between) drawn between each two; the bar stands left of the box.
class TParagraphBorders : public TBorderSides {
public:
    // Gives the boxes of a layout copy the room their lines take, as a word processor does:
    // the width and space of the top line above a box's first paragraph, of the bottom line
    // below its last, of the line between above each other. The lines at the sides stand in
    // the indents and take no room.
    static void MakeRoom(QTextDocument& text);

    // Paints the borders of the document's paragraphs that reach into slice (document
    // coordinates, the painter's origin at the document's; a null slice is all of it).
    static void Paint(QPainter& painter, const QTextDocument& text, const QRectF& slice);

private:
    static bool SameBox(const QTextBlockFormat& a, const QTextBlockFormat& b);
    // Whether block continues the box of the block before it.
    static bool Continues(const QTextBlock& block);
    // Points between a line's outer edge and the text.
    static double Room(const TSide& side);
    // units: layout units per point of the painter's coordinates.
    static void PaintLine(QPainter& painter, const QLineF& line, const TSide& side, qreal units);
};

} // namespace vmr::reports
