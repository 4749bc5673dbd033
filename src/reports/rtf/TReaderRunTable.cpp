#include "TReaderRun.h"

#include "reports/model/DocumentProperties.h"
#include "reports/text/CodePages.h"

namespace vmr::reports::reader {

// Rows and cells: gaps, alignment, merging, cell borders and text flow.
void TReaderRun::TableWord(const QByteArray&, TWord id, bool hasParam, int param)
{
    const bool on = !hasParam || param != 0;
    switch (id) {
    case TWord::TRowD:
        SetRowDefLevel();
        RowDef() = TRTFRowDef();
        FCellDef = TRTFCellDef();
        FBorder = nullptr;
        FParaBorder = -1;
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
        if (RowDef().Cells.size() < static_cast<size_t>(TRTFBuilder::MaxCellsPerRow)) {
            FCellDef.Right = Clamp(param, -MaxLengthTwips, MaxSpanTwips);
            RowDef().Cells.push_back(FCellDef);
        }
        FCellDef = TRTFCellDef();
        FBorder = nullptr;
        FParaBorder = -1;
        break;
    case TWord::ClMgf:
        FCellDef.MergeFirst = true;
        break;
    case TWord::ClMrg:
        FCellDef.Merged = true;
        break;
    case TWord::ClVmgf:
        FCellDef.VMergeFirst = true;
        break;
    case TWord::ClVmrg:
        FCellDef.VMerged = true;
        break;
    case TWord::ClBrdrT:
        FBorder = &FCellDef.Borders[0];
        FCellDef.HasBorder[0] = true;
        FParaBorder = -1;
        break;
    case TWord::ClBrdrL:
        FBorder = &FCellDef.Borders[1];
        FCellDef.HasBorder[1] = true;
        FParaBorder = -1;
        break;
    case TWord::ClBrdrB:
        FBorder = &FCellDef.Borders[2];
        FCellDef.HasBorder[2] = true;
        FParaBorder = -1;
        break;
    case TWord::ClBrdrR:
        FBorder = &FCellDef.Borders[3];
        FCellDef.HasBorder[3] = true;
        FParaBorder = -1;
        break;
    case TWord::ClCbPat:
        if (!FOptions.IgnoreColorTable)
            FCellDef.Shading = ColorAt(param);
        break;
    case TWord::ClVertAlT:
        FCellDef.VAlign = Qt::AlignTop;
        break;
    case TWord::ClVertAlC:
        FCellDef.VAlign = Qt::AlignVCenter;
        break;
    case TWord::ClVertAlB:
        FCellDef.VAlign = Qt::AlignBottom;
        break;
    case TWord::ClTxLrTb:
        FCellDef.TextFlow = static_cast<int>(TCellTextFlow::LeftToRight);
        break;
    case TWord::ClTxTbRl:
        FCellDef.TextFlow = static_cast<int>(TCellTextFlow::TopToBottom);
        break;
    case TWord::ClTxBtLr:
        FCellDef.TextFlow = static_cast<int>(TCellTextFlow::BottomToTop);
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
        FBorder = nullptr;
        FParaBorder = SideTop;
        break;
    case TWord::BrdrL:
        FBorder = nullptr;
        FParaBorder = SideLeft;
        break;
    case TWord::BrdrB:
        FBorder = nullptr;
        FParaBorder = SideBottom;
        break;
    case TWord::BrdrR:
        FBorder = nullptr;
        FParaBorder = SideRight;
        break;
    case TWord::BrdrBtw:
        FBorder = nullptr;
        FParaBorder = TBorderSides::Between;
        break;
    case TWord::BrdrBar:
        FBorder = nullptr;
        FParaBorder = TBorderSides::Bar;
        break;
    case TWord::Box:
        FBorder = nullptr;
        FParaBorder = AllSides;
        break;
    case TWord::TrBrdrT:
    case TWord::TrBrdrL:
    case TWord::TrBrdrB:
    case TWord::TrBrdrR:
    case TWord::TrBrdrH:
    case TWord::TrBrdrV:
        FBorder = &RowDef().Borders[static_cast<int>(id) - static_cast<int>(TWord::TrBrdrT)];
        FParaBorder = -1;
        break;
    case TWord::TrPadd:
    case TWord::TrPaddUnit:
    case TWord::ClPad:
    case TWord::ClPadUnit: {
        int side = SideOfLetter(word.back());
        // Word writes a cell's top padding as \clpadl and its left one as \clpadt.
        if (id == TWord::ClPad || id == TWord::ClPadUnit)
            side = side == SideTop ? SideLeft : side == SideLeft ? SideTop : side;
        const bool row = id == TWord::TrPadd || id == TWord::TrPaddUnit;
        int* values = row ? RowDef().Padding : FCellDef.Padding;
        int* units = row ? RowDef().PaddingUnit : FCellDef.PaddingUnit;
        if (id == TWord::TrPaddUnit || id == TWord::ClPadUnit)
            units[side] = Clamp(param, 0, 3);
        else
            values[side] = Clamp(param, 0, MaxLengthTwips);
        break;
    }
    case TWord::TrRh:
        RowDef().Height = Clamp(param, -MaxLengthTwips, MaxLengthTwips);
        break;
    case TWord::TrwWidth:
        RowDef().Width.Value = Clamp(param, -MaxSpanTwips, MaxSpanTwips);
        break;
    case TWord::TrftsWidth:
        RowDef().Width.Unit = Clamp(param, 0, 3);
        break;
    case TWord::ClwWidth:
        FCellDef.Width.Value = Clamp(param, -MaxSpanTwips, MaxSpanTwips);
        break;
    case TWord::ClftsWidth:
        FCellDef.Width.Unit = Clamp(param, 0, 3);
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
        Border(id, param);
        break;

    default:
        break;
    }
}

} // namespace vmr::reports::reader
