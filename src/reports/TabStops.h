#pragma once

#include <QPainter>
#include <QTextDocument>

namespace vmr::reports {

// A report keeps its tab stops as RTF measures them: points from the left edge of the text
// area (the page margin, or the cell's edge in a table). Qt's layout measures a block's tab
// positions from the start of each line and in 96-dpi pixels that it scales to the layout
// device, so a stop from the report lands too far left and moves with the paragraph's indent.

// Rewrites every block's tab stops of a layout copy (laid out on a device where one layout
// unit is one point) into Qt's measure, for the first line of the block: a hanging indent
// gets the implicit stop at the left indent that word processors add, and the default stops
// (every defaultTab points from the text area's edge) follow the explicit ones up to width.
// The copy must not be saved: its stops no longer read as RTF.
void ApplyLayoutTabStops(QTextDocument& text, qreal defaultTab, qreal width);

// Paints the leaders (dots, hyphens, lines) of the tabs of a layout copy that reach into
// slice (document coordinates, the painter's origin at the document's; null: all of it).
void PaintTabLeaders(QPainter& painter, const QTextDocument& text, const QRectF& slice);

} // namespace vmr::reports
