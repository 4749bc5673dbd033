#pragma once

#include <QPainter>
#include <QTextDocument>
#include <QTextFormat>

namespace vmr::reports {

// A report keeps its tab stops as RTF measures them: points from the left edge of the text
// area (the page margin, or the cell's edge in a table). Qt's layout measures a block's tab
// positions from the start of each line and in 96-dpi pixels that it scales to the layout
// device, so a stop from the report lands too far left and moves with the paragraph's indent.

// Rewrites the tab stops of the blocks with tabs that touch the positions from..to (to < 0: to
// the end) into Qt's measure on the text's layout device, for the first line of the block. The
// block's own stops are points, its indents layout units, as Qt takes them. A hanging indent
// gets the implicit stop at the left indent that word processors add, and the default stops
// (every defaultTab points from the text area's edge) follow the explicit ones up to width
// points. The block's own stops are kept aside (Prop::PointTabs); stops set since the last
// rewrite are taken as the block's own. Call inside an edit block.
void ApplyLayoutTabStops(QTextDocument& text, qreal defaultTab, qreal width, int from = 0, int to = -1);

// Qt measures the stops of every line from that line's start, and ApplyLayoutTabStops from
// where the first line starts; the lines after it start elsewhere when the first line has an
// indent of its own. Moves the right stops of a block rewritten by ApplyLayoutTabStops so that
// they land where the report says on the lines after the first. Call inside an edit block.
void PlaceRightStopsForLaterLines(QTextDocument& text, const QTextBlock& block);

// Gives a block format rewritten by ApplyLayoutTabStops its own stops back; false when it has
// them already.
bool ToPointTabStops(QTextBlockFormat& format);
// Gives every block of the text its own stops back. Call inside an edit block.
void ToPointTabStops(QTextDocument& text);

// A block format as the report stores it: its own tab stops and its lengths in points.
QTextBlockFormat BlockFormatInPoints(QTextBlockFormat format);

// Paints the leaders (dots, hyphens, lines) of the tabs of a layout copy that reach into
// slice (document coordinates, the painter's origin at the document's; null: all of it).
void PaintTabLeaders(QPainter& painter, const QTextDocument& text, const QRectF& slice);

} // namespace vmr::reports
