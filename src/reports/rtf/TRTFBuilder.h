#pragma once

#include "reports/model/DocumentProperties.h"

#include <QColor>
#include <QPointer>
#include <QTextCursor>
#include <QTextFormat>
#include <QTextList>
#include <map>
#include <memory>
#include <vector>

namespace vmr::reports {

struct TRTFBorder {
    int Width = 0; // twips
    QTextFrameFormat::BorderStyle Style = QTextFrameFormat::BorderStyle_None;
    QColor Color;
    int Space = 0; // twips between a paragraph's text and its border (\brsp)
};

// Sides of borders and paddings, in this order everywhere.
enum TRTFSide : int { SideTop, SideLeft, SideBottom, SideRight };

// A preferred width (\clwWidth/\clftsWidth, \trwWidth/\trftsWidth): kept for writing back.
struct TRTFWidth {
    int Value = 0;
    TWidthUnit Unit = TWidthUnit::None;
};

// One cell of a table row definition (\clXXX ... \cellx).
struct TRTFCellDef {
    int Right = 0; // twips from the left margin
    bool MergeFirst = false;
    bool Merged = false;
    bool VMergeFirst = false;
    bool VMerged = false;
    TRTFBorder Borders[4]; // by TRTFSide
    bool HasBorder[4] = {}; // a \clbrdrX was given, even \brdrnone: the row's border is not used
    int Padding[4] = {}; // twips by TRTFSide, used where PaddingUnit is Twips (else the row's)
    TWidthUnit PaddingUnit[4] = {};
    QColor Shading;
    Qt::Alignment VAlign = Qt::AlignTop;
    int TextFlow = 0; // a TCellTextFlow
    TRTFWidth Width;
};

// A table row definition (\trowd ...).
struct TRTFRowDef {
    int Left = 0;
    int Gap = 0; // half the space between cells: each cell's left and right padding
    int Padding[4] = {}; // twips by TRTFSide, used where PaddingUnit is Twips (else gap or 0)
    TWidthUnit PaddingUnit[4] = {};
    int Height = 0; // \trrh: > 0 at least, < 0 exactly
    bool IsHeader = false;
    Qt::Alignment Alignment = Qt::AlignLeft;
    TRTFBorder Borders[6]; // by TRTFSide, then inside horizontal, inside vertical
    TRTFWidth Width;
    std::vector<TRTFCellDef> Cells;
};

// The list a paragraph belongs to: Key < 0 is none.
struct TRTFListRef {
    int Key = -1;
    QTextListFormat Format;
};

// Builds the texts of a document from what the RTF reader hands it. Each story (the body,
// a header, a footer, a text box) collects paragraphs and the rows of its open tables;
// finished top-level paragraphs and tables go into the story's QTextDocument at once, a text
// box's content goes with the paragraph it is anchored to.
class TRTFBuilder {
public:
    static constexpr int MaxTableDepth = 8;
    static constexpr int MaxCellsPerRow = 64;

    TRTFBuilder();
    ~TRTFBuilder();
    TRTFBuilder(const TRTFBuilder&) = delete;
    TRTFBuilder& operator=(const TRTFBuilder&) = delete;

    // A story written at the cursor. With intoCurrentBlock the first paragraph joins the
    // cursor's block instead of starting a new one (loading into a cursor position).
    int OpenStory(const QTextCursor& cursor, bool intoCurrentBlock);
    // A text box anchored at the current paragraph of the parent story.
    int BeginTextBox(int parent, const QTextFrameFormat& format);
    void EndTextBox(int story);
    int TextBoxDepth(int story) const;

    void AddText(int story, const QString& text, const QTextCharFormat& format);
    void AddImage(int story, const QTextImageFormat& format);
    // Ends the paragraph; level 0 is outside tables, 1 a table, 2 a table in a table, ...
    void EndParagraph(int story, const QTextBlockFormat& block, const QTextCharFormat& mark,
        const TRTFListRef& list, int level);
    // The last paragraph ended in the story loses its space after.
    void DropSpaceAfterLast(int story);
    void EndCell(int story, int level);
    void EndRow(int story, int level, const TRTFRowDef& row);
    // The next paragraph or table starts on a new page.
    void PageBreak(int story);
    // A page break inside a paragraph (\page): when nothing follows it up to the paragraph's
    // end, the paragraph mark stays on the page the break ends, and the next paragraph opens
    // the new page without an empty line above it.
    void PageBreakInParagraph(int story);
    // Takes back a page break not yet given to a paragraph or table.
    void CancelPageBreak(int story);
    bool HasPendingText(int story) const;
    // The next top-level paragraph or table of the story takes these format properties (a
    // section's set-up, a column break), added to those given before it.
    void AddPendingProperties(int story, const QTextFormat& properties);
    bool HasPendingProperties(int story) const;
    // Ends every story: open paragraphs and tables are written out.
    void Finish();

private:
    struct TContent;
    struct TParagraph;
    struct TTextBox;
    struct TTable;
    struct TOpenTable;
    struct TStory;
    struct TTableGrid;
    struct TPlacement;

    void EndParagraphAt(TStory& story, std::unique_ptr<TParagraph> paragraph, int level);
    void SetTableDepth(TStory& story, int depth);
    void CloseTopTable(TStory& story);
    void AddItem(TStory& story, TContent* target, std::unique_ptr<TParagraph> paragraph,
        std::unique_ptr<TTable> table);
    void FinishStory(TStory& story);

    void EmitContent(QTextCursor& cursor, bool& fresh, TContent& content);
    void EmitParagraph(QTextCursor& cursor, bool& fresh, TParagraph& paragraph);
    void EmitTable(QTextCursor& cursor, bool& fresh, TTable& table);
    // The steps of EmitTable.
    static void CapCells(TTable& table);
    static TTableGrid ColumnGrid(const TTable& table);
    static std::vector<TPlacement> PlaceCells(TTable& table, const TTableGrid& grid);
    static QTextTableFormat TableFormat(const TTable& table, const TTableGrid& grid);
    static void FormatCell(QTextTableCellFormat& cellFormat, const TPlacement& place, int rows,
        const std::vector<std::pair<int, int>>& rowPadding);
    void EmitTextBox(QTextCursor& cursor, bool& fresh, TTextBox& box);

    std::vector<std::unique_ptr<TStory>> FStories;
    std::map<std::pair<QTextDocument*, int>, QPointer<QTextList>> FLists;
    bool FJoinBlock = false;
    bool FCellStart = false;
};

} // namespace vmr::reports
