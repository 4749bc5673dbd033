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
            FAnsiCodePage = param;
        break;
    case TWord::Ansi:
        FAnsiCodePage = 1252;
        break;
    case TWord::Mac:
        FAnsiCodePage = 10000;
        break;
    case TWord::Pc:
        FAnsiCodePage = 437;
        break;
    case TWord::Pca:
        FAnsiCodePage = 850;
        break;
    case TWord::Deff:
        FDefaultFont = param;
        break;
    case TWord::PaperW:
    case TWord::PgWSxn:
        if (!FInsert && FFirstSection && !FOptions.IgnorePageSize && param > 0)
            FDocument.Header.PageWidth = Clamp(param, 144, MaxSpanTwips);
        if (param > 0)
            FSection.Page.PageWidth = Clamp(param, 144, MaxSpanTwips);
        if (id == TWord::PaperW && param > 0)
            FDocumentPage.Page.PageWidth = FSection.Page.PageWidth;
        SectionChanged();
        break;
    case TWord::PaperH:
    case TWord::PgHSxn:
        if (!FInsert && FFirstSection && !FOptions.IgnorePageSize && param > 0)
            FDocument.Header.PageHeight = Clamp(param, 144, MaxSpanTwips);
        if (param > 0)
            FSection.Page.PageHeight = Clamp(param, 144, MaxSpanTwips);
        if (id == TWord::PaperH && param > 0)
            FDocumentPage.Page.PageHeight = FSection.Page.PageHeight;
        SectionChanged();
        break;
    case TWord::Landscape:
    case TWord::LndscpSxn:
        if (!FInsert && FFirstSection && !FOptions.IgnorePageSize)
            FDocument.Header.Landscape = true;
        FSection.Page.Landscape = true;
        if (id == TWord::Landscape)
            FDocumentPage.Page.Landscape = true;
        SectionChanged();
        break;
    case TWord::MargL:
    case TWord::MargLSxn:
        if (!FInsert && FFirstSection && !FOptions.IgnorePageMargins)
            FDocument.Header.LeftMargin = Clamp(param, 0, MaxLengthTwips);
        FSection.Page.LeftMargin = Clamp(param, 0, MaxLengthTwips);
        if (id == TWord::MargL)
            FDocumentPage.Page.LeftMargin = FSection.Page.LeftMargin;
        SectionChanged();
        break;
    case TWord::MargR:
    case TWord::MargRSxn:
        if (!FInsert && FFirstSection && !FOptions.IgnorePageMargins)
            FDocument.Header.RightMargin = Clamp(param, 0, MaxLengthTwips);
        FSection.Page.RightMargin = Clamp(param, 0, MaxLengthTwips);
        if (id == TWord::MargR)
            FDocumentPage.Page.RightMargin = FSection.Page.RightMargin;
        SectionChanged();
        break;
    case TWord::MargT:
    case TWord::MargTSxn:
        if (!FInsert && FFirstSection && !FOptions.IgnorePageMargins)
            FDocument.Header.TopMargin = Clamp(param, -MaxLengthTwips, MaxLengthTwips);
        FSection.Page.TopMargin = Clamp(param, -MaxLengthTwips, MaxLengthTwips);
        if (id == TWord::MargT)
            FDocumentPage.Page.TopMargin = FSection.Page.TopMargin;
        SectionChanged();
        break;
    case TWord::MargB:
    case TWord::MargBSxn:
        if (!FInsert && FFirstSection && !FOptions.IgnorePageMargins)
            FDocument.Header.BottomMargin = Clamp(param, -MaxLengthTwips, MaxLengthTwips);
        FSection.Page.BottomMargin = Clamp(param, -MaxLengthTwips, MaxLengthTwips);
        if (id == TWord::MargB)
            FDocumentPage.Page.BottomMargin = FSection.Page.BottomMargin;
        SectionChanged();
        break;
    case TWord::HeaderY:
        if (!FInsert && FFirstSection && !FOptions.IgnorePageMargins)
            FDocument.Header.MarginHeader = Clamp(param, 0, MaxLengthTwips);
        FSection.Page.MarginHeader = Clamp(param, 0, MaxLengthTwips);
        SectionChanged();
        break;
    case TWord::FooterY:
        if (!FInsert && FFirstSection && !FOptions.IgnorePageMargins)
            FDocument.Header.MarginFooter = Clamp(param, 0, MaxLengthTwips);
        FSection.Page.MarginFooter = Clamp(param, 0, MaxLengthTwips);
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
        FSection.Columns = Clamp(param, 1, TSectionSetup::MaxColumns);
        SectionChanged();
        break;
    case TWord::ColsX:
        FSection.ColumnGap = Clamp(param, 0, MaxLengthTwips);
        SectionChanged();
        break;
    case TWord::LineBetCol:
        FSection.LineBetween = on;
        SectionChanged();
        break;
    case TWord::ColNo:
        FColumnNumber = Clamp(param, 1, TSectionSetup::MaxColumns) - 1;
        break;
    case TWord::ColW:
    case TWord::ColSR: {
        QList<int>& values = id == TWord::ColW ? FSection.ColumnWidths : FSection.ColumnSpaces;
        while (values.size() <= FColumnNumber)
            values.append(id == TWord::ColW ? 0 : FSection.ColumnGap);
        values[FColumnNumber] = Clamp(param, 0, MaxSpanTwips);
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
        if (state.Note >= 0 && FNotes[static_cast<size_t>(state.Note)].Number == 0)
            FDocument.SetNoteKind(FNotes[static_cast<size_t>(state.Note)].Index, TNoteKind::Endnote);
        break;
    case TWord::Chftn:
        NoteNumberMark();
        break;
    case TWord::TitlePg:
        if (!FInsert && FFirstSection)
            FDocument.SetTitlePage(true);
        FSection.TitlePage = on;
        SectionChanged();
        break;
    case TWord::BinFSxn:
        if (!FInsert && FFirstSection)
            FDocument.PrintParameter.FirstPagePaperSource = Clamp(param, 0, 0xFFFF);
        break;
    case TWord::BinSxn:
        if (!FInsert && FFirstSection)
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
        if (FFirstSection)
            StoreFirstColumns();
        // A section that got no paragraph hands its number, and so its headers and footers,
        // on to the next one.
        if (!FSectionPending || !FBuilder.HasPendingProperties(FBodyStory))
            ++FSection.Number;
        FSectionHeaderFooter = {};
        FFirstSection = false;
        FSectionBreak = true;
        FSectionPending = !FInsert;
        FBuilder.PageBreak(state.Story);
        if (FSectionPending) {
            QTextFormat start;
            start.setProperty(Prop::SectionBreak, static_cast<int>(FSection.Break));
            FBuilder.AddPendingProperties(state.Story, start);
        }
        SectionChanged();
        break;
    case TWord::SectD: {
        const TSectionBreak kind = FSection.Break;
        const int number = FSection.Number;
        FSection = FDocumentPage;
        FSection.Break = kind;
        FSection.Number = number;
        FColumnNumber = 0;
        SectionChanged();
        break;
    }
    case TWord::SbkNone:
    case TWord::SbkCol:
        FSection.Break = id == TWord::SbkNone ? TSectionBreak::Continuous : TSectionBreak::Column;
        if (FSectionBreak) {
            // A continuous section break: no new page after all.
            FBuilder.CancelPageBreak(FBodyStory);
            FSectionBreak = false;
        }
        SectionChanged();
        break;
    case TWord::SbkPage:
    case TWord::SbkEven:
    case TWord::SbkOdd:
        FSection.Break = id == TWord::SbkPage ? TSectionBreak::Page
            : id == TWord::SbkEven            ? TSectionBreak::Even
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
