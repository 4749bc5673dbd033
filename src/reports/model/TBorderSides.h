#pragma once

#include <QColor>
#include <QTextFormat>

namespace vmr::reports {

// The borders of a paragraph as block properties (Qt's blocks have none): four sides, the
// line between paragraphs of one box and the bar left of it.
class TBorderSides {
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

protected:
    // The property of a side (0..Lines-1) whose first side's is first (ParaBorderWidth, ...).
    static int Property(int first, int side);
};

} // namespace vmr::reports
