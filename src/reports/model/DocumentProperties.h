#pragma once

#include <QImage>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFormat>
#include <QTextFrame>
#include <functional>
#include <vector>

// How a report lives in a QTextDocument, and the properties Qt has no attribute for.
//
// Lengths inside the QTextDocument (indents, spacing, tab stops, column widths, picture
// and text-box sizes) are points (1/72 inch): twips / 20, so twips survive a round trip.
// Font sizes are points. Colours are QColor; "automatic" colour is no brush set.
//
// Character formats:
//   hidden text (\v)       Hidden = true
//   protected text         Protected = true
//   field result text      every character of a field's result carries the same FieldId
//                          (unique in its QTextDocument), the instruction (FieldInstruction,
//                          e.g. "PAGE", "NUMPAGES", "DATE \@ \"dd.MM.yyyy\"",
//                          "HYPERLINK \"https://...\"") and its FieldKind. The result is the
//                          text last computed; a paginator replaces the result of Page and
//                          NumPages fields per page. A field with an empty result keeps one
//                          zero-width character (FieldPlaceholder) so it is not lost.
//                          Hyperlinks also set Qt's anchor and anchorHref.
// Pictures (QTextImageFormat, one object replacement character):
//   name                   a resource key "velmora-image:N" whose QImage is added to the
//                          document (QTextDocument::ImageResource); width/height in points
//   ImageData, ImageBlipType   the embedded picture's original bytes and RTF type word
//                          ("pngblip", "jpegblip", "wmetafile", "emfblip", ...); written back
//                          unchanged
//   ImageLinkFile          linked picture (INCLUDEPICTURE): the file name as the report has it;
//                          the image is read from a local file if it exists, never fetched
//                          from the network
//   ImagePlaceholder       true when the picture's format cannot be shown: the resource is a
//                          grey box of the picture's size
// Text boxes: a QTextFrame whose QTextFrameFormat has TextBox = true, its width and height
//   in points, its position relative to the anchor paragraph in ShapeLeft/ShapeTop (twips).
// Tables: QTextTable. QTextTableFormat column widths are fixed QTextLengths in points built
//   from the union of every row's cell boundaries; cells spanning several of those columns
//   or rows are merged cells. TableLeft (twips) is the rows' left offset. Cell borders are
//   Qt's QTextTableCellFormat borders (width in points, style, brush); shading is the cell's
//   background brush. Nested tables are tables inside a cell. Cell paddings are the
//   cell's four Qt paddings (points); TableGap (twips, \trgaph) is the row's default left
//   and right padding. RowHeight (twips, > 0 at least, < 0 exactly) is on every cell of its
//   row; CellWidth/CellWidthUnit and TableWidth/TableWidthUnit are the preferred widths
//   the writing program stated (unit 1 auto, 2 fiftieths of a percent, 3 twips).
//   CellTextFlow (a TCellTextFlow) on a cell whose text runs from top to bottom or from
//   bottom to top.
// Lists: QTextList, one per list and level. QTextListFormat style and indent; ListStart is
//   the first number, ListLevel the level (0..8), ListId groups the levels of one list (the
//   RTF list override; paragraphs of one ListId count on together). A bullet's character is
//   ListBullet (a QString) when it is not Qt's disc. Lists read from RTF also carry their
//   label: ListLevelText is the label text with the characters U+0000..U+0008 standing for
//   the number of that level, ListNumberFormat the RTF number format of the level (0
//   decimal, 1/2 upper/lower roman, 3/4 upper/lower letter, 22 decimal with a leading zero,
//   23 bullet, 255 none), ListLevelFormats and ListLevelStarts (QList<int>) the format and
//   first number of the levels 0..ListLevel, ListFollow what follows the label (0 a tab,
//   1 a space, 2 nothing), ListAlign how the label sits at the first-line indent (0 starts
//   there, 1 is centred on it, 2 ends there), ListLabelSize the label's font size in points
//   where the level gives one. The labels are drawn as text (TListLabels), not by Qt.
// Notes (footnotes and endnotes, TReportDocument::Note): the reference in the text is one
//   run whose characters carry NoteRef (the note's index); its text is the note's number
//   when NoteAutoNumber is set (RTF's \chftn), else one zero-width character (U+2060) after
//   the author's own mark. Inside a note's text, and for a \chftn without a note, the
//   number's characters carry NoteAutoNumber alone.
// Paragraphs: QTextBlockFormat margins (points), textIndent (first line), alignment, line
//   height, tab positions (points), nonBreakableLines for keep-together,
//   PageBreak_AlwaysBefore for a page break before, KeepWithNext for \keepn,
//   WidowControl (bool) for \widctlpar or the document's \widowctrl. Shading is
//   the block's background brush. Borders (Qt has none for blocks): ParaBorderWidth + side
//   (points), ParaBorderStyle + side (a QTextFrameFormat::BorderStyle), ParaBorderColor +
//   side (QColor, absent: automatic), ParaBorderSpace + side (twips between text and line);
//   side 0 top, 1 left, 2 bottom, 3 right; the line between paragraphs of one box (\brdrbtw)
//   and the bar beside them (\brdrbar) have the same four from ParaBorderLines on.
//   TBorderSides reads them, TParagraphBorders paints them.
namespace vmr::reports::Prop {

enum : int {
    Hidden = QTextFormat::UserProperty + 1,
    Protected,
    FieldId,
    FieldInstruction,
    FieldKind,
    FieldPlaceholder,

    ImageData = QTextFormat::UserProperty + 20,
    ImageBlipType,
    ImageLinkFile,
    ImagePlaceholder,

    TextBox = QTextFormat::UserProperty + 40,
    ShapeLeft,
    ShapeTop,

    TableLeft = QTextFormat::UserProperty + 60,

    ListStart = QTextFormat::UserProperty + 80,
    ListLevel,
    ListId,
    ListBullet,
    ListLevelText,
    ListNumberFormat,
    ListLevelFormats,
    ListLevelStarts,
    ListFollow,
    ListAlign,
    ListLabelSize,

    KeepWithNext = QTextFormat::UserProperty + 100,
    WidowControl,

    NoteRef = QTextFormat::UserProperty + 120,
    NoteAutoNumber,

    TableGap = QTextFormat::UserProperty + 160,
    TableWidth,
    TableWidthUnit,
    RowHeight,
    CellWidth,
    CellWidthUnit,

    // Each of these is the first of four, one per side: top, left, bottom, right.
    ParaBorderWidth = QTextFormat::UserProperty + 180,
    ParaBorderStyle = ParaBorderWidth + 4,
    ParaBorderColor = ParaBorderStyle + 4,
    ParaBorderSpace = ParaBorderColor + 4,

    // A QString, one character per stop of tabPositions() in that order: the leader that
    // fills the gap before the stop ('.' dots, '-' hyphens, '_' underline, '=' double line,
    // 'T' thick line, ' ' none). Absent when no stop has one.
    TabLeaders = QTextFormat::UserProperty + 200,

    // Width, style, colour and space of the line between paragraphs, then the same of the bar.
    ParaBorderLines = QTextFormat::UserProperty + 220,

    CellTextFlow = QTextFormat::UserProperty + 240,

    // Set while a text holds Qt's measure (ToQtLengths, ApplyLayoutTabStops), so that what it
    // stands for in points is known. QtLengths, on a block, table, cell or text box format: a
    // QVariantList of triples, a property, its length as set and the points it stands for; a
    // length that differs from its property's triples was set afterwards and is points. PointTabs and
    // PointTabLeaders, on a block: its own TabPositions and TabLeaders properties (absent: none); LayoutTabs
    // and LayoutTabLeaders: Qt's stops and leaders as set.
    QtLengths = QTextFormat::UserProperty + 260,
    PointTabs,
    PointTabLeaders,
    LayoutTabs,
    LayoutTabLeaders,

    // Sections (TSectionSetup): on the first paragraph or table of every section after the
    // first, its break (a TSectionBreak), page size, landscape, margins, header and footer
    // distances (twips), title page, columns, column gap (twips) and line between columns.
    // The body's first paragraph or table carries only the column properties, for
    // the first section, whose page set-up is the page header record.
    SectionBreak = QTextFormat::UserProperty + 300,
    SectionPageWidth,
    SectionPageHeight,
    SectionLandscape,
    SectionMarginLeft,
    SectionMarginRight,
    SectionMarginTop,
    SectionMarginBottom,
    SectionHeaderY,
    SectionFooterY,
    SectionTitlePage,
    SectionColumns,
    SectionColumnGap,
    SectionLineBetween,
    // A paragraph or table that starts in the next column (\column).
    ColumnBreakBefore,
    // QList<int>: the widths of columns of their own widths and the spaces after them
    // (twips), by column; with the other column properties.
    SectionColumnWidths,
    SectionColumnSpaces,
    // The number of a later section, from 1: its headers and footers in the report
    // (TReportDocument::SectionHeaderFooter).
    SectionNumber,
};

} // namespace vmr::reports::Prop

namespace vmr::reports {

// How a table cell's text runs: RTF's \cltxlrtb, \cltxtbrl (turned a quarter clockwise) and
// \cltxbtlr (turned a quarter anticlockwise).
enum class TCellTextFlow { LeftToRight, TopToBottom, BottomToTop };

enum class TFieldKind { Other, Page, NumPages, Date, Time, Hyperlink, IncludePicture };

// The kind of a field instruction ("PAGE", " HYPERLINK \"x\"", ...).
TFieldKind FieldKindOf(const QString& instruction);

// Adds the image to the document's resources under a new "velmora-image:N" key; returns the key.
QString AddImageResource(QTextDocument& document, const QImage& image);

// Qt takes tab positions, indent levels, fixed and minimum line heights and table lengths as
// 96-dpi pixels and scales them to the text's layout device: the layout units it makes of one
// (0.75 on a 72-dpi device, where a layout unit is a point).
qreal QtLengthScale(const QTextDocument& text);
// The layout units of one point on the text's layout device. Qt takes the side indents of
// paragraphs, their first-line indent and the text width in these units.
qreal UnitsPerPoint(const QTextDocument& text);
// The points one length in Qt's 96-dpi measure stands for, on any layout device.
qreal PointsPerQtLength(const QTextDocument& text);

// Converts the spacing above and below, the fixed, minimum and line-distance heights and the side and
// first-line indents of the blocks, the column widths, side margins, cell paddings and cell borders of
// the tables and the sizes, borders and paddings of the text boxes that touch the positions from..to
// (to < 0: to the end) from points into Qt's measure on the text's layout device, and marks them
// (Prop::QtLengths); lengths that already are in Qt's measure stay. show says where the text is
// laid out otherwise than its lengths say, which its marks do not remember. Call inside an edit
// block.
struct TQtMeasureShow {
    // Points narrower than the text's width a paragraph lays out (a later section's page, or a
    // column), taken off on the right; none when empty.
    std::function<qreal(const QTextBlock&)> Narrowing;
    // Points of space above or below a paragraph, and of a fixed or minimum line height, at
    // the most; 0: any.
    qreal MostSpacing = 0;
    qreal MostLineHeight = 0;
};
void ToQtLengths(QTextDocument& text, int from = 0, int to = -1, const TQtMeasureShow& show = {});
// Gives a format marked by ToQtLengths its lengths in points back; false when it has no marks.
bool ToPointLengths(QTextFormat& format);
// Gives every format of the text its lengths in points back. Call inside an edit block.
void ToPointLengths(QTextDocument& text);

// Where the room of a laid-out block's lines starts: a line's room begins at this plus its y,
// in the layout's units. (The block's bounding rectangle begins at its first line's glyphs,
// which exact line heights move down in the line's room.)
qreal LinesOrigin(const QTextBlock& block);

// Lays out the whole text. Asked for the place of a block, Qt's lazy layout goes on in steps of
// about a thousand characters and walks every table of the text at each step, which takes
// quadratic time in a long report; asked for a point far down, it lays out in growing steps.
void LayOutWhole(const QTextDocument& text);
// The first block of a laid-out text whose paragraph or table may reach down to y, in the
// layout's units: every paragraph and table of the main flow before it ends above y. Lets a
// page draw its part of a long text without walking the whole text.
QTextBlock FirstBlockReaching(const QTextDocument& text, qreal y);
// Whether block is a paragraph of the text's main flow that starts below y, so that no later
// paragraph or table reaches up to y.
bool StartsBelow(const QTextBlock& block, qreal y);

// Every frame of the text: its root frame first, each frame before the frames inside it.
std::vector<QTextFrame*> AllFrames(const QTextDocument& text);

// Whether two blocks follow each other in one flow of text: the same frame, and the same cell
// of a table.
bool InSameFlow(const QTextBlock& a, const QTextBlock& b);

// Qt indents list levels by the text's indentWidth(), in its 96-dpi measure. A text that holds
// it in that measure (SetQtIndentWidth) keeps the width in points aside.
qreal IndentWidthInPoints(const QTextDocument& text);
// Sets the text's indent width, given in points, in Qt's measure on its layout device.
void SetQtIndentWidth(QTextDocument& text, qreal points);

// The unit of a preferred width or of a padding (\trftsWidth, \clftsWidth, \trpaddf.,
// \clpadf.), numbered as RTF numbers them. Width properties keep the number.
enum class TWidthUnit : int { None = 0, Auto = 1, Percent = 2 /* fiftieths of a percent */, Twips = 3 };

// The longest length a report may give, 22 inches (the largest page a word processor makes):
// margins, indents, spacing, borders, picture sizes. Longer ones are taken as it.
constexpr int MaxLengthTwips = 31680;
// Page sizes, columns and table widths may reach four times as far.
constexpr int MaxSpanTwips = 4 * MaxLengthTwips;

// Twips <-> points of the QTextDocument.
constexpr double TwipsToPoints(int twips)
{
    return twips / 20.0;
}
int PointsToTwips(double points);

} // namespace vmr::reports
