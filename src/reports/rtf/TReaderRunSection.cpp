#include "TReaderRun.h"

#include "reports/model/DocumentProperties.h"
#include "reports/text/CodePages.h"

namespace vmr::reports::reader {

// Code pages, the default font, paper, margins, header and footer distances.
void TReaderRun::DocumentWord(const QByteArray&, TWord id, bool, int param)
{
    switch (id) {
    case TWord::AnsiCpg:
        if (param > 0)
            FFontTable.AnsiCodePage = param;
        break;
    case TWord::Ansi:
        FFontTable.AnsiCodePage = 1252;
        break;
    case TWord::Mac:
        FFontTable.AnsiCodePage = 10000;
        break;
    case TWord::Pc:
        FFontTable.AnsiCodePage = 437;
        break;
    case TWord::Pca:
        FFontTable.AnsiCodePage = 850;
        break;
    case TWord::Deff:
        FFontTable.DefaultFont = param;
        break;
    case TWord::PaperW:
    case TWord::PgWSxn:
        if (!FInsert && FSectionsRead.First && !FOptions.IgnorePageSize && param > 0)
            FDocument.Header.PageWidth = Clamp(param, 144, MaxSpanTwips);
        if (param > 0)
            FSectionsRead.Setup.Page.PageWidth = Clamp(param, 144, MaxSpanTwips);
        if (id == TWord::PaperW && param > 0)
            FSectionsRead.DocumentPage.Page.PageWidth = FSectionsRead.Setup.Page.PageWidth;
        SectionChanged();
        break;
    case TWord::PaperH:
    case TWord::PgHSxn:
        if (!FInsert && FSectionsRead.First && !FOptions.IgnorePageSize && param > 0)
            FDocument.Header.PageHeight = Clamp(param, 144, MaxSpanTwips);
        if (param > 0)
            FSectionsRead.Setup.Page.PageHeight = Clamp(param, 144, MaxSpanTwips);
        if (id == TWord::PaperH && param > 0)
            FSectionsRead.DocumentPage.Page.PageHeight = FSectionsRead.Setup.Page.PageHeight;
        SectionChanged();
        break;
    case TWord::Landscape:
    case TWord::LndscpSxn:
        if (!FInsert && FSectionsRead.First && !FOptions.IgnorePageSize)
            FDocument.Header.Landscape = true;
        FSectionsRead.Setup.Page.Landscape = true;
        if (id == TWord::Landscape)
            FSectionsRead.DocumentPage.Page.Landscape = true;
        SectionChanged();
        break;
    case TWord::MargL:
    case TWord::MargLSxn:
        if (!FInsert && FSectionsRead.First && !FOptions.IgnorePageMargins)
            FDocument.Header.LeftMargin = Clamp(param, 0, MaxLengthTwips);
        FSectionsRead.Setup.Page.LeftMargin = Clamp(param, 0, MaxLengthTwips);
        if (id == TWord::MargL)
            FSectionsRead.DocumentPage.Page.LeftMargin = FSectionsRead.Setup.Page.LeftMargin;
        SectionChanged();
        break;
    case TWord::MargR:
    case TWord::MargRSxn:
        if (!FInsert && FSectionsRead.First && !FOptions.IgnorePageMargins)
            FDocument.Header.RightMargin = Clamp(param, 0, MaxLengthTwips);
        FSectionsRead.Setup.Page.RightMargin = Clamp(param, 0, MaxLengthTwips);
        if (id == TWord::MargR)
            FSectionsRead.DocumentPage.Page.RightMargin = FSectionsRead.Setup.Page.RightMargin;
        SectionChanged();
        break;
    case TWord::MargT:
    case TWord::MargTSxn:
        if (!FInsert && FSectionsRead.First && !FOptions.IgnorePageMargins)
            FDocument.Header.TopMargin = Clamp(param, -MaxLengthTwips, MaxLengthTwips);
        FSectionsRead.Setup.Page.TopMargin = Clamp(param, -MaxLengthTwips, MaxLengthTwips);
        if (id == TWord::MargT)
            FSectionsRead.DocumentPage.Page.TopMargin = FSectionsRead.Setup.Page.TopMargin;
        SectionChanged();
        break;
    case TWord::MargB:
    case TWord::MargBSxn:
        if (!FInsert && FSectionsRead.First && !FOptions.IgnorePageMargins)
            FDocument.Header.BottomMargin = Clamp(param, -MaxLengthTwips, MaxLengthTwips);
        FSectionsRead.Setup.Page.BottomMargin = Clamp(param, -MaxLengthTwips, MaxLengthTwips);
        if (id == TWord::MargB)
            FSectionsRead.DocumentPage.Page.BottomMargin = FSectionsRead.Setup.Page.BottomMargin;
        SectionChanged();
        break;
    case TWord::HeaderY:
        if (!FInsert && FSectionsRead.First && !FOptions.IgnorePageMargins)
            FDocument.Header.MarginHeader = Clamp(param, 0, MaxLengthTwips);
        FSectionsRead.Setup.Page.MarginHeader = Clamp(param, 0, MaxLengthTwips);
        SectionChanged();
        break;
    case TWord::FooterY:
        if (!FInsert && FSectionsRead.First && !FOptions.IgnorePageMargins)
            FDocument.Header.MarginFooter = Clamp(param, 0, MaxLengthTwips);
        FSectionsRead.Setup.Page.MarginFooter = Clamp(param, 0, MaxLengthTwips);
        SectionChanged();
        break;
    default:
        break;
    }
}

// Columns, the default tab stop, notes, the title page and paper trays.
void TReaderRun::SectionWord(const QByteArray& word, TWord id, bool hasParam, int param)
{
    TState& state = Top();
    const bool on = !hasParam || param != 0;
    switch (id) {
    case TWord::Cols:
        FSectionsRead.Setup.Columns = Clamp(param, 1, TSectionSetup::MaxColumns);
        SectionChanged();
        break;
    case TWord::ColsX:
        FSectionsRead.Setup.ColumnGap = Clamp(param, 0, MaxLengthTwips);
        SectionChanged();
        break;
    case TWord::LineBetCol:
        FSectionsRead.Setup.LineBetween = on;
        SectionChanged();
        break;
    case TWord::ColNo:
        FSectionsRead.ColumnNumber = Clamp(param, 1, TSectionSetup::MaxColumns) - 1;
        break;
    case TWord::ColW:
    case TWord::ColSR: {
        QList<int>& values
            = id == TWord::ColW ? FSectionsRead.Setup.ColumnWidths : FSectionsRead.Setup.ColumnSpaces;
        while (values.size() <= FSectionsRead.ColumnNumber)
            values.append(id == TWord::ColW ? 0 : FSectionsRead.Setup.ColumnGap);
        values[FSectionsRead.ColumnNumber] = Clamp(param, 0, MaxSpanTwips);
        SectionChanged();
        break;
    }
    case TWord::DefTab:
        if (!FInsert && !FOptions.IgnoreDefaultTabStop && param > 0)
            FDocument.Header.DefaultTabstop = Clamp(param, 1, MaxLengthTwips);
        break;
    case TWord::FacingP:
        if (!FInsert)
            FDocument.SetFacingPages(on);
        break;
    case TWord::SprsSpBf:
        if (!FInsert)
            FDocument.SetSuppressSpaceAfterBreaks(true);
        break;
    case TWord::FtnStart:
        if (!FInsert)
            FDocument.FootnoteNumbering.Start = Clamp(param, 1, 9999);
        break;
    case TWord::AftnStart:
        if (!FInsert)
            FDocument.EndnoteNumbering.Start = Clamp(param, 1, 9999);
        break;
    case TWord::FtnNumbering:
        if (!FInsert)
            FDocument.FootnoteNumbering.Format = NoteFormatOfWord(word);
        break;
    case TWord::AftnNumbering:
        if (!FInsert)
            FDocument.EndnoteNumbering.Format = NoteFormatOfWord(word);
        break;
    case TWord::FtnAlt:
        if (state.Note >= 0 && FNotesRead.Notes[static_cast<size_t>(state.Note)].Number == 0)
            FDocument.SetNoteKind(
                FNotesRead.Notes[static_cast<size_t>(state.Note)].Index, TNoteKind::Endnote);
        break;
    case TWord::Chftn:
        NoteNumberMark();
        break;
    case TWord::TitlePg:
        if (!FInsert && FSectionsRead.First)
            FDocument.SetTitlePage(true);
        FSectionsRead.Setup.TitlePage = on;
        SectionChanged();
        break;
    case TWord::BinFSxn:
        if (!FInsert && FSectionsRead.First)
            FDocument.PrintParameter.FirstPagePaperSource = Clamp(param, 0, 0xFFFF);
        break;
    case TWord::BinSxn:
        if (!FInsert && FSectionsRead.First)
            FDocument.PrintParameter.AllPagePaperSource = Clamp(param, 0, 0xFFFF);
        break;
    default:
        break;
    }
}

// Section starts, ends and breaks.
void TReaderRun::SectionBreakWord(const QByteArray&, TWord id, bool, int)
{
    TState& state = Top();
    const bool text = state.Dest == TDest::Text;
    switch (id) {
    case TWord::Sect:
        if (state.Story != FBodyStory)
            break;
        if (FBuilder.HasPendingText(state.Story))
            EndParagraph();
        if (FSectionsRead.First)
            StoreFirstColumns();
        // A section that got no paragraph hands its number, and so its headers and footers,
        // on to the next one.
        if (!FSectionsRead.Pending || !FBuilder.HasPendingProperties(FBodyStory))
            ++FSectionsRead.Setup.Number;
        FSectionsRead.HeaderFooter = {};
        FSectionsRead.First = false;
        FSectionsRead.Break = true;
        FSectionsRead.Pending = !FInsert;
        FBuilder.PageBreak(state.Story);
        if (FSectionsRead.Pending) {
            QTextFormat start;
            start.setProperty(Prop::SectionBreak, static_cast<int>(FSectionsRead.Setup.Break));
            FBuilder.AddPendingProperties(state.Story, start);
        }
        SectionChanged();
        break;
    case TWord::SectD: {
        const TSectionBreak kind = FSectionsRead.Setup.Break;
        const int number = FSectionsRead.Setup.Number;
        FSectionsRead.Setup = FSectionsRead.DocumentPage;
        FSectionsRead.Setup.Break = kind;
        FSectionsRead.Setup.Number = number;
        FSectionsRead.ColumnNumber = 0;
        SectionChanged();
        break;
    }
    case TWord::SbkNone:
    case TWord::SbkCol:
        FSectionsRead.Setup.Break = id == TWord::SbkNone ? TSectionBreak::Continuous : TSectionBreak::Column;
        if (FSectionsRead.Break) {
            // A continuous section break: no new page after all.
            FBuilder.CancelPageBreak(FBodyStory);
            FSectionsRead.Break = false;
        }
        SectionChanged();
        break;
    case TWord::SbkPage:
    case TWord::SbkEven:
    case TWord::SbkOdd:
        FSectionsRead.Setup.Break = id == TWord::SbkPage ? TSectionBreak::Page
            : id == TWord::SbkEven                       ? TSectionBreak::Even
                                                         : TSectionBreak::Odd;
        SectionChanged();
        break;
    case TWord::Column:
        if (!text || state.Story != FBodyStory)
            break;
        if (FBuilder.HasPendingText(state.Story))
            EndParagraph();
        if (!FInsert) {
            QTextFormat columnBreak;
            columnBreak.setProperty(Prop::ColumnBreakBefore, true);
            FBuilder.AddPendingProperties(state.Story, columnBreak);
        }
        break;

    default:
        break;
    }
}

} // namespace vmr::reports::reader
