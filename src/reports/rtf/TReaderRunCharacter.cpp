#include "TReaderRun.h"

#include "reports/model/DocumentProperties.h"
#include "reports/text/CodePages.h"

namespace vmr::reports::reader {

// Emphasis, underlines, strike-through and raised or lowered text.
void TReaderRun::CharacterWord(const QByteArray&, TWord id, bool hasParam, int param)
{
    TState& state = Top();
    const bool on = !hasParam || param != 0;
    TCharProps& c = state.Char;
    switch (id) {
    case TWord::Plain: {
        c = TCharProps();
        FCharDirty = true;
        break;
    }
    case TWord::Bold:
        c.Bold = on;
        FCharDirty = true;
        break;
    case TWord::Italic:
        c.Italic = on;
        FCharDirty = true;
        break;
    case TWord::Underline:
    case TWord::UlWord:
        c.Underline = on ? QTextCharFormat::SingleUnderline : 0;
        FCharDirty = true;
        break;
    case TWord::UlDouble:
        c.Underline = on ? QTextCharFormat::SingleUnderline : 0;
        FCharDirty = true;
        break;
    case TWord::UlDotted:
        c.Underline = on ? QTextCharFormat::DotLine : 0;
        FCharDirty = true;
        break;
    case TWord::UlDash:
        c.Underline = on ? QTextCharFormat::DashUnderline : 0;
        FCharDirty = true;
        break;
    case TWord::UlWave:
        c.Underline = on ? QTextCharFormat::WaveUnderline : 0;
        FCharDirty = true;
        break;
    case TWord::UlNone:
        c.Underline = 0;
        FCharDirty = true;
        break;
    case TWord::Strike:
    case TWord::StrikeD:
        c.Strike = on;
        FCharDirty = true;
        break;
    case TWord::Super:
        c.VPos = 1;
        FCharDirty = true;
        break;
    case TWord::Sub:
        c.VPos = 2;
        FCharDirty = true;
        break;
    case TWord::Up:
        c.VPos = on ? 1 : 0;
        FCharDirty = true;
        break;
    case TWord::Dn:
        c.VPos = on ? 2 : 0;
        FCharDirty = true;
        break;
    case TWord::NoSuperSub:
        c.VPos = 0;
        FCharDirty = true;
        break;
    default:
        break;
    }
}

// Font, size, colours, hidden, protected and capitals; the characters a \\u stands for.
void TReaderRun::FontWord(const QByteArray&, TWord id, bool hasParam, int param)
{
    TState& state = Top();
    const bool on = !hasParam || param != 0;
    TCharProps& c = state.Char;
    switch (id) {
    case TWord::Font:
        if (state.Dest == TDest::FontTable || state.Dest == TDest::FontEntry) {
            FFontTable.Number = param;
        } else {
            c.Font = param;
            FCharDirty = true;
        }
        break;
    case TWord::FontSize:
        c.Size = param > 0 ? Clamp(param, 2, 3276) : 24;
        FCharDirty = true;
        if (state.Dest == TDest::ListLevel && FListTable.Level)
            FListTable.Level->Size = c.Size;
        break;
    case TWord::ColorFg:
        c.Color = param;
        FCharDirty = true;
        break;
    case TWord::ColorBg:
    case TWord::Highlight:
    case TWord::ChCbPat:
        c.Background = param;
        FCharDirty = true;
        break;
    case TWord::Hidden:
        c.Hidden = on;
        FCharDirty = true;
        break;
    case TWord::Protect:
        c.Protected = on;
        FCharDirty = true;
        break;
    case TWord::Caps:
        c.Caps = on;
        FCharDirty = true;
        break;
    case TWord::SmallCaps:
        c.SmallCaps = on;
        FCharDirty = true;
        break;
    case TWord::Uc:
        state.Uc = Clamp(param, 0, 16);
        break;
    case TWord::Cpg:
        if ((state.Dest == TDest::FontTable || state.Dest == TDest::FontEntry) && param > 0)
            FFontTable.Entry.CodePage = param;
        break;
    case TWord::FCharset:
        if ((state.Dest == TDest::FontTable || state.Dest == TDest::FontEntry)
            && FFontTable.Entry.CodePage == 0)
            FFontTable.Entry.CodePage = CodePageOfCharset(param);
        break;

    default:
        break;
    }
}

// Paragraph, line, page, cell and row ends and tabs.
void TReaderRun::BreakWord(const QByteArray&, TWord id, bool, int)
{
    TState& state = Top();
    TParaProps& p = state.Para;
    const bool text = state.Dest == TDest::Text;
    switch (id) {
    case TWord::Par:
        if (text)
            EndParagraph();
        else if (state.Dest == TDest::DocVarPart || state.Dest == TDest::DocVar)
            Text(QStringLiteral("\n"));
        break;
    case TWord::Line:
        Text(QString(QChar(QChar::LineSeparator)));
        break;
    case TWord::Tab:
        Text(QStringLiteral("\t"));
        break;
    case TWord::Page:
        if (!text)
            break;
        if (FBuilder.HasPendingText(state.Story))
            EndParagraph();
        FBuilder.PageBreakInParagraph(state.Story);
        break;
    case TWord::Cell:
    case TWord::NestCell:
        if (!text)
            break;
        {
            const int level = id == TWord::Cell ? 1 : std::max(2, p.Itap);
            const bool wasInTable = p.InTable;
            const int wasItap = p.Itap;
            p.InTable = true;
            p.Itap = level;
            EndParagraph();
            p.InTable = wasInTable;
            p.Itap = wasItap;
            FBuilder.EndCell(state.Story, level);
            FLastContextual = TContextual();
        }
        break;
    case TWord::Row:
    case TWord::NestRow:
        if (!text)
            break;
        {
            const int level = id == TWord::Row ? 1 : std::max(2, p.Itap);
            FBuilder.EndRow(
                state.Story, level, FTablesRead.RowDefs[std::min(level, TRTFBuilder::MaxTableDepth)]);
            FLastContextual = TContextual();
        }
        break;
    default:
        break;
    }
}

// Characters named by a word.
void TReaderRun::SymbolWord(const QByteArray&, TWord id, bool, int)
{
    TState& state = Top();
    const bool text = state.Dest == TDest::Text;
    switch (id) {
    case TWord::EmDash:
        Text(QString(QChar(0x2014)));
        break;
    case TWord::EnDash:
        Text(QString(QChar(0x2013)));
        break;
    case TWord::Bullet:
        Text(QString(QChar(0x2022)));
        break;
    case TWord::LQuote:
        Text(QString(QChar(0x2018)));
        break;
    case TWord::RQuote:
        Text(QString(QChar(0x2019)));
        break;
    case TWord::LDblQuote:
        Text(QString(QChar(0x201C)));
        break;
    case TWord::RDblQuote:
        Text(QString(QChar(0x201D)));
        break;
    case TWord::EmSpace:
        Text(QString(QChar(0x2003)));
        break;
    case TWord::EnSpace:
        Text(QString(QChar(0x2002)));
        break;
    case TWord::QmSpace:
        Text(QString(QChar(0x2005)));
        break;
    case TWord::Zwj:
        Text(QString(QChar(0x200D)));
        break;
    case TWord::Zwnj:
        Text(QString(QChar(0x200C)));
        break;
    case TWord::LtrMark:
        Text(QString(QChar(0x200E)));
        break;
    case TWord::RtlMark:
        Text(QString(QChar(0x200F)));
        break;
    case TWord::Chpgn:
    case TWord::Chdate:
    case TWord::Chtime:
        if (text) {
            const QString instruction = id == TWord::Chpgn ? QStringLiteral("PAGE")
                : id == TWord::Chdate                      ? QStringLiteral("DATE")
                                                           : QStringLiteral("TIME");
            QTextCharFormat format = CharFormat();
            format.setProperty(Prop::FieldId, ++gNextFieldId);
            format.setProperty(Prop::FieldInstruction, instruction);
            format.setProperty(Prop::FieldKind, static_cast<int>(FieldKindOf(instruction)));
            format.setProperty(Prop::FieldPlaceholder, true);
            FBuilder.AddText(state.Story, QString(QChar(0x2060)), format);
        }
        break;

    default:
        break;
    }
}

} // namespace vmr::reports::reader
