#pragma once

#include <QColor>
#include <QPainter>
#include <QTextDocument>
#include <QTextFormat>

namespace vmr::reports {

// Borders of paragraphs: kept as block properties (Qt's blocks have none) and painted over
// a laid-out document. Neighbouring paragraphs with the same borders share one box.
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

    static TSide Side(const QTextBlockFormat& format, int side);
    // An invisible side removes the side's properties.
    static void SetSide(QTextBlockFormat& format, int side, const TSide& border);
    static bool Any(const QTextBlockFormat& format);

    // Paints the borders of the document's paragraphs that reach into slice (document
    // coordinates, the painter's origin at the document's; a null slice is all of it).
    static void Paint(QPainter& painter, const QTextDocument& text, const QRectF& slice);

private:
    static bool SameBox(const QTextBlockFormat& a, const QTextBlockFormat& b);
    static void PaintLine(QPainter& painter, const QLineF& line, const TSide& side);
};

} // namespace vmr::reports
