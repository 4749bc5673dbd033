#include "TReaderRun.h"

#include "reports/model/DocumentProperties.h"
#include "reports/text/CodePages.h"

namespace vmr::reports::reader {

// Colour table, list table and old-style paragraph numbering.
void TReaderRun::ListWord(const QByteArray&, TWord id, bool, int param)
{
    TState& state = Top();
    TParaProps& p = state.Para;
    switch (id) {
    case TWord::Red:
        FColorTable.Red = Clamp(param, 0, 255);
        FColorTable.Set = true;
        break;
    case TWord::Green:
        FColorTable.Green = Clamp(param, 0, 255);
        FColorTable.Set = true;
        break;
    case TWord::Blue:
        FColorTable.Blue = Clamp(param, 0, 255);
        FColorTable.Set = true;
        break;
    case TWord::LevelNfc:
    case TWord::LevelNfcN:
        if (TListLevelDef* level = CurrentLevel())
            level->Nfc = Clamp(param, 0, 255);
        break;
    case TWord::LevelStartAt:
        if (TListLevelDef* level = CurrentLevel())
            level->Start = Clamp(param, 0, 32767);
        else if (state.Dest == TDest::LfoLevel && FListTable.Override.StartAt
            && FListTable.Override.Levels <= 9)
            FListTable.Override.Starts[FListTable.Override.Levels - 1] = Clamp(param, 0, 32767);
        break;
    case TWord::LevelFollow:
        if (TListLevelDef* level = CurrentLevel())
            level->Follow = Clamp(param, 0, 2);
        break;
    case TWord::LevelJc:
        if (TListLevelDef* level = CurrentLevel())
            level->Align = Clamp(param, 0, 2);
        break;
    case TWord::ListOverrideStartAt:
        if (state.Dest == TDest::LfoLevel)
            FListTable.Override.StartAt = true;
        break;
    case TWord::ListId:
        if (state.Dest == TDest::ListEntry && !FListTable.Lists.empty())
            FListTable.Lists.back().Id = param;
        else if (state.Dest == TDest::ListOverride)
            FListTable.Override.ListId = param;
        break;
    case TWord::PnLvlBlt:
        p.Pn.Style = QTextListFormat::ListDisc;
        p.Pn.Level = 1;
        break;
    case TWord::PnLvlBody:
        p.Pn.Level = 1;
        break;
    case TWord::PnLvlCont:
        p.Pn.Level = 1;
        p.Pn.Continue = true;
        break;
    case TWord::PnLvl:
        p.Pn.Level = Clamp(param, 1, 9);
        break;
    case TWord::PnDec:
        p.Pn.Style = QTextListFormat::ListDecimal;
        break;
    case TWord::PnUcRm:
        p.Pn.Style = QTextListFormat::ListUpperRoman;
        break;
    case TWord::PnLcRm:
        p.Pn.Style = QTextListFormat::ListLowerRoman;
        break;
    case TWord::PnUcLtr:
        p.Pn.Style = QTextListFormat::ListUpperAlpha;
        break;
    case TWord::PnLcLtr:
        p.Pn.Style = QTextListFormat::ListLowerAlpha;
        break;
    case TWord::PnStart:
        p.Pn.Start = Clamp(param, 0, 32767);
        break;
    case TWord::PnIndent:
        p.Pn.Indent = Clamp(param, 0, MaxLengthTwips);
        break;
    case TWord::PnF:
        p.Pn.Font = param;
        break;

    default:
        break;
    }
}

} // namespace vmr::reports::reader
