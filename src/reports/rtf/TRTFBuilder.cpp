/*
 * Collects paragraphs, table rows and text boxes and writes them through a QTextCursor. Text and
 * images gather in a story's pending paragraph; ending it sends it on to the document, or into the
 * current cell while a table is open, because a table's columns are known only after its last row.
 * A table closes once content arrives at a lesser depth; then its grid is computed, merges are
 * resolved and cell contents are emitted recursively. Text box content is stored and handed to the
 * parent's pending paragraph. The emitting methods share a fresh flag, meaning the cursor stands
 * in an empty block to reuse. Finish comes last and writes whatever is still open.
 */
#include "TRTFBuilder.h"

#include "reports/model/DocumentProperties.h"

#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <algorithm>
#include <optional>

namespace vmr::reports {

namespace {

// QTextFormat::merge leaves formats of another type alone.
void AddProperties(QTextFormat& format, const QTextFormat& properties)
{
    // A value the target already has under the same key is replaced, so the order of calls decides
    // which one wins.
    const QMap<int, QVariant> values = properties.properties();
    for (auto it = values.begin(); it != values.end(); ++it)
        format.setProperty(it.key(), it.value());
}

} // namespace

// IsTable keeps the reading order and the two vectors hold the items: {false, true, false} means
// Paragraphs[0], Tables[0], Paragraphs[1]. Whoever adds or moves an item must extend IsTable
// together with the matching vector, or EmitContent picks the wrong items.
struct TRTFBuilder::TContent {
    std::vector<std::unique_ptr<TParagraph>> Paragraphs; // one of the two per item
    std::vector<std::unique_ptr<TTable>> Tables;
    std::vector<bool> IsTable;
    bool Empty() const { return IsTable.empty(); }
};

struct TRTFBuilder::TTextBox {
    QTextFrameFormat Format;
    TContent Content;
};

// Mark is the character format of the block itself, apart from the formats of its runs. Boxes are
// emitted ahead of the paragraph's own block.
struct TRTFBuilder::TParagraph {
    struct TRun {
        QString Text;
        QTextCharFormat Format;
    };
    QTextBlockFormat Block;
    QTextCharFormat Mark;
    TRTFListRef List;
    std::vector<TRun> Runs;
    std::vector<std::unique_ptr<TTextBox>> Boxes;
};

// PageBreak and Properties are filled in only for an outermost table, when SetTableDepth opens it.
struct TRTFBuilder::TTable {
    struct TCell {
        TContent Content;
    };
    // Def.Cells and Cells may differ in number: a row can end with fewer or more cells than its
    // definition names, so index each against its own size.
    struct TRow {
        TRTFRowDef Def;
        std::vector<TCell> Cells;
    };
    std::vector<TRow> Rows;
    bool PageBreak = false;
    QTextFormat Properties;
};

// Content moves up in three steps: finished paragraphs and nested tables go into Cell, EndCell
// moves Cell to RowCells, and EndRow moves RowCells into a row of Table.
struct TRTFBuilder::TOpenTable {
    TTable Table;
    std::vector<TTable::TCell> RowCells;
    TContent Cell;
};

struct TRTFBuilder::TStory {
    QTextCursor Cursor; // null for text boxes
    // True while the cursor's block is empty and waits for a paragraph; the next one formats that
    // block instead of inserting another.
    bool Fresh = true;
    bool IntoCurrent = false;
    // Index of the story holding this text box; -1 marks a story opened on a cursor, which
    // EndTextBox leaves alone.
    int Parent = -1;
    int BoxDepth = 0;
    QTextFrameFormat BoxFormat;
    TContent Items; // text boxes only: their whole content
    // The paragraph being collected. It gets its block format, mark and list only when it ends.
    TParagraph Pending;
    // Open tables from the outermost to the innermost, so the size is the current table depth and
    // back() owns the cell being filled.
    std::vector<std::unique_ptr<TOpenTable>> Tables;
    // Waits for the next top-level paragraph or table. A break requested inside a table stays
    // pending until that table is closed.
    bool PageBreakPending = false;
    bool BreakInParagraph = false;
    // The empty rest of a paragraph after its page break; written only when no paragraph or
    // table takes the break (the end of the text).
    std::unique_ptr<TParagraph> HeldAfterBreak;
    std::optional<QTextFormat> PendingProperties;
    bool Finished = false;
};

TRTFBuilder::TRTFBuilder() = default;
// The nested structs are only declared in the header, and unique_ptr needs their full definitions
// to delete them, so the destructor has to be defined here.
TRTFBuilder::~TRTFBuilder() = default;

// The returned index stays valid for the builder's whole life because stories are not removed, and
// references to a story survive growth of the vector since it holds pointers.
int TRTFBuilder::OpenStory(const QTextCursor& cursor, bool intoCurrentBlock)
{
    auto story = std::make_unique<TStory>();
    story->Cursor = cursor;
    story->IntoCurrent = intoCurrentBlock;
    // A block's length counts its paragraph separator, so a length of 1 is an empty block that the
    // first paragraph can take over.
    story->Fresh = !intoCurrentBlock && cursor.block().length() <= 1;
    FStories.push_back(std::move(story));
    return static_cast<int>(FStories.size()) - 1;
}

// The parent must already exist, so a box always has a higher index than the story around it;
// Finish depends on that. The cursor stays null, which makes AddItem store the content in Items.
int TRTFBuilder::BeginTextBox(int parent, const QTextFrameFormat& format)
{
    auto story = std::make_unique<TStory>();
    story->Parent = parent;
    story->BoxDepth = FStories[parent]->BoxDepth + 1;
    story->BoxFormat = format;
    FStories.push_back(std::move(story));
    return static_cast<int>(FStories.size()) - 1;
}

int TRTFBuilder::TextBoxDepth(int story) const
{
    return FStories[story]->BoxDepth;
}

// Calling it twice does no harm, since a finished story is skipped. The box joins the paragraph
// the parent is collecting at this moment, so it must be ended before that paragraph if it is to
// be anchored there.
void TRTFBuilder::EndTextBox(int index)
{
    TStory& story = *FStories[index];
    if (story.Finished || story.Parent < 0)
        return;
    // Finishing first closes the box's open tables and moves its unended text into Items, which
    // are taken over below.
    FinishStory(story);
    auto box = std::make_unique<TTextBox>();
    box->Format = story.BoxFormat;
    box->Content = std::move(story.Items);
    FStories[story.Parent]->Pending.Boxes.push_back(std::move(box));
}

void TRTFBuilder::AddText(int index, const QString& text, const QTextCharFormat& format)
{
    if (text.isEmpty())
        return;
    // Text in the same format as the run before extends that run, which keeps runs few when text
    // arrives in small pieces. An image run is never extended, as its text is not written out.
    auto& runs = FStories[index]->Pending.Runs;
    if (!runs.empty() && !runs.back().Format.isImageFormat() && runs.back().Format == format)
        runs.back().Text += text;
    else
        runs.push_back({text, format});
}

void TRTFBuilder::AddImage(int index, const QTextImageFormat& format)
{
    // The character only fills the run's text. EmitParagraph recognises the image by its format
    // and inserts that instead.
    FStories[index]->Pending.Runs.push_back({QString(QChar::ObjectReplacementCharacter), format});
}

void TRTFBuilder::CancelPageBreak(int index)
{
    TStory& story = *FStories[index];
    // A held paragraph is written while the break is still pending, so it takes the break itself.
    // Only a break without such a paragraph is dropped.
    if (story.HeldAfterBreak)
        EndParagraphAt(story, std::move(story.HeldAfterBreak), 0);
    story.PageBreakPending = false;
}

bool TRTFBuilder::HasPendingText(int index) const
{
    const TStory& story = *FStories[index];
    // Images count as runs, so a paragraph holding just an image or a text box is pending too.
    return !story.Pending.Runs.empty() || !story.Pending.Boxes.empty();
}

void TRTFBuilder::AddPendingProperties(int index, const QTextFormat& properties)
{
    std::optional<QTextFormat>& pending = FStories[index]->PendingProperties;
    if (!pending)
        pending = QTextFormat();
    AddProperties(*pending, properties);
}

bool TRTFBuilder::HasPendingProperties(int index) const
{
    return FStories[index]->PendingProperties.has_value();
}

void TRTFBuilder::PageBreak(int index)
{
    FStories[index]->PageBreakPending = true;
}

void TRTFBuilder::PageBreakInParagraph(int index)
{
    FStories[index]->PageBreakPending = true;
    FStories[index]->BreakInParagraph = true;
}

void TRTFBuilder::EndParagraph(
    int index, const QTextBlockFormat& block, const QTextCharFormat& mark, const TRTFListRef& list, int level)
{
    TStory& story = *FStories[index];
    // The collected paragraph is moved out and Pending replaced by a new one, so no runs, boxes or
    // list carry over into the next paragraph.
    auto paragraph = std::make_unique<TParagraph>(std::move(story.Pending));
    story.Pending = TParagraph();
    paragraph->Block = block;
    paragraph->Mark = mark;
    paragraph->List = list;
    // The flag is read and cleared at each paragraph end, so it concerns only the paragraph in
    // which the break stood.
    const bool restAfterBreak = std::exchange(story.BreakInParagraph, false);
    if (restAfterBreak && paragraph->Runs.empty() && paragraph->Boxes.empty() && story.Tables.empty()
        && level == 0 && story.PageBreakPending) {
        // The break stays pending, and whichever top-level paragraph or table takes it also
        // discards this empty one. If none comes, FinishStory writes it.
        story.HeldAfterBreak = std::move(paragraph);
        return;
    }
    EndParagraphAt(story, std::move(paragraph), level);
}

void TRTFBuilder::DropSpaceAfterLast(int index)
{
    TStory& story = *FStories[index];
    // Outside tables a cursor story has already written its last paragraph, so the block in the
    // document is changed. Otherwise the paragraph still waits in a cell or in the text box's
    // Items and is changed there; a table as the last item is left as it is.
    if (story.Tables.empty() && !story.Cursor.isNull()) {
        QTextBlockFormat format = story.Cursor.blockFormat();
        format.setBottomMargin(0);
        story.Cursor.setBlockFormat(format);
        return;
    }
    TContent& content = story.Tables.empty() ? story.Items : story.Tables.back()->Cell;
    if (!content.IsTable.empty() && !content.IsTable.back())
        content.Paragraphs.back()->Block.setBottomMargin(0);
}

void TRTFBuilder::EndParagraphAt(TStory& story, std::unique_ptr<TParagraph> paragraph, int level)
{
    // This must come first: it writes out the tables that end before this paragraph, and a table
    // opened here takes the pending break and properties ahead of the paragraph. With two tables
    // open, level 0 puts the inner one into the outer one's cell, emits the outer one, and then
    // the paragraph follows.
    SetTableDepth(story, std::clamp(level, 0, MaxTableDepth));
    if (story.PageBreakPending && story.Tables.empty()) {
        paragraph->Block.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        story.PageBreakPending = false;
        story.HeldAfterBreak.reset();
    }
    if (story.PendingProperties && story.Tables.empty()) {
        AddProperties(paragraph->Block, *story.PendingProperties);
        story.PendingProperties.reset();
    }
    TContent* target = story.Tables.empty() ? nullptr : &story.Tables.back()->Cell;
    AddItem(story, target, std::move(paragraph), nullptr);
}

// Exactly one of paragraph and table is set. Without a target cell a cursor story writes the item
// at once; in the other cases it is stored for later emission.
void TRTFBuilder::AddItem(
    TStory& story, TContent* target, std::unique_ptr<TParagraph> paragraph, std::unique_ptr<TTable> table)
{
    if (!target && !story.Cursor.isNull()) {
        // Only a story's first item can join the cursor's block, and only if it is a paragraph.
        // IntoCurrent is cleared either way, so a leading table uses up the chance.
        FJoinBlock = story.IntoCurrent && paragraph;
        story.IntoCurrent = false;
        if (paragraph)
            EmitParagraph(story.Cursor, story.Fresh, *paragraph);
        else
            EmitTable(story.Cursor, story.Fresh, *table);
        return;
    }
    TContent& content = target ? *target : story.Items;
    content.IsTable.push_back(table != nullptr);
    if (table)
        content.Tables.push_back(std::move(table));
    else
        content.Paragraphs.push_back(std::move(paragraph));
}

void TRTFBuilder::SetTableDepth(TStory& story, int depth)
{
    while (static_cast<int>(story.Tables.size()) > depth)
        CloseTopTable(story);
    while (static_cast<int>(story.Tables.size()) < depth) {
        auto table = std::make_unique<TOpenTable>();
        // Only the outermost table takes the break and the properties; a nested one lies within a
        // page position already set by its parent.
        if (story.Tables.empty() && story.PageBreakPending) {
            table->Table.PageBreak = true;
            story.PageBreakPending = false;
            story.HeldAfterBreak.reset();
        }
        if (story.Tables.empty() && story.PendingProperties) {
            table->Table.Properties = *story.PendingProperties;
            story.PendingProperties.reset();
        }
        story.Tables.push_back(std::move(table));
    }
}

void TRTFBuilder::CloseTopTable(TStory& story)
{
    std::unique_ptr<TOpenTable> open = std::move(story.Tables.back());
    // Popped before the table is handed on, so that back() below is the enclosing table and a
    // nested table lands in its parent's current cell.
    story.Tables.pop_back();
    // Cells ended without a row: they still belong to the table.
    if (!open->Cell.Empty())
        open->RowCells.push_back({std::move(open->Cell)});
    if (!open->RowCells.empty()) {
        TTable::TRow row;
        // The leftover cells borrow the definition of the row above, which gives them the same
        // widths and borders. Without an earlier row the default definition applies.
        if (!open->Table.Rows.empty())
            row.Def = open->Table.Rows.back().Def;
        row.Cells = std::move(open->RowCells);
        open->Table.Rows.push_back(std::move(row));
    }
    if (open->Table.Rows.empty())
        return;
    auto table = std::make_unique<TTable>(std::move(open->Table));
    TContent* target = story.Tables.empty() ? nullptr : &story.Tables.back()->Cell;
    AddItem(story, target, nullptr, std::move(table));
}

// Also closes tables nested deeper than the level. An empty cell is kept, as dropping it would
// shift the following cells against the row's definition. Pending text is not flushed here: the
// caller has to end the paragraph at this level first, or the text goes into a later one.
void TRTFBuilder::EndCell(int index, int level)
{
    TStory& story = *FStories[index];
    level = std::clamp(level, 1, MaxTableDepth);
    SetTableDepth(story, level);
    TOpenTable& open = *story.Tables.back();
    open.RowCells.push_back({std::move(open.Cell)});
    open.Cell = TContent();
}

void TRTFBuilder::EndRow(int index, int level, const TRTFRowDef& def)
{
    TStory& story = *FStories[index];
    level = std::clamp(level, 1, MaxTableDepth);
    // Text not yet ended belongs to this row, so it is ended at the row's level before the cell is
    // collected.
    if (HasPendingText(index))
        EndParagraph(index, QTextBlockFormat(), QTextCharFormat(), TRTFListRef(), level);
    SetTableDepth(story, level);
    TOpenTable& open = *story.Tables.back();
    // Content after the last EndCell forms one more cell; an empty rest does not.
    if (!open.Cell.Empty()) {
        open.RowCells.push_back({std::move(open.Cell)});
        open.Cell = TContent();
    }
    // Neither cells nor definitions: no row is added. A row that has definitions but no cells is
    // kept, and ColumnGrid gives it one cell.
    if (open.RowCells.empty() && def.Cells.empty())
        return;
    TTable::TRow row;
    row.Def = def;
    row.Cells = std::move(open.RowCells);
    open.RowCells.clear();
    open.Table.Rows.push_back(std::move(row));
}

void TRTFBuilder::FinishStory(TStory& story)
{
    if (story.Finished)
        return;
    if (!story.Pending.Runs.empty() || !story.Pending.Boxes.empty()) {
        auto paragraph = std::make_unique<TParagraph>(std::move(story.Pending));
        story.Pending = TParagraph();
        // Text without a paragraph end has no mark of its own, so the format of its last run
        // stands in.
        if (!paragraph->Runs.empty())
            paragraph->Mark = paragraph->Runs.back().Format;
        // Passing the current depth keeps the text in the open cell instead of closing its table
        // first.
        EndParagraphAt(story, std::move(paragraph), static_cast<int>(story.Tables.size()));
    }
    // If the paragraph above took the page break, the held one is already gone; otherwise it is
    // written now and carries the break.
    if (story.HeldAfterBreak)
        EndParagraphAt(story, std::move(story.HeldAfterBreak), 0);
    SetTableDepth(story, 0);
    story.Finished = true;
}

// Boxes are ended from the highest index down, so a box inside another joins its parent before the
// parent itself is closed. Boxes ended earlier are skipped.
void TRTFBuilder::Finish()
{
    // Text boxes first: their content joins the paragraphs of the stories that hold them.
    for (size_t i = FStories.size(); i-- > 0;)
        if (FStories[i]->Parent >= 0)
            EndTextBox(static_cast<int>(i));
    for (auto& story : FStories)
        FinishStory(*story);
}

void TRTFBuilder::EmitContent(QTextCursor& cursor, bool& fresh, TContent& content)
{
    // Each vector has its own counter, because IsTable says only which of the two the next item
    // comes from.
    size_t paragraph = 0;
    size_t table = 0;
    for (const bool isTable : content.IsTable) {
        if (isTable)
            EmitTable(cursor, fresh, *content.Tables[table++]);
        else
            EmitParagraph(cursor, fresh, *content.Paragraphs[paragraph++]);
    }
}

namespace {

// Characters that would change the structure of a QTextDocument are not text.
QString CleanText(const QString& text)
{
    // Line and paragraph ends become line separators, which keep the text in its block; inserting
    // them as they are would start new blocks and lose the paragraph's format. U+FDD0 and U+FDD1
    // are dropped because Qt marks frame and table boundaries with them, and U+FFFC because it
    // stands for an inline object.
    QString clean;
    clean.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u == u'\t' || u == QChar::LineSeparator) {
            clean.append(c);
        } else if (u == u'\n' || u == u'\r' || u == QChar::ParagraphSeparator || u == 0x0B) {
            clean.append(QChar(QChar::LineSeparator));
        } else if (u < 0x20 || u == 0xFDD0 || u == 0xFDD1 || u == QChar::ObjectReplacementCharacter) {
            continue;
        } else {
            clean.append(c);
        }
    }
    return clean;
}

} // namespace

void TRTFBuilder::EmitParagraph(QTextCursor& cursor, bool& fresh, TParagraph& paragraph)
{
    for (auto& box : paragraph.Boxes)
        EmitTextBox(cursor, fresh, *box);
    // Joining leaves the block format of the cursor's paragraph untouched, and this paragraph's
    // own block format and mark are not used.
    if (FJoinBlock) {
        FJoinBlock = false;
    } else if (fresh) {
        cursor.setBlockFormat(paragraph.Block);
        // The first block of a table cell carries the cell's own format in its mark.
        if (!FCellStart)
            cursor.setBlockCharFormat(paragraph.Mark);
    } else {
        cursor.insertBlock(paragraph.Block, paragraph.Mark);
    }
    fresh = false;
    FCellStart = false;
    if (paragraph.List.Key >= 0) {
        // Qt deletes a list that loses its last block; the guarded pointer notices.
        QPointer<QTextList>& list = FLists[{cursor.document(), paragraph.List.Key}];
        // Lists are looked up by document and key, so the same key in a header and in the body
        // gives two lists. A null pointer means the first paragraph of a list, or one whose list
        // Qt has deleted; both create a new list at the current block.
        if (list)
            list->add(cursor.block());
        else
            list = cursor.createList(paragraph.List.Format);
    }
    for (const auto& run : paragraph.Runs) {
        if (run.Format.isImageFormat())
            cursor.insertImage(run.Format.toImageFormat());
        else
            cursor.insertText(CleanText(run.Text), run.Format);
    }
}

void TRTFBuilder::EmitTextBox(QTextCursor& cursor, bool& fresh, TTextBox& box)
{
    QTextFrame* frame = cursor.insertFrame(box.Format);
    QTextCursor inside = frame->firstCursorPosition();
    bool insideFresh = true;
    EmitContent(inside, insideFresh, box.Content);
    // Taken only after the content is written, since the frame's end moves with it. One block
    // further is the block behind the frame, which is empty, so the next paragraph reuses it
    // rather than leaving a blank line.
    cursor = frame->lastCursorPosition();
    cursor.movePosition(QTextCursor::NextBlock);
    fresh = true;
}

namespace {

// Names no padding, border or merge of its own, so the row's values apply. It serves cells the row
// definition leaves out.
const TRTFCellDef gPlainCell;

// A word processor gives every cell of a row the largest top and bottom padding of the row.
int OwnPadding(const TRTFRowDef& row, const TRTFCellDef& cell, int side)
{
    // Only paddings given in twips count; a value in another unit falls through to the row's, and
    // from there to 0.
    if (cell.PaddingUnit[side] == TWidthUnit::Twips)
        return cell.Padding[side];
    return row.PaddingUnit[side] == TWidthUnit::Twips ? row.Padding[side] : 0;
}

// The row's top and bottom padding for every cell of it.
std::pair<int, int> RowPadding(const TRTFRowDef& def)
{
    // The plain cell yields the row's own padding as the starting value. With a row top padding of
    // 40 and one cell naming 100, every cell of the row gets 100 twips, which is 5 points.
    std::pair<int, int> padding{
        OwnPadding(def, gPlainCell, SideTop), OwnPadding(def, gPlainCell, SideBottom)};
    for (const TRTFCellDef& cell : def.Cells) {
        padding.first = std::max(padding.first, OwnPadding(def, cell, SideTop));
        padding.second = std::max(padding.second, OwnPadding(def, cell, SideBottom));
    }
    return padding;
}

} // namespace

// The columns of a table: the union of every row's cell boundaries, or, for tables with more
// boundaries than cells allow, one column per cell.
struct TRTFBuilder::TTableGrid {
    // Sorted and without duplicates, as ColumnOf searches it by halves. With bounds 0, 1000, 2000,
    // 3000 position 2000 is column 2.
    std::vector<int> Bounds;
    std::vector<std::vector<std::pair<int, int>>> Edges; // each row's cells, left and right
    // True when there are too many boundaries: columns are then counted by cell index and Bounds
    // is not used for them.
    bool Grid = false;
    int Columns = 0;

    int ColumnOf(int position) const
    {
        return static_cast<int>(std::lower_bound(Bounds.begin(), Bounds.end(), position) - Bounds.begin());
    }
};

// Where a cell of the table goes: its first row and column, the rows and columns it spans,
// and what it holds (merged cells add their content).
struct TRTFBuilder::TPlacement {
    int Row;
    int Column;
    int Columns;
    int Rows;
    // Points into the table's row definitions or at gPlainCell, as Contents and RowDef point into
    // the rows, so the rows must not be changed while placements are in use.
    const TRTFCellDef* Def;
    std::vector<TContent*> Contents;
    const TRTFRowDef* RowDef;
    bool FirstInRow;
    bool LastInRow;
};

// Must run before the grid and the placements are made, because these count the cells and point
// into them. Of 70 cells, the content of the last 6 goes into the 64th.
void TRTFBuilder::CapCells(TTable& table)
{
    for (auto& row : table.Rows) {
        if (row.Cells.size() <= static_cast<size_t>(MaxCellsPerRow))
            continue;
        // The content of cells beyond the limit goes into the last cell kept.
        TContent& last = row.Cells[MaxCellsPerRow - 1].Content;
        for (size_t i = MaxCellsPerRow; i < row.Cells.size(); ++i) {
            TContent& extra = row.Cells[i].Content;
            for (auto& p : extra.Paragraphs)
                last.Paragraphs.push_back(std::move(p));
            for (auto& t : extra.Tables)
                last.Tables.push_back(std::move(t));
            // Paragraphs, tables and flags are each appended in their old order, so the flags
            // still match their vectors.
            last.IsTable.insert(last.IsTable.end(), extra.IsTable.begin(), extra.IsTable.end());
        }
        row.Cells.resize(MaxCellsPerRow);
    }
}

// Example with left edge 0: a row with right edges 1000 and 3000 and a row with 2000 and 3000 give
// the bounds 0, 1000, 2000, 3000, thus three columns. The first row's cells span 1 and 2 of them,
// the second row's 2 and 1.
TRTFBuilder::TTableGrid TRTFBuilder::ColumnGrid(const TTable& table)
{
    TTableGrid grid;
    grid.Edges.resize(table.Rows.size());
    for (size_t r = 0; r < table.Rows.size(); ++r) {
        const auto& row = table.Rows[r];
        // A row without cells still gets one, so there are at least two bounds and one column. A
        // cell without a definition is 1440 twips wide.
        const size_t count = std::max<size_t>(1, row.Cells.size());
        int left = row.Def.Left;
        for (size_t i = 0; i < count; ++i) {
            int right = i < row.Def.Cells.size() ? row.Def.Cells[i].Right : left + 1440;
            // A cell of no width (a merged cell's stand-in, often) joins the cell before it
            // rather than making a column of its own.
            if (right <= left && i > 0) {
                // The empty edge pair keeps Edges in step with the cell indexes; PlaceCells
                // recognises the cell by its equal edges.
                grid.Edges[r].push_back({left, left});
                continue;
            }
            // Gives a first cell without width, or a very narrow one, at least 20 twips, one
            // point, so that it has a column of its own.
            right = std::max(right, left + 20);
            grid.Edges[r].push_back({left, right});
            grid.Bounds.push_back(left);
            grid.Bounds.push_back(right);
            left = right;
        }
    }
    std::sort(grid.Bounds.begin(), grid.Bounds.end());
    grid.Bounds.erase(std::unique(grid.Bounds.begin(), grid.Bounds.end()), grid.Bounds.end());
    grid.Grid = grid.Bounds.size() > 2u * MaxCellsPerRow + 1;
    if (grid.Grid) {
        for (const auto& rowEdges : grid.Edges)
            grid.Columns = std::max(grid.Columns, static_cast<int>(rowEdges.size()));
    } else {
        grid.Columns = static_cast<int>(grid.Bounds.size()) - 1;
    }
    return grid;
}

std::vector<TRTFBuilder::TPlacement> TRTFBuilder::PlaceCells(TTable& table, const TTableGrid& grid)
{
    // Merged-away cells usually hold one empty paragraph; only real content joins the cell.
    const auto blank = [](const TContent* content) {
        return !content || content->IsTable.empty()
            || (content->IsTable.size() == 1 && !content->IsTable[0] && content->Paragraphs[0]->Runs.empty()
                && content->Paragraphs[0]->Boxes.empty());
    };
    const int columns = grid.Columns;
    std::vector<TPlacement> placements;
    // For each column, the index in placements of a vertical merge that the next row may continue,
    // or -1. Indexes are used because the vector moves its elements when it grows.
    std::vector<int> verticalOrigin(columns, -1);
    for (size_t r = 0; r < table.Rows.size(); ++r) {
        auto& row = table.Rows[r];
        const auto& edges = grid.Edges[r];
        TPlacement* previous = nullptr;
        std::vector<bool> continued(columns, false);
        for (size_t i = 0; i < edges.size(); ++i) {
            const TRTFCellDef& def = i < row.Def.Cells.size() ? row.Def.Cells[i] : gPlainCell;
            TContent* content = i < row.Cells.size() ? &row.Cells[i].Content : nullptr;
            int column = grid.Grid ? static_cast<int>(i) : grid.ColumnOf(edges[i].first);
            int span = grid.Grid ? 1 : std::max(1, grid.ColumnOf(edges[i].second) - column);
            // Keeps column and span inside the table, as they index the per-column vectors and
            // later go to mergeCells.
            column = std::min(column, columns - 1);
            span = std::min(span, columns - column);
            const bool lastInRow = i + 1 == edges.size();
            if (edges[i].second == edges[i].first && !placements.empty()) {
                // After a continued vertical merge the cell placed last keeps the content.
                TPlacement& host = previous ? *previous : placements.back();
                // The right edge passes to the host only if it lies in this same row; a host left
                // from an earlier step keeps its own flag.
                host.LastInRow = host.LastInRow || (previous && lastInRow);
                if (!blank(content))
                    host.Contents.push_back(content);
                continue;
            }
            if (def.Merged && previous) {
                // Stretches the cell to the merged one's right end: a cell at column 1 followed by
                // a merged cell at column 2 with span 1 now spans 2 + 1 - 1 = 2 columns.
                previous->Columns = column + span - previous->Column;
                previous->LastInRow = lastInRow;
                if (!blank(content))
                    previous->Contents.push_back(content);
                continue;
            }
            if (def.VMerged && verticalOrigin[column] >= 0) {
                TPlacement& origin = placements[verticalOrigin[column]];
                // A merge goes on only with the same width and directly below its last row. A
                // start in row 0 continued in rows 1 and 2 ends with Rows = 3; a cell that does
                // not fit becomes a cell of its own.
                if (origin.Columns == span && origin.Row + origin.Rows == static_cast<int>(r)) {
                    ++origin.Rows;
                    if (!blank(content))
                        origin.Contents.push_back(content);
                    continued[column] = true;
                    // Otherwise a following Merged cell would stretch the cell to the left across
                    // the vertically merged one.
                    previous = nullptr;
                    continue;
                }
            }
            placements.push_back(
                {static_cast<int>(r), column, span, 1, &def, {}, &row.Def, i == 0, lastInRow});
            // The cell's own content is kept even when blank, so that its empty paragraph still
            // brings its format.
            if (content)
                placements.back().Contents.push_back(content);
            previous = &placements.back();
            verticalOrigin[column] = def.VMergeFirst ? static_cast<int>(placements.size()) - 1 : -1;
            continued[column] = def.VMergeFirst;
        }
        // A column whose merge was neither started nor continued in this row is reset, so a later
        // VMerged cell cannot reach across the gap.
        for (int c = 0; c < columns; ++c)
            if (!continued[c])
                verticalOrigin[c] = -1;
    }
    return placements;
}

QTextTableFormat TRTFBuilder::TableFormat(const TTable& table, const TTableGrid& grid)
{
    QTextTableFormat format;
    QList<QTextLength> widths;
    for (int c = 0; c < grid.Columns; ++c) {
        // In the one-column-per-cell layout the bounds do not describe the columns, so each gets
        // the same width.
        const int width = grid.Grid ? 1440 : grid.Bounds[c + 1] - grid.Bounds[c];
        widths.append(QTextLength(QTextLength::FixedLength, TwipsToPoints(width)));
    }
    format.setColumnWidthConstraints(widths);
    format.setColumns(grid.Columns);
    format.setBorder(0);
    format.setBorderCollapse(true);
    format.setCellSpacing(0);
    const TRTFRowDef& first = table.Rows.front().Def;
    // Padding is set cell by cell in FormatCell, so the table adds none.
    format.setCellPadding(0);
    format.setProperty(Prop::TableGap, first.Gap);
    // The rows' left edge may lie left of the margin: Word's default tables start half a
    // gap to the left so that the text of the first cell lines up with the margin.
    format.setLeftMargin(TwipsToPoints(first.Left));
    format.setProperty(Prop::TableLeft, first.Left);
    if (first.Width.Unit != TWidthUnit::None) {
        format.setProperty(Prop::TableWidth, first.Width.Value);
        format.setProperty(Prop::TableWidthUnit, static_cast<int>(first.Width.Unit));
    }
    format.setAlignment(first.Alignment);
    // Only header rows in sequence from the top count: with rows 0, 1 and 3 marked, the result is
    // 2.
    int headers = 0;
    while (headers < static_cast<int>(table.Rows.size()) && table.Rows[headers].Def.IsHeader)
        ++headers;
    format.setHeaderRowCount(headers);
    if (table.PageBreak)
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    // Applied last, so a pending property replaces one set above under the same key.
    AddProperties(format, table.Properties);
    return format;
}

void TRTFBuilder::FormatCell(QTextTableCellFormat& cellFormat, const TPlacement& place, int rows,
    const std::vector<std::pair<int, int>>& rowPadding)
{
    // For a cell merged downwards this is the definition of its first row, also for the bottom
    // border; only the bottom padding comes from the last row it spans.
    const TRTFRowDef& rowDef = *place.RowDef;
    // Where a cell names no border of its own the row's border is used: the outer one at
    // the table's edge, the inside one between cells.
    const bool edge[4] = {place.Row == 0, place.FirstInRow, place.Row + place.Rows == rows, place.LastInRow};
    TRTFBorder borders[4];
    for (int b = 0; b < 4; ++b) {
        // Indexes 0 to 3 of the row's borders are the outer sides, 4 is inside horizontal and 5
        // inside vertical. A middle cell in the top row of several, naming no borders, takes 0 at
        // the top, 4 at the bottom and 5 at left and right.
        if (place.Def->HasBorder[b])
            borders[b] = place.Def->Borders[b];
        else
            borders[b] = rowDef.Borders[edge[b] ? b : (b == SideTop || b == SideBottom ? 4 : 5)];
        // A border without a style is no border.
        if (borders[b].Style == QTextFrameFormat::BorderStyle_None)
            borders[b].Width = 0;
    }
    // Paddings: the cell's own, else the row's, else the gap at the sides and none above
    // and below.
    double padding[4];
    for (int b = 0; b < 4; ++b) {
        int twips = rowDef.Gap;
        // Top and bottom use the largest padding of the row, while left and right are the cell's
        // own matter and fall back to the gap. A gap of 108 twips gives 5.4 points.
        if (b == SideTop)
            twips = rowPadding[place.Row].first;
        else if (b == SideBottom)
            twips = rowPadding[place.Row + place.Rows - 1].second;
        else if (place.Def->PaddingUnit[b] == TWidthUnit::Twips || rowDef.PaddingUnit[b] == TWidthUnit::Twips)
            twips = OwnPadding(rowDef, *place.Def, b);
        padding[b] = TwipsToPoints(std::clamp(twips, 0, 1440));
    }
    cellFormat.setTopPadding(padding[SideTop]);
    cellFormat.setLeftPadding(padding[SideLeft]);
    cellFormat.setBottomPadding(padding[SideBottom]);
    cellFormat.setRightPadding(padding[SideRight]);
    if (rowDef.Height != 0)
        cellFormat.setProperty(Prop::RowHeight, rowDef.Height);
    if (place.Def->TextFlow != 0)
        cellFormat.setProperty(Prop::CellTextFlow, place.Def->TextFlow);
    if (place.Def->Width.Unit != TWidthUnit::None) {
        cellFormat.setProperty(Prop::CellWidth, place.Def->Width.Value);
        cellFormat.setProperty(Prop::CellWidthUnit, static_cast<int>(place.Def->Width.Unit));
    }
    cellFormat.setTopBorder(TwipsToPoints(borders[0].Width));
    cellFormat.setLeftBorder(TwipsToPoints(borders[1].Width));
    cellFormat.setBottomBorder(TwipsToPoints(borders[2].Width));
    cellFormat.setRightBorder(TwipsToPoints(borders[3].Width));
    cellFormat.setTopBorderStyle(borders[0].Style);
    cellFormat.setLeftBorderStyle(borders[1].Style);
    cellFormat.setBottomBorderStyle(borders[2].Style);
    cellFormat.setRightBorderStyle(borders[3].Style);
    const auto brush
        = [](const QColor& color) { return QBrush(color.isValid() ? color : QColor(Qt::black)); };
    cellFormat.setTopBorderBrush(brush(borders[0].Color));
    cellFormat.setLeftBorderBrush(brush(borders[1].Color));
    cellFormat.setBottomBorderBrush(brush(borders[2].Color));
    cellFormat.setRightBorderBrush(brush(borders[3].Color));
    if (place.Def->Shading.isValid())
        cellFormat.setBackground(place.Def->Shading);
    // Top alignment sets nothing and leaves the format's default.
    if (place.Def->VAlign & Qt::AlignVCenter)
        cellFormat.setVerticalAlignment(QTextCharFormat::AlignMiddle);
    else if (place.Def->VAlign & Qt::AlignBottom)
        cellFormat.setVerticalAlignment(QTextCharFormat::AlignBottom);
}

void TRTFBuilder::EmitTable(QTextCursor& cursor, bool& fresh, TTable& table)
{
    // The order matters: capping changes the cells that the grid counts, and the placements need
    // both.
    CapCells(table);
    const TTableGrid grid = ColumnGrid(table);
    const std::vector<TPlacement> placements = PlaceCells(table, grid);
    const int rows = static_cast<int>(table.Rows.size());
    std::vector<std::pair<int, int>> rowPadding;
    for (const auto& row : table.Rows)
        rowPadding.push_back(RowPadding(row.Def));

    QTextTable* qtable = cursor.insertTable(rows, grid.Columns, TableFormat(table, grid));
    // All merges are done before content is written, so that each cell is filled in its final
    // shape and cellAt finds the merged cell.
    for (const TPlacement& place : placements)
        if (place.Rows > 1 || place.Columns > 1)
            qtable->mergeCells(place.Row, place.Column, place.Rows, place.Columns);
    for (const TPlacement& place : placements) {
        QTextTableCell cell = qtable->cellAt(place.Row, place.Column);
        // Starts from the cell's present format, because the spans set by mergeCells are kept
        // there and a new format would lose them.
        QTextTableCellFormat cellFormat = cell.format().toTableCellFormat();
        FormatCell(cellFormat, place, rows, rowPadding);
        cell.setFormat(cellFormat);
        QTextCursor inside = cell.firstCursorPosition();
        bool insideFresh = true;
        FCellStart = true;
        // The contents of merged cells follow one another; only the first paragraph reuses the
        // cell's empty block, the others insert their own.
        for (TContent* content : place.Contents)
            EmitContent(inside, insideFresh, *content);
    }
    // A cell without any paragraph leaves the flag set, and the first paragraph after the table
    // would then lose its mark format.
    FCellStart = false;
    cursor = qtable->lastCursorPosition();
    cursor.movePosition(QTextCursor::NextBlock);
    fresh = true;
}

} // namespace vmr::reports
