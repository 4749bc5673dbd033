#pragma once

#include <QColor>
#include <QPainter>
#include <QTextDocument>
#include <QTextFormat>

namespace vmr::reports {

// Borders of paragraphs: kept as block properties (Qt's blocks have none) and painted over
// a laid-out document. Neighbouring paragraphs with the same borders share one box, with the
// line between them (Between) drawn between each two; the bar stands left of the box.
class TParagraphBorders {
public:
    struct TSide {
        double Width = 0; // points
        QTextFrameFormat::BorderStyle Style = QTextFrameFormat::BorderStyle_None;
        QColor Color; // invalid: automatic
        int Space = 0; // twips between the text and the line
        bool Visible() const { return Width > 0 && Style != QTextFrameFormat::BorderStyle_None; }
    };
    static constexpr int Top = 0, Left = 1, Bottom = 2, Right = 3, Sides = 4;
    static constexpr int Between = 4, Bar = 5, Lines = 6; // the sides, then these two

    static TSide Side(const QTextBlockFormat& format, int side);
    // An invisible side removes the side's properties.
    static void SetSide(QTextBlockFormat& format, int side, const TSide& border);
    static bool Any(const QTextBlockFormat& format);

    // Gives the boxes of a layout copy the room their lines take, as a word processor does:
    // the width and space of the top line above a box's first paragraph, of the bottom line
    // below its last, of the line between above each other. The lines at the sides stand in
    // the indents and take no room.
    static void MakeRoom(QTextDocument& text);

    // Paints the borders of the document's paragraphs that reach into slice (document
    // coordinates, the painter's origin at the document's; a null slice is all of it).
    static void Paint(QPainter& painter, const QTextDocument& text, const QRectF& slice);

private:
    // The property of a side (0..Lines-1) whose first side's is first (ParaBorderWidth, ...).
    static int Property(int first, int side);
    static bool SameBox(const QTextBlockFormat& a, const QTextBlockFormat& b);
    // Whether block continues the box of the block before it.
    static bool Continues(const QTextBlock& block);
    // Points between a line's outer edge and the text.
    static double Room(const TSide& side);
    // units: layout units per point of the painter's coordinates.
    static void PaintLine(QPainter& painter, const QLineF& line, const TSide& side, qreal units);
};

} // namespace vmr::reports
