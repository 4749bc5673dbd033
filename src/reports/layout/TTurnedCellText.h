#pragma once

#include <QPainter>
#include <QTextDocument>

namespace vmr::reports {

// Text of table cells that runs from top to bottom or from bottom to top (CellTextFlow).
// Qt lays cells out only across: a layout copy moves such a cell's text into a text of its
// own, laid out along the row's height, and paints it turned over the empty cell.
class TTurnedCellText {
public:
    // Moves the turned cells' text of a layout copy (not yet laid out) out of its cells and
    // makes the rows tall enough for it; device is the layout's paint device.
    static void Prepare(QTextDocument& text, QPaintDevice* device);
    // Paints the turned texts of a laid-out copy that reach into slice (document
    // coordinates; a null slice is all of it).
    static void Paint(QPainter& painter, const QTextDocument& text, const QRectF& slice);
    // Gives a copy of a prepared text the turned texts of its source.
    static void Copy(const QTextDocument& source, QTextDocument& copy);
};

} // namespace vmr::reports
