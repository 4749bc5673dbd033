/*
 * Applies RTF control words for table rows, cells, borders, padding and shading to the reader's
 * state. A row is built in steps: TRowD resets it, cell words fill one pending definition, and
 * CellX stores that cell and starts the next. Both methods share one border target: a pointer in
 * FTablesRead.Border for row and cell borders, or a side in FTablesRead.ParaBorder for paragraph
 * borders. Choosing one kind clears the other, and the words describing the line itself follow
 * later and go to Border().
 */
#include "TReaderRun.h"

#include "reports/model/DocumentProperties.h"
#include "reports/text/CodePages.h"

namespace vmr::reports::reader {

// Rows and cells: gaps, alignment, merging, cell borders and text flow.
void TReaderRun::TableWord(const QByteArray&, TWord id, bool hasParam, int param)
{
    // A toggle word without a parameter means on, and a 0 switches it off: \trhdr and \trhdr1 mark
    // a header row, \trhdr0 unmarks it.
    const bool on = !hasParam || param != 0;
    switch (id) {
    case TWord::TRowD:
        // Nothing of the previous row may carry over, so a half-described cell is dropped too, and
        // the border target is cleared so that it no longer refers to the old row.
        SetRowDefLevel();
        RowDef() = TRTFRowDef();
        FTablesRead.CellDef = TRTFCellDef();
        FTablesRead.Border = nullptr;
        FTablesRead.ParaBorder = -1;
        break;
    case TWord::TrGaph:
        RowDef().Gap = Clamp(param, 0, MaxLengthTwips);
        break;
    case TWord::TrLeft:
        RowDef().Left = Clamp(param, -MaxLengthTwips, MaxLengthTwips);
        break;
    case TWord::TrHdr:
        RowDef().IsHeader = on;
        break;
    case TWord::TrQl:
        RowDef().Alignment = Qt::AlignLeft;
        break;
    case TWord::TrQc:
        RowDef().Alignment = Qt::AlignHCenter;
        break;
    case TWord::TrQr:
        RowDef().Alignment = Qt::AlignRight;
        break;
    case TWord::CellX:
        // A full row drops further cells but still runs the resets below, so cell words begin on a
        // default definition either way.
        if (RowDef().Cells.size() < static_cast<size_t>(TRTFBuilder::MaxCellsPerRow)) {
            // The parameter is the cell's right edge, not its width, and may be negative because a
            // row can start left of the margin.
            FTablesRead.CellDef.Right = Clamp(param, -MaxLengthTwips, MaxSpanTwips);
            RowDef().Cells.push_back(FTablesRead.CellDef);
        }
        FTablesRead.CellDef = TRTFCellDef();
        // The row holds a copy, while Border may still point into the pending CellDef, which now
        // belongs to the next cell. Without this reset a line word with no new side word would
        // refer to the wrong cell.
        FTablesRead.Border = nullptr;
        FTablesRead.ParaBorder = -1;
        break;
    case TWord::ClMgf:
        // Merge flags, like the other cell words, change the pending definition and so must come
        // before the CellX that closes their cell.
        FTablesRead.CellDef.MergeFirst = true;
        break;
    case TWord::ClMrg:
        FTablesRead.CellDef.Merged = true;
        break;
    case TWord::ClVmgf:
        FTablesRead.CellDef.VMergeFirst = true;
        break;
    case TWord::ClVmrg:
        FTablesRead.CellDef.VMerged = true;
        break;
    case TWord::ClBrdrT:
        // Cell sides are stored as top 0, left 1, bottom 2, right 3. HasBorder is set as soon as
        // the side is named, before any line word arrives.
        FTablesRead.Border = &FTablesRead.CellDef.Borders[0];
        FTablesRead.CellDef.HasBorder[0] = true;
        FTablesRead.ParaBorder = -1;
        break;
    case TWord::ClBrdrL:
        FTablesRead.Border = &FTablesRead.CellDef.Borders[1];
        FTablesRead.CellDef.HasBorder[1] = true;
        FTablesRead.ParaBorder = -1;
        break;
    case TWord::ClBrdrB:
        FTablesRead.Border = &FTablesRead.CellDef.Borders[2];
        FTablesRead.CellDef.HasBorder[2] = true;
        FTablesRead.ParaBorder = -1;
        break;
    case TWord::ClBrdrR:
        FTablesRead.Border = &FTablesRead.CellDef.Borders[3];
        FTablesRead.CellDef.HasBorder[3] = true;
        FTablesRead.ParaBorder = -1;
        break;
    case TWord::ClCbPat:
        // When the color table is ignored the parameter is not looked up and the shading stays as
        // it was. CbPat and CfPat in BorderWord follow the same rule.
        if (!FOptions.IgnoreColorTable)
            FTablesRead.CellDef.Shading = ColorAt(param);
        break;
    case TWord::ClVertAlT:
        FTablesRead.CellDef.VAlign = Qt::AlignTop;
        break;
    case TWord::ClVertAlC:
        FTablesRead.CellDef.VAlign = Qt::AlignVCenter;
        break;
    case TWord::ClVertAlB:
        FTablesRead.CellDef.VAlign = Qt::AlignBottom;
        break;
    case TWord::ClTxLrTb:
        FTablesRead.CellDef.TextFlow = static_cast<int>(TCellTextFlow::LeftToRight);
        break;
    case TWord::ClTxTbRl:
        FTablesRead.CellDef.TextFlow = static_cast<int>(TCellTextFlow::TopToBottom);
        break;
    case TWord::ClTxBtLr:
        FTablesRead.CellDef.TextFlow = static_cast<int>(TCellTextFlow::BottomToTop);
        break;
    default:
        break;
    }
}

// Paragraph and row borders, padding, widths and shading, border lines.
void TReaderRun::BorderWord(const QByteArray& word, TWord id, bool, int param)
{
    TState& state = Top();
    TParaProps& p = state.Para;
    switch (id) {
    case TWord::BrdrT:
        FTablesRead.Border = nullptr;
        FTablesRead.ParaBorder = SideTop;
        break;
    case TWord::BrdrL:
        FTablesRead.Border = nullptr;
        FTablesRead.ParaBorder = SideLeft;
        break;
    case TWord::BrdrB:
        FTablesRead.Border = nullptr;
        FTablesRead.ParaBorder = SideBottom;
        break;
    case TWord::BrdrR:
        FTablesRead.Border = nullptr;
        FTablesRead.ParaBorder = SideRight;
        break;
    case TWord::BrdrBtw:
        FTablesRead.Border = nullptr;
        FTablesRead.ParaBorder = TBorderSides::Between;
        break;
    case TWord::BrdrBar:
        FTablesRead.Border = nullptr;
        FTablesRead.ParaBorder = TBorderSides::Bar;
        break;
    case TWord::Box:
        FTablesRead.Border = nullptr;
        FTablesRead.ParaBorder = AllSides;
        break;
    case TWord::TrBrdrT:
    case TWord::TrBrdrL:
    case TWord::TrBrdrB:
    case TWord::TrBrdrR:
    case TWord::TrBrdrH:
    case TWord::TrBrdrV:
        // The index is the distance from TrBrdrT, so the six TWord values must stay consecutive
        // and in the order of the Borders array. With the order of these labels TrBrdrB gives 2.
        FTablesRead.Border = &RowDef().Borders[static_cast<int>(id) - static_cast<int>(TWord::TrBrdrT)];
        FTablesRead.ParaBorder = -1;
        break;
    case TWord::TrPadd:
    case TWord::TrPaddUnit:
    case TWord::ClPad:
    case TWord::ClPadUnit: {
        // The side is the last letter of the word, which serves the value and unit forms alike:
        // \trpaddl and \trpaddfl both end in l. The word must not be empty.
        int side = SideOfLetter(word.back());
        // Word writes a cell's top padding as \clpadl and its left one as \clpadt.
        if (id == TWord::ClPad || id == TWord::ClPadUnit)
            side = side == SideTop ? SideLeft : side == SideLeft ? SideTop : side;
        const bool row = id == TWord::TrPadd || id == TWord::TrPaddUnit;
        int* values = row ? RowDef().Padding : FTablesRead.CellDef.Padding;
        TWidthUnit* units = row ? RowDef().PaddingUnit : FTablesRead.CellDef.PaddingUnit;
        // Value and unit come as separate words, so each writes its own array and their order does
        // not matter. A unit outside 0 to 3 goes to the nearest end: 7 becomes 3.
        if (id == TWord::TrPaddUnit || id == TWord::ClPadUnit)
            units[side] = static_cast<TWidthUnit>(Clamp(param, 0, 3));
        else
            values[side] = Clamp(param, 0, MaxLengthTwips);
        break;
    }
    case TWord::TrRh:
        // The sign is kept because RTF uses a negative row height for an exact height and a
        // positive one for a minimum.
        RowDef().Height = Clamp(param, -MaxLengthTwips, MaxLengthTwips);
        break;
    case TWord::TrwWidth:
        RowDef().Width.Value = Clamp(param, -MaxSpanTwips, MaxSpanTwips);
        break;
    case TWord::TrftsWidth:
        RowDef().Width.Unit = static_cast<TWidthUnit>(Clamp(param, 0, 3));
        break;
    case TWord::ClwWidth:
        FTablesRead.CellDef.Width.Value = Clamp(param, -MaxSpanTwips, MaxSpanTwips);
        break;
    case TWord::ClftsWidth:
        FTablesRead.CellDef.Width.Unit = static_cast<TWidthUnit>(Clamp(param, 0, 3));
        break;
    case TWord::CbPat:
        if (!FOptions.IgnoreColorTable)
            p.Background = ColorAt(param);
        break;
    case TWord::CfPat:
        if (!FOptions.IgnoreColorTable)
            p.Pattern = ColorAt(param);
        break;
    case TWord::Shading:
        // RTF counts shading in hundredths of a percent, so 2500 is a quarter and 10000 is solid.
        p.Shading = Clamp(param, 0, 10000);
        break;
    case TWord::BrdrS:
    case TWord::BrdrTh:
    case TWord::BrdrDb:
    case TWord::BrdrDot:
    case TWord::BrdrDash:
    case TWord::BrdrNone:
    case TWord::BrdrW:
    case TWord::BrdrCf:
    case TWord::BrSp:
        // These words name no side themselves; they rely on a side word before them having set the
        // target.
        Border(id, param);
        break;

    default:
        break;
    }
}

} // namespace vmr::reports::reader
