#include "TReaderRun.h"

#include "reports/model/DocumentProperties.h"
#include "reports/text/CodePages.h"

namespace vmr::reports::reader {

// Styles, alignment, indents and spacing.
void TReaderRun::ParagraphWord(const QByteArray&, TWord id, bool hasParam, int param)
{
    TState& state = Top();
    const bool on = !hasParam || param != 0;
    TParaProps& p = state.Para;
    switch (id) {
    case TWord::StyleNumber:
        p.Style = Clamp(param, 0, 32767);
        break;
    case TWord::ContextualSpace:
        p.ContextualSpace = on;
        break;
    case TWord::Pard: {
        const TPnProps keep;
        p = TParaProps();
        p.WidowControl = FWidowControl;
        FTablesRead.ParaBorder = -1;
        (void)keep;
        break;
    }
    case TWord::Ql:
        p.Align = Qt::AlignLeft;
        break;
    case TWord::Qc:
        p.Align = Qt::AlignHCenter;
        break;
    case TWord::Qr:
        p.Align = Qt::AlignRight;
        break;
    case TWord::Qj:
    case TWord::Qd:
        p.Align = Qt::AlignJustify;
        break;
    case TWord::Li:
    case TWord::Lin:
        if (TListLevelDef* level = CurrentLevel())
            level->Left = Clamp(param, -MaxLengthTwips, MaxLengthTwips);
        else {
            p.Left = Clamp(param, -MaxLengthTwips, MaxLengthTwips);
            p.HasIndents = true;
        }
        break;
    case TWord::Ri:
    case TWord::Rin:
        p.Right = Clamp(param, -MaxLengthTwips, MaxLengthTwips);
        break;
    case TWord::Fi:
        if (TListLevelDef* level = CurrentLevel())
            level->First = Clamp(param, -MaxLengthTwips, MaxLengthTwips);
        else {
            p.First = Clamp(param, -MaxLengthTwips, MaxLengthTwips);
            p.HasIndents = true;
        }
        break;
    case TWord::Sb:
        p.Before = Clamp(param, 0, MaxLengthTwips);
        break;
    case TWord::Sa:
        p.After = Clamp(param, 0, MaxLengthTwips);
        break;
    case TWord::Sl:
        p.Line = Clamp(param, -MaxLengthTwips, MaxLengthTwips);
        if (p.Line == 1000)
            p.Line = 0; // Word's "auto"
        break;
    case TWord::SlMult:
        p.LineMult = on;
        break;
    default:
        break;
    }
}

// Keeping lines and paragraphs together, page breaks, the table level and the list.
void TReaderRun::ParagraphFlowWord(const QByteArray&, TWord id, bool hasParam, int param)
{
    TState& state = Top();
    const bool on = !hasParam || param != 0;
    TParaProps& p = state.Para;
    switch (id) {
    case TWord::Keep:
        p.Keep = on;
        break;
    case TWord::KeepN:
        p.KeepNext = on;
        break;
    case TWord::WidCtlPar:
        p.WidowControl = true;
        break;
    case TWord::NoWidCtlPar:
        p.WidowControl = false;
        break;
    case TWord::WidowCtrl:
        if (!FInsert)
            FWidowControl = p.WidowControl = on;
        break;
    case TWord::PageBB:
        p.PageBreakBefore = on;
        break;
    case TWord::InTbl:
        p.InTable = on;
        break;
    case TWord::Itap:
        p.Itap = Clamp(param, 0, TRTFBuilder::MaxTableDepth);
        p.InTable = p.Itap > 0;
        if (p.Itap == 0)
            p.Itap = 1;
        break;
    case TWord::Ls:
        if (state.Dest == TDest::ListOverride)
            FListTable.Override.Ls = Clamp(param, 0, 0xFFFFF);
        else
            p.ListOverride = Clamp(param, 0, 0xFFFFF);
        break;
    case TWord::Ilvl:
        p.ListLevel = Clamp(param, 0, 8);
        break;
    default:
        break;
    }
}

// Tab stops, their kinds and leaders.
void TReaderRun::TabStopWord(const QByteArray&, TWord id, bool, int param)
{
    TState& state = Top();
    TParaProps& p = state.Para;
    switch (id) {
    case TWord::Tx:
        if (p.Tabs.size() < TRTFReader::MaxTabs) {
            const QChar delimiter = p.TabType == QTextOption::DelimiterTab ? QLatin1Char('.') : QChar();
            p.Tabs.append(
                QTextOption::Tab(TwipsToPoints(Clamp(param, 0, MaxLengthTwips)), p.TabType, delimiter));
            p.TabLeaders.append(p.TabLeader);
        }
        p.TabType = QTextOption::LeftTab;
        p.TabLeader = QLatin1Char(' ');
        break;
    case TWord::Tqr:
        p.TabType = QTextOption::RightTab;
        break;
    case TWord::Tqc:
        p.TabType = QTextOption::CenterTab;
        break;
    case TWord::Tqdec:
        p.TabType = QTextOption::DelimiterTab;
        break;
    case TWord::Tb:
        p.TabType = QTextOption::LeftTab;
        p.TabLeader = QLatin1Char(' ');
        break;
    case TWord::Tldot:
        p.TabLeader = QLatin1Char('.');
        break;
    case TWord::Tlhyph:
        p.TabLeader = QLatin1Char('-');
        break;
    case TWord::Tlul:
        p.TabLeader = QLatin1Char('_');
        break;
    case TWord::Tlth:
        p.TabLeader = QLatin1Char('T');
        break;
    case TWord::Tleq:
        p.TabLeader = QLatin1Char('=');
        break;

    default:
        break;
    }
}

} // namespace vmr::reports::reader
