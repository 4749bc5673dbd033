#pragma once

#include "reports/model/TReportDocument.h"
#include "reports/model/TSectionSetup.h"

#include <QLineF>
#include <QPointF>
#include <QSizeF>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace vmr::reports {

// The margins of one page, in twips.
struct TPageMargins {
    int Left = 0;
    int Right = 0;
    int Top = 0;
    int Bottom = 0;

    bool operator==(const TPageMargins&) const = default;
};

// Called for every page while pages are laid out, in page order. The margins start as the
// previous page's (page 1: the page header's) and may be changed for this page.
using TPageMeasureHook = std::function<void(int page, TPageMargins& margins)>;

struct TLayoutOptions {
    bool LeaveOutHidden = true;
    TPageMeasureHook PageMeasure;
};

// A piece of the body on a page: a column, or all of a one-column section's part of it.
struct TBodySlice {
    // The slice [Top, Bottom) of Text's layout lands with its top-left at Origin. Top and
    // Bottom are in the layout's units (TPaginator::UnitsPerPoint to the point).
    const QTextDocument* Text = nullptr;
    qreal Top = 0;
    qreal Bottom = 0;
    QPointF Origin;
    // A table's header rows repeated above the slice: [RepeatTop, RepeatBottom) of Text at
    // RepeatOrigin; empty when none.
    qreal RepeatTop = 0;
    qreal RepeatBottom = 0;
    QPointF RepeatOrigin;
};

// One laid-out page. Lengths are points from the page's top-left corner, except the tops
// and bottoms of slices of a text's layout, which are in that layout's units.
struct TLaidOutPage {
    int Number = 0;
    // Points; landscape already applied. Sections may give pages sizes of their own.
    QSizeF Size;
    TPageMargins Margins;
    // The body's slices in text order: one per column and section on the page; one empty
    // slice on a page left blank before an odd or even section.
    std::vector<TBodySlice> Slices;
    // Lines between columns.
    std::vector<QLineF> ColumnLines;
    // The first slice, for callers that look at one: the slice [BodyTop(), BodyBottom()) of
    // Body()'s layout lands with its top-left at BodyOrigin(). Body() is nullptr on a page
    // without slices.
    const QTextDocument* Body() const { return Slices.empty() ? nullptr : Slices.front().Text; }
    qreal BodyTop() const { return Slices.empty() ? 0 : Slices.front().Top; }
    qreal BodyBottom() const { return Slices.empty() ? 0 : Slices.front().Bottom; }
    QPointF BodyOrigin() const { return Slices.empty() ? QPointF() : Slices.front().Origin; }
    // Header and footer texts of this page with their fields filled; nullptr when none.
    const QTextDocument* HeaderText = nullptr;
    QPointF HeaderOrigin;
    const QTextDocument* FooterText = nullptr;
    QPointF FooterOrigin;
    // The footnotes at the page's foot: the slice [NotesTop, NotesBottom) of Notes at
    // NotesOrigin, below a separator line; Notes is nullptr when the page has none.
    const QTextDocument* Notes = nullptr;
    qreal NotesTop = 0;
    qreal NotesBottom = 0;
    QPointF NotesOrigin;
};

// One layout of a report into pages, shared by paper, PDF and preview. The report is not
// changed: the paginator lays out its own copies of the texts.
class TPaginator {
public:
    explicit TPaginator(const TReportDocument& document, TLayoutOptions options = {});
    ~TPaginator();
    TPaginator(const TPaginator&) = delete;
    TPaginator& operator=(const TPaginator&) = delete;

    int PageCount() const { return static_cast<int>(FPages.size()); }
    // number counts from 1.
    const TLaidOutPage& Page(int number) const;
    // The first section's page size in points; landscape already applied.
    QSizeF PageSize() const { return FPageSize; }

    // Units per inch of the layouts; fonts are measured without hinting so that every output
    // shows the same line breaks. Qt rounds each line's height up to a whole unit, so a unit
    // is a tenth of a point: a 13.8 pt line stays 13.8 pt.
    static constexpr qreal LayoutDpi = 720.0;
    static constexpr qreal UnitsPerPoint = LayoutDpi / 72.0;

private:
    struct TBodyPage;
    struct TNotesState;
    class TBodyBreaker;

    void StartNotes(TNotesState& notes, const TReportDocument& document, const QTextDocument& body);
    void PlaceNotes(TNotesState& notes, TBodyPage& page, qreal bodyEnd, qreal used, qreal height);

    // The page a position of a body laid out in pieces lands on; 0 when none.
    int PageInPieces(const std::vector<TBodyPage>& pages, const QTextDocument& body, int position) const;
    std::vector<TBodyPage> BreakBody(
        const TReportDocument& document, const TLayoutOptions& options, std::unique_ptr<QTextDocument> body);
    const QTextDocument* Keep(std::unique_ptr<QTextDocument> text);
    // Frees the texts no page shows: the whole of a body laid out in pieces.
    void DropUnshownTexts(const std::vector<TBodyPage>& pages);
    // A page's header or footer laid out at width points; one text serves every page when it
    // has no page fields.
    const QTextDocument* PageText(const QTextDocument& source, qreal width, int page, int pageCount);

    QSizeF FPageSize;
    bool FLeaveOutHidden = true;
    qreal FDefaultTab = 36; // points
    std::vector<std::unique_ptr<QTextDocument>> FTexts;
    // A piece of a long body: its first paragraph, table or frame of the body, and how many
    // characters of that it leaves out.
    std::map<const QTextDocument*, std::pair<int, int>> FPieceStarts;
    std::vector<TLaidOutPage> FPages;
    // A header or footer source at a width: its one text, or its formats before the page
    // fields are filled.
    struct TPageText {
        const QTextDocument* Shared = nullptr;
        std::unique_ptr<QTextDocument> Formats;
    };
    std::map<std::pair<const QTextDocument*, qint64>, TPageText> FPageTexts;
};

// The width in points a section's body text is laid out at: that of its first column.
qreal SectionTextWidth(const TSectionSetup& section);

// Lays a text out as pages lay theirs out: on the layout device, with design metrics and unshaped
// Latin text, its indent width in that device's measure.
void UseLayoutDevice(QTextDocument& text);

// The clone of a text with hidden text removed, Page/NumPages fields set and its lengths and
// tab stops in the layout's measure (default stops every defaultTab points), laid out at width
// points on the layout device. Space above and below paragraphs and exact or least line heights
// are bound to tallest points, the heights of pictures to tallestPicture points, where those
// are positive. Used for every text the paginator shows.
std::unique_ptr<QTextDocument> PrepareText(const QTextDocument& source, qreal width, bool leaveOutHidden,
    int page, int pageCount, qreal defaultTab, qreal tallest = 0, qreal tallestPicture = 0);

// A piece of a laid-out copy's text as the report holds it: without the invisible characters
// that copies leaving hidden text out take to keep words whole on their lines.
QString WithoutLineBreakControls(QString text);

// Replaces the result of every Page field with pageOf(its position) and of every NumPages
// field with pageCount; a value of 0 leaves the result as it is. Returns whether the text
// has such fields.
bool FillPageFields(QTextDocument& text, const std::function<int(int position)>& pageOf, int pageCount);

} // namespace vmr::reports
