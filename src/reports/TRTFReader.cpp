/*
 * Reads RTF into a TReportDocument, or at a cursor in one. TReaderRun takes the tokens in order:
 * braces push and pop a stack of TState, control words change the top state or shared tables such
 * as fonts, colours and lists, and decoded text goes where the state's Dest says. Body, headers,
 * notes and text boxes are separate stories of FBuilder, which writes them to the document. Bytes
 * wait in FPendingBytes and are flushed before another kind of token can change the font or the
 * group. What is left out or cut short is noted in the TReadReport.
 */
#include "TRTFReader.h"

#include "CodePages.h"
#include "DocumentProperties.h"
#include "TListLabels.h"
#include "TMetafile.h"
#include "TParagraphBorders.h"
#include "TRTFBuilder.h"
#include "TRTFTokenizer.h"
#include "TSectionSetup.h"

#include <QBuffer>
#include <QFileInfo>
#include <QHash>
#include <QImageReader>
#include <QPainter>
#include <QTextList>
#include <QTextTable>
#include <QUrl>
#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <optional>
#include <vector>

namespace vmr::reports {

TReadOptions TReadOptions::Parse(const QString& options)
{
    const auto has
        = [&](const char* name) { return options.contains(QLatin1String(name), Qt::CaseInsensitive); };
    TReadOptions parsed;
    parsed.IgnorePageSize = has("-IgnorePageSize");
    parsed.IgnorePageMargins = has("-IgnorePageMargins");
    parsed.IgnoreDefaultTabStop = has("-IgnoreDefaultTabStop");
    parsed.IgnoreColorTable = has("-IgnoreColorTable");
    parsed.IgnoreFonts = has("-IgnoreFonts");
    parsed.IgnoreFontSize = has("-IgnoreFontSize");
    return parsed;
}

QStringList TReadReport::Lines() const
{
    QStringList lines;
    // FNotes counts equal notes, so a problem met a thousand times is still one line, with the
    // count behind it.
    for (auto it = FNotes.cbegin(); it != FNotes.cend(); ++it)
        lines.append(
            it.value() > 1 ? QStringLiteral("%1 (%2 times)").arg(it.key()).arg(it.value()) : it.key());
    return lines;
}

namespace {

// Where the text of a group goes.
enum class TDest {
    Text, // the text of a story
    Skip, // skipped without looking inside
    FontTable,
    // Set by PushGroup, not by a control word: a group opened directly in the font table is one
    // font.
    FontEntry,
    ColorTable,
    ListTable,
    ListEntry,
    ListLevel,
    LevelText,
    LevelNumbers,
    ListOverrideTable,
    ListOverride,
    LfoLevel,
    // The field's outer group. Text standing directly in it is dropped by Text(); only the
    // instruction and result groups inside lead anywhere.
    Field,
    FieldInst,
    Picture,
    DocVar,
    // Set by PushGroup for each group opened directly in a \docvar group; FDocVarParts tells
    // whether it is the name or the value.
    DocVarPart,
    Shape,
    ShapeProp,
    ShapePropName,
    ShapePropValue,
    PnGroup,
    PnTextBefore,
    PnTextAfter,
    FormField,
    FormFieldItem,
    // Unlike a group passed to SkipGroup, such a group is still read token by token, so its braces
    // and control words go through the state stack.
    Ignore, // control words are read, text is dropped
};

// Control words the reader knows. Destinations come first.
enum class TWord {
    Unknown,
    // destinations
    DFontTable,
    DColorTable,
    DStyleSheet,
    DListTable,
    DList,
    DListLevel,
    DLevelText,
    DLevelNumbers,
    DListOverrideTable,
    DListOverride,
    DLfoLevel,
    DInfo,
    DHeader,
    DHeaderL,
    DHeaderR,
    DHeaderF,
    DFooter,
    DFooterL,
    DFooterR,
    DFooterF,
    DPict,
    DShpPict,
    DNonShpPict,
    DField,
    DFldInst,
    DFldRslt,
    DDocVar,
    DShp,
    DShpInst,
    DSp,
    DSn,
    DSv,
    DShpTxt,
    DShpRslt,
    DPn,
    DPnTxtB,
    DPnTxtA,
    DSkip,
    DNestTableProps,
    DNoNestTables,
    DObject,
    DResult,
    DFootnote,
    DFormField,
    DFfl,
    // The last destination: Word() sends each known id up to this one to Destination(). A new
    // destination belongs above it, other words below.
    DUd,
    FtnAlt,
    Chftn,
    FacingP,
    FtnStart,
    AftnStart,
    FtnNumbering,
    AftnNumbering,
    // document and section
    AnsiCpg,
    Ansi,
    Mac,
    Pc,
    Pca,
    Deff,
    PaperW,
    PaperH,
    MargL,
    MargR,
    MargT,
    MargB,
    Landscape,
    DefTab,
    PgWSxn,
    PgHSxn,
    MargLSxn,
    MargRSxn,
    MargTSxn,
    MargBSxn,
    LndscpSxn,
    HeaderY,
    FooterY,
    TitlePg,
    BinFSxn,
    BinSxn,
    Sect,
    SectD,
    SbkNone,
    SbkCol,
    SbkPage,
    SbkEven,
    SbkOdd,
    Cols,
    ColsX,
    LineBetCol,
    ColNo,
    ColW,
    ColSR,
    Column,
    // characters
    Plain,
    Bold,
    Italic,
    Underline,
    UlDouble,
    UlDotted,
    UlDash,
    UlWave,
    UlWord,
    UlNone,
    Strike,
    StrikeD,
    Super,
    Sub,
    NoSuperSub,
    Up,
    Dn,
    Font,
    FontSize,
    ColorFg,
    ColorBg,
    Highlight,
    ChCbPat,
    Hidden,
    Protect,
    Caps,
    SmallCaps,
    Uc,
    U,
    Cpg,
    // special characters
    Par,
    Line,
    Tab,
    Page,
    Cell,
    Row,
    NestCell,
    NestRow,
    EmDash,
    EnDash,
    Bullet,
    LQuote,
    RQuote,
    LDblQuote,
    RDblQuote,
    EmSpace,
    EnSpace,
    QmSpace,
    Zwj,
    Zwnj,
    LtrMark,
    RtlMark,
    Bin,
    Chpgn,
    Chdate,
    Chtime,
    // paragraphs
    Pard,
    StyleNumber,
    ContextualSpace,
    Ql,
    Qc,
    Qr,
    Qj,
    Qd,
    Li,
    Ri,
    Fi,
    Lin,
    Rin,
    Sb,
    Sa,
    Sl,
    SlMult,
    Keep,
    KeepN,
    WidCtlPar,
    NoWidCtlPar,
    WidowCtrl,
    PageBB,
    InTbl,
    Itap,
    Ls,
    Ilvl,
    Tx,
    Tqr,
    Tqc,
    Tqdec,
    Tb,
    Tldot,
    Tlhyph,
    Tlul,
    Tlth,
    Tleq,
    // tables
    TRowD,
    TrGaph,
    TrLeft,
    TrHdr,
    TrQl,
    TrQc,
    TrQr,
    CellX,
    ClMgf,
    ClMrg,
    ClVmgf,
    ClVmrg,
    ClBrdrT,
    ClBrdrL,
    ClBrdrB,
    ClBrdrR,
    ClCbPat,
    ClVertAlT,
    ClVertAlC,
    ClVertAlB,
    ClTxLrTb,
    ClTxTbRl,
    ClTxBtLr,
    BrdrS,
    BrdrTh,
    BrdrDb,
    BrdrDot,
    BrdrDash,
    BrdrNone,
    BrdrW,
    BrdrCf,
    BrdrT,
    BrdrB,
    BrdrL,
    BrdrR,
    BrdrBtw,
    BrdrBar,
    Box,
    BrSp,
    // Word() finds the row border by subtracting TrBrdrT from the id, so these six must stay
    // together in this order: TrBrdrB gives index 2.
    TrBrdrT,
    TrBrdrL,
    TrBrdrB,
    TrBrdrR,
    TrBrdrH,
    TrBrdrV,
    TrPadd,
    TrPaddUnit,
    ClPad,
    ClPadUnit,
    TrRh,
    TrwWidth,
    TrftsWidth,
    ClwWidth,
    ClftsWidth,
    CbPat,
    CfPat,
    Shading,
    // font table, colour table, lists
    FCharset,
    Red,
    Green,
    Blue,
    LevelNfc,
    LevelNfcN,
    LevelStartAt,
    LevelFollow,
    LevelJc,
    ListOverrideStartAt,
    ListId,
    PnLvlBlt,
    PnLvlBody,
    PnLvlCont,
    PnLvl,
    PnDec,
    PnUcRm,
    PnLcRm,
    PnUcLtr,
    PnLcLtr,
    PnStart,
    PnIndent,
    PnF,
    // pictures and shapes
    PngBlip,
    JpegBlip,
    EmfBlip,
    WMetafile,
    MacPict,
    DibitMap,
    WBitmap,
    PicW,
    PicH,
    PicWGoal,
    PicHGoal,
    PicScaleX,
    PicScaleY,
    ShpLeft,
    ShpTop,
    ShpRight,
    ShpBottom,
    FfType,
    FfRes,
    FfDefRes,
};

struct TWordEntry {
    const char* Name;
    TWord Word;
};

// Several words may share one id when the reader treats them alike, as the many \brdr styles do.
// Words mapped to DSkip are dropped with their whole group; a word missing here is ignored, and
// its group is dropped only when "\*" stands before it.
constexpr TWordEntry WordTable[] = {
    {"fonttbl", TWord::DFontTable},
    {"colortbl", TWord::DColorTable},
    {"stylesheet", TWord::DStyleSheet},
    {"listtable", TWord::DListTable},
    {"list", TWord::DList},
    {"listlevel", TWord::DListLevel},
    {"leveltext", TWord::DLevelText},
    {"levelnumbers", TWord::DLevelNumbers},
    {"lfolevel", TWord::DLfoLevel},
    {"listoverridetable", TWord::DListOverrideTable},
    {"listoverride", TWord::DListOverride},
    {"info", TWord::DInfo},
    {"header", TWord::DHeader},
    {"headerl", TWord::DHeaderL},
    {"headerr", TWord::DHeaderR},
    {"headerf", TWord::DHeaderF},
    {"footer", TWord::DFooter},
    {"footerl", TWord::DFooterL},
    {"footerr", TWord::DFooterR},
    {"footerf", TWord::DFooterF},
    {"pict", TWord::DPict},
    {"shppict", TWord::DShpPict},
    {"nonshppict", TWord::DNonShpPict},
    {"field", TWord::DField},
    {"fldinst", TWord::DFldInst},
    {"fldrslt", TWord::DFldRslt},
    {"docvar", TWord::DDocVar},
    {"shp", TWord::DShp},
    {"shpinst", TWord::DShpInst},
    {"sp", TWord::DSp},
    {"sn", TWord::DSn},
    {"sv", TWord::DSv},
    {"shptxt", TWord::DShpTxt},
    {"shprslt", TWord::DShpRslt},
    {"pn", TWord::DPn},
    {"pntxtb", TWord::DPnTxtB},
    {"pntxta", TWord::DPnTxtA},
    {"nesttableprops", TWord::DNestTableProps},
    {"nonesttables", TWord::DNoNestTables},
    {"object", TWord::DObject},
    {"result", TWord::DResult},
    {"footnote", TWord::DFootnote},
    {"ud", TWord::DUd},
    {"formfield", TWord::DFormField},
    {"ffl", TWord::DFfl},
    {"pntext", TWord::DSkip},
    {"listtext", TWord::DSkip},
    {"annotation", TWord::DSkip},
    {"atnid", TWord::DSkip},
    {"atnauthor", TWord::DSkip},
    {"revtbl", TWord::DSkip},
    {"filetbl", TWord::DSkip},
    {"bkmkstart", TWord::DSkip},
    {"bkmkend", TWord::DSkip},
    {"xe", TWord::DSkip},
    {"tc", TWord::DSkip},
    {"txe", TWord::DSkip},
    {"rxe", TWord::DSkip},
    {"listname", TWord::DSkip},
    {"picprop", TWord::DSkip},
    {"objdata", TWord::DSkip},
    {"objclass", TWord::DSkip},
    {"themedata", TWord::DSkip},
    {"colorschememapping", TWord::DSkip},
    {"datastore", TWord::DSkip},
    {"latentstyles", TWord::DSkip},
    {"rsidtbl", TWord::DSkip},
    {"generator", TWord::DSkip},
    {"xmlnstbl", TWord::DSkip},
    {"mmathPr", TWord::DSkip},
    {"pgdsctbl", TWord::DSkip},
    {"userprops", TWord::DSkip},
    {"ftnsep", TWord::DSkip},
    {"ftnsepc", TWord::DSkip},
    {"aftnsep", TWord::DSkip},
    {"aftnsepc", TWord::DSkip},
    {"ftncn", TWord::DSkip},
    {"wgrffmtfilter", TWord::DSkip},
    {"pnseclvl", TWord::DSkip},
    {"ffname", TWord::DSkip},
    {"ffdeftext", TWord::DSkip},
    {"ffformat", TWord::DSkip},
    {"ffhelptext", TWord::DSkip},
    {"ffstattext", TWord::DSkip},
    {"ffentrymcr", TWord::DSkip},
    {"ffexitmcr", TWord::DSkip},
    {"datafield", TWord::DSkip},
    {"do", TWord::DSkip},
    {"blipuid", TWord::DSkip},
    {"fname", TWord::DSkip},
    {"falt", TWord::DSkip},
    {"panose", TWord::DSkip},
    {"keycode", TWord::DSkip},
    {"template", TWord::DSkip},
    {"private", TWord::DSkip},
    {"ansicpg", TWord::AnsiCpg},
    {"ansi", TWord::Ansi},
    {"mac", TWord::Mac},
    {"pc", TWord::Pc},
    {"pca", TWord::Pca},
    {"deff", TWord::Deff},
    {"paperw", TWord::PaperW},
    {"paperh", TWord::PaperH},
    {"margl", TWord::MargL},
    {"margr", TWord::MargR},
    {"margt", TWord::MargT},
    {"margb", TWord::MargB},
    {"landscape", TWord::Landscape},
    {"deftab", TWord::DefTab},
    {"pgwsxn", TWord::PgWSxn},
    {"pghsxn", TWord::PgHSxn},
    {"marglsxn", TWord::MargLSxn},
    {"margrsxn", TWord::MargRSxn},
    {"margtsxn", TWord::MargTSxn},
    {"margbsxn", TWord::MargBSxn},
    {"lndscpsxn", TWord::LndscpSxn},
    {"headery", TWord::HeaderY},
    {"footery", TWord::FooterY},
    {"titlepg", TWord::TitlePg},
    {"facingp", TWord::FacingP},
    {"chftn", TWord::Chftn},
    {"ftnalt", TWord::FtnAlt},
    {"ftnstart", TWord::FtnStart},
    {"aftnstart", TWord::AftnStart},
    {"ftnnar", TWord::FtnNumbering},
    {"ftnnruc", TWord::FtnNumbering},
    {"ftnnrlc", TWord::FtnNumbering},
    {"ftnnauc", TWord::FtnNumbering},
    {"ftnnalc", TWord::FtnNumbering},
    {"aftnnar", TWord::AftnNumbering},
    {"aftnnruc", TWord::AftnNumbering},
    {"aftnnrlc", TWord::AftnNumbering},
    {"aftnnauc", TWord::AftnNumbering},
    {"aftnnalc", TWord::AftnNumbering},
    {"binfsxn", TWord::BinFSxn},
    {"binsxn", TWord::BinSxn},
    {"sect", TWord::Sect},
    {"cols", TWord::Cols},
    {"colsx", TWord::ColsX},
    {"linebetcol", TWord::LineBetCol},
    {"colno", TWord::ColNo},
    {"colw", TWord::ColW},
    {"colsr", TWord::ColSR},
    {"column", TWord::Column},
    {"sectd", TWord::SectD},
    {"sbknone", TWord::SbkNone},
    {"sbkcol", TWord::SbkCol},
    {"sbkpage", TWord::SbkPage},
    {"sbkeven", TWord::SbkEven},
    {"sbkodd", TWord::SbkOdd},
    {"plain", TWord::Plain},
    {"b", TWord::Bold},
    {"i", TWord::Italic},
    {"ul", TWord::Underline},
    {"uld", TWord::UlDotted},
    {"uldash", TWord::UlDash},
    {"uldashd", TWord::UlDash},
    {"uldashdd", TWord::UlDash},
    {"uldb", TWord::UlDouble},
    {"ulth", TWord::Underline},
    {"ulw", TWord::UlWord},
    {"ulwave", TWord::UlWave},
    {"ulhwave", TWord::UlWave},
    {"ululdbwave", TWord::UlWave},
    {"ulthd", TWord::UlDotted},
    {"ulthdash", TWord::UlDash},
    {"ulnone", TWord::UlNone},
    {"strike", TWord::Strike},
    {"striked", TWord::StrikeD},
    {"super", TWord::Super},
    {"sub", TWord::Sub},
    {"nosupersub", TWord::NoSuperSub},
    {"up", TWord::Up},
    {"dn", TWord::Dn},
    {"f", TWord::Font},
    {"fs", TWord::FontSize},
    {"cf", TWord::ColorFg},
    {"cb", TWord::ColorBg},
    {"highlight", TWord::Highlight},
    {"chcbpat", TWord::ChCbPat},
    {"v", TWord::Hidden},
    {"protect", TWord::Protect},
    {"caps", TWord::Caps},
    {"scaps", TWord::SmallCaps},
    {"uc", TWord::Uc},
    {"u", TWord::U},
    {"cpg", TWord::Cpg},
    {"par", TWord::Par},
    {"line", TWord::Line},
    {"tab", TWord::Tab},
    {"page", TWord::Page},
    {"cell", TWord::Cell},
    {"row", TWord::Row},
    {"nestcell", TWord::NestCell},
    {"nestrow", TWord::NestRow},
    {"emdash", TWord::EmDash},
    {"endash", TWord::EnDash},
    {"bullet", TWord::Bullet},
    {"lquote", TWord::LQuote},
    {"rquote", TWord::RQuote},
    {"ldblquote", TWord::LDblQuote},
    {"rdblquote", TWord::RDblQuote},
    {"emspace", TWord::EmSpace},
    {"enspace", TWord::EnSpace},
    {"qmspace", TWord::QmSpace},
    {"zwj", TWord::Zwj},
    {"zwnj", TWord::Zwnj},
    {"ltrmark", TWord::LtrMark},
    {"rtlmark", TWord::RtlMark},
    {"bin", TWord::Bin},
    {"chpgn", TWord::Chpgn},
    {"chdate", TWord::Chdate},
    {"chtime", TWord::Chtime},
    {"pard", TWord::Pard},
    {"s", TWord::StyleNumber},
    {"contextualspace", TWord::ContextualSpace},
    {"ql", TWord::Ql},
    {"qc", TWord::Qc},
    {"qr", TWord::Qr},
    {"qj", TWord::Qj},
    {"qd", TWord::Qd},
    {"li", TWord::Li},
    {"ri", TWord::Ri},
    {"fi", TWord::Fi},
    {"lin", TWord::Lin},
    {"rin", TWord::Rin},
    {"sb", TWord::Sb},
    {"sa", TWord::Sa},
    {"sl", TWord::Sl},
    {"slmult", TWord::SlMult},
    {"keep", TWord::Keep},
    {"keepn", TWord::KeepN},
    {"widctlpar", TWord::WidCtlPar},
    {"nowidctlpar", TWord::NoWidCtlPar},
    {"widowctrl", TWord::WidowCtrl},
    {"pagebb", TWord::PageBB},
    {"intbl", TWord::InTbl},
    {"itap", TWord::Itap},
    {"ls", TWord::Ls},
    {"ilvl", TWord::Ilvl},
    {"tx", TWord::Tx},
    {"tqr", TWord::Tqr},
    {"tqc", TWord::Tqc},
    {"tqdec", TWord::Tqdec},
    {"tb", TWord::Tb},
    {"tldot", TWord::Tldot},
    {"tlhyph", TWord::Tlhyph},
    {"tlul", TWord::Tlul},
    {"tlth", TWord::Tlth},
    {"tleq", TWord::Tleq},
    {"trowd", TWord::TRowD},
    {"trgaph", TWord::TrGaph},
    {"trleft", TWord::TrLeft},
    {"trhdr", TWord::TrHdr},
    {"trql", TWord::TrQl},
    {"trqc", TWord::TrQc},
    {"trqr", TWord::TrQr},
    {"cellx", TWord::CellX},
    {"clmgf", TWord::ClMgf},
    {"clmrg", TWord::ClMrg},
    {"clvmgf", TWord::ClVmgf},
    {"clvmrg", TWord::ClVmrg},
    {"clbrdrt", TWord::ClBrdrT},
    {"clbrdrl", TWord::ClBrdrL},
    {"clbrdrb", TWord::ClBrdrB},
    {"clbrdrr", TWord::ClBrdrR},
    {"clcbpat", TWord::ClCbPat},
    {"clvertalt", TWord::ClVertAlT},
    {"clvertalc", TWord::ClVertAlC},
    {"clvertalb", TWord::ClVertAlB},
    {"cltxlrtb", TWord::ClTxLrTb},
    {"cltxtbrl", TWord::ClTxTbRl},
    {"cltxbtlr", TWord::ClTxBtLr},
    {"cltxlrtbv", TWord::ClTxLrTb},
    {"cltxtbrlv", TWord::ClTxTbRl},
    {"brdrs", TWord::BrdrS},
    {"brdrth", TWord::BrdrTh},
    {"brdrdb", TWord::BrdrDb},
    {"brdrdot", TWord::BrdrDot},
    {"brdrdash", TWord::BrdrDash},
    {"brdrnone", TWord::BrdrNone},
    {"brdrtbl", TWord::BrdrNone},
    // Styles Qt cannot draw get the nearest it can.
    {"brdrhair", TWord::BrdrS},
    {"brdrwavy", TWord::BrdrS},
    {"brdremboss", TWord::BrdrS},
    {"brdrengrave", TWord::BrdrS},
    {"brdrframe", TWord::BrdrS},
    {"brdrinset", TWord::BrdrS},
    {"brdroutset", TWord::BrdrS},
    {"brdrtriple", TWord::BrdrDb},
    {"brdrwavydb", TWord::BrdrDb},
    {"brdrtnthsg", TWord::BrdrDb},
    {"brdrthtnsg", TWord::BrdrDb},
    {"brdrtnthtnsg", TWord::BrdrDb},
    {"brdrtnthmg", TWord::BrdrDb},
    {"brdrthtnmg", TWord::BrdrDb},
    {"brdrtnthtnmg", TWord::BrdrDb},
    {"brdrtnthlg", TWord::BrdrDb},
    {"brdrthtnlg", TWord::BrdrDb},
    {"brdrtnthtnlg", TWord::BrdrDb},
    {"brdrdashsm", TWord::BrdrDash},
    {"brdrdashd", TWord::BrdrDash},
    {"brdrdashdd", TWord::BrdrDash},
    {"brdrdashdotstr", TWord::BrdrDash},
    {"brdrbtw", TWord::BrdrBtw},
    {"brdrbar", TWord::BrdrBar},
    {"brdrw", TWord::BrdrW},
    {"brdrcf", TWord::BrdrCf},
    {"brdrt", TWord::BrdrT},
    {"brdrb", TWord::BrdrB},
    {"brdrl", TWord::BrdrL},
    {"brdrr", TWord::BrdrR},
    {"box", TWord::Box},
    {"brsp", TWord::BrSp},
    {"trbrdrt", TWord::TrBrdrT},
    {"trbrdrl", TWord::TrBrdrL},
    {"trbrdrb", TWord::TrBrdrB},
    {"trbrdrr", TWord::TrBrdrR},
    {"trbrdrh", TWord::TrBrdrH},
    {"trbrdrv", TWord::TrBrdrV},
    {"trpaddt", TWord::TrPadd},
    {"trpaddl", TWord::TrPadd},
    {"trpaddb", TWord::TrPadd},
    {"trpaddr", TWord::TrPadd},
    {"trpaddft", TWord::TrPaddUnit},
    {"trpaddfl", TWord::TrPaddUnit},
    {"trpaddfb", TWord::TrPaddUnit},
    {"trpaddfr", TWord::TrPaddUnit},
    {"clpadt", TWord::ClPad},
    {"clpadl", TWord::ClPad},
    {"clpadb", TWord::ClPad},
    {"clpadr", TWord::ClPad},
    {"clpadft", TWord::ClPadUnit},
    {"clpadfl", TWord::ClPadUnit},
    {"clpadfb", TWord::ClPadUnit},
    {"clpadfr", TWord::ClPadUnit},
    {"trrh", TWord::TrRh},
    {"trwWidth", TWord::TrwWidth},
    {"trftsWidth", TWord::TrftsWidth},
    {"clwWidth", TWord::ClwWidth},
    {"clftsWidth", TWord::ClftsWidth},
    {"cbpat", TWord::CbPat},
    {"cfpat", TWord::CfPat},
    {"shading", TWord::Shading},
    {"fcharset", TWord::FCharset},
    {"red", TWord::Red},
    {"green", TWord::Green},
    {"blue", TWord::Blue},
    {"levelnfc", TWord::LevelNfc},
    {"levelnfcn", TWord::LevelNfcN},
    {"levelstartat", TWord::LevelStartAt},
    {"levelfollow", TWord::LevelFollow},
    {"leveljc", TWord::LevelJc},
    {"leveljcn", TWord::LevelJc},
    {"listoverridestartat", TWord::ListOverrideStartAt},
    {"listid", TWord::ListId},
    {"pnlvlblt", TWord::PnLvlBlt},
    {"pnlvlbody", TWord::PnLvlBody},
    {"pnlvlcont", TWord::PnLvlCont},
    {"pnlvl", TWord::PnLvl},
    {"pndec", TWord::PnDec},
    {"pnucrm", TWord::PnUcRm},
    {"pnlcrm", TWord::PnLcRm},
    {"pnucltr", TWord::PnUcLtr},
    {"pnlcltr", TWord::PnLcLtr},
    {"pnstart", TWord::PnStart},
    {"pnindent", TWord::PnIndent},
    {"pnf", TWord::PnF},
    {"pngblip", TWord::PngBlip},
    {"jpegblip", TWord::JpegBlip},
    {"emfblip", TWord::EmfBlip},
    {"wmetafile", TWord::WMetafile},
    {"macpict", TWord::MacPict},
    {"dibitmap", TWord::DibitMap},
    {"wbitmap", TWord::WBitmap},
    {"picw", TWord::PicW},
    {"pich", TWord::PicH},
    {"picwgoal", TWord::PicWGoal},
    {"pichgoal", TWord::PicHGoal},
    {"picscalex", TWord::PicScaleX},
    {"picscaley", TWord::PicScaleY},
    {"shpleft", TWord::ShpLeft},
    {"shptop", TWord::ShpTop},
    {"shpright", TWord::ShpRight},
    {"shpbottom", TWord::ShpBottom},
    {"fftype", TWord::FfType},
    {"ffres", TWord::FfRes},
    {"ffdefres", TWord::FfDefRes},
};

// The side a word ending in t, l, b or r names (\trpaddl, \clpadfb, ...).
int SideOfLetter(char letter)
{
    switch (letter) {
    case 'l':
        return SideLeft;
    case 'b':
        return SideBottom;
    case 'r':
        return SideRight;
    // Top also serves for letters other than the four, so the result is a valid index in each
    // case.
    default:
        return SideTop;
    }
}

TWord LookUp(const QByteArray& word)
{
    // Built once, at the first call, and only read afterwards. Names are compared with their case,
    // which "trwWidth" and "mmathPr" depend on.
    static const QHash<QByteArray, TWord> table = [] {
        QHash<QByteArray, TWord> hash;
        for (const auto& entry : WordTable)
            hash.insert(QByteArray(entry.Name), entry.Word);
        return hash;
    }();
    return table.value(word, TWord::Unknown);
}

// What \plain resets: its defaults are the default font at 24 half-points, or 12 points. Code that
// changes a member must also set FCharDirty, or CharFormat() goes on returning the old format.
struct TCharProps {
    // A key of FFonts; -1 stands for the document's default font.
    int Font = -1;
    int Size = 24; // half-points
    bool Bold = false;
    bool Italic = false;
    bool Strike = false;
    bool Hidden = false;
    bool Protected = false;
    bool Caps = false;
    bool SmallCaps = false;
    int Underline = 0; // 0 none, else a QTextCharFormat::UnderlineStyle
    int VPos = 0; // 1 super, 2 sub
    // An index into the colour table; 0 means no colour of its own, see ColorAt().
    int Color = 0;
    int Background = 0;
};

// The old form of numbering, given in a \pn group of the paragraph itself. ListRef() uses it only
// when the paragraph names no list override.
struct TPnProps {
    int Style = 0; // 0 none, else a QTextListFormat::Style (those are negative)
    int Level = 0;
    int Start = 1;
    int Indent = 0;
    int Font = -1;
    bool Continue = false; // \pnlvlcont: no label, the item goes on
    QString Before;
    QString After;
};

// What \pard resets. Lengths are in twips and become points in BlockFormat().
struct TParaProps {
    int Left = 0;
    int Right = 0;
    int First = 0;
    int Before = 0;
    int After = 0;
    // 0 leaves the line height alone, a negative value is an exact height, a positive one a
    // minimum or, with LineMult, a proportion.
    int Line = 0;
    bool LineMult = false;
    Qt::Alignment Align = Qt::AlignLeft;
    bool Keep = false;
    bool KeepNext = false;
    bool WidowControl = false;
    bool PageBreakBefore = false;
    bool InTable = false;
    // The nesting level, which counts only while InTable is set.
    int Itap = 1;
    TRTFBorder Borders[TParagraphBorders::Lines]; // by TRTFSide, then between and bar
    QColor Background; // \cbpat
    QColor Pattern; // \cfpat
    int Shading = 0; // \shading, hundredths of a percent of Pattern over Background
    int ListOverride = 0;
    int ListLevel = 0;
    bool HasIndents = false; // \li or \fi given: a list level's indents do not apply
    int Style = 0; // \s
    bool ContextualSpace = false; // no space between it and a neighbour of its style
    TPnProps Pn;
    QList<QTextOption::Tab> Tabs;
    // The kind and leader of the next tab stop: \tqr, \tldot and the like come before the \tx that
    // uses them up.
    QTextOption::TabType TabType = QTextOption::LeftTab;
    QString TabLeaders; // one per Tabs entry, see Prop::TabLeaders
    QChar TabLeader = QLatin1Char(' ');
};

// What one open group holds. PushGroup copies it whole and PopGroup throws the copy away, so
// formatting ends with its group. Whatever has to outlive the group is carried up by
// EndDestination or kept in TReaderRun.
struct TState {
    TDest Dest = TDest::Text;
    // The builder's handle of the text being written: the body, a header or footer, a note or a
    // text box.
    int Story = 0;
    // The innermost open field as an index into FFields, -1 outside fields. Inner groups inherit
    // it.
    int Field = -1;
    int Note = -1; // in FNotes
    int Uc = 1;
    // Set by "\*" and taken back by the next control word, whose group is then skipped if the word
    // is unknown.
    bool Star = false;
    TCharProps Char;
    TParaProps Para;
};

// A note being read: its reference goes into Story when its group ends.
struct TNoteRead {
    int Index = 0; // in the document
    // The story the reference stands in, not the note's own text.
    int Story = 0;
    bool AutoNumber = false;
    // The format of the reference, taken before the note's own text can change anything.
    QTextCharFormat Mark;
    int Number = 0; // 0 until given
};

// The number format of a \ftnnXX or \aftnnXX word.
int NoteFormatOfWord(const QByteArray& word)
{
    // The numbers are those StyleOfNfc() knows too: "ftnnruc" ends in "ruc" and gives 1,
    // upper-case Roman; "ftnnar" matches none and gives 0, decimal.
    if (word.endsWith("ruc"))
        return 1;
    if (word.endsWith("rlc"))
        return 2;
    if (word.endsWith("auc"))
        return 3;
    if (word.endsWith("alc"))
        return 4;
    return 0;
}

struct TFontEntry {
    QString Name;
    int CodePage = 0;
};

// One level of a list as \listlevel describes it. Left and First are in twips; Text and Numbers
// stay as they were read until LevelTemplate() resolves them.
struct TListLevelDef {
    int Nfc = 0;
    int Start = 1;
    int Left = 0;
    int First = 0;
    int Follow = 0;
    int Align = 0;
    int Font = -1;
    int Size = 0; // \fs of the label in half-points; 0 where the level gives none
    QString Text; // the level text: first character the length, then text and placeholders
    QString Numbers; // the positions of the placeholders in Text, one character each
    bool HasNumbers = false;
};

struct TListDef {
    std::vector<TListLevelDef> Levels;
    int Id = 0;
};

// A list override (\listoverride): the list it uses and the levels it changes.
struct TListOverrideDef {
    int ListId = 0;
    int Ls = 0;
    int Levels = 0; // \lfolevel groups read
    // -1 means that the override leaves the level's start number as it is; 0 is a start number
    // like others.
    std::array<int, 9> Starts{-1, -1, -1, -1, -1, -1, -1, -1, -1};
    std::array<bool, 9> Replaced{};
    std::array<TListLevelDef, 9> Formats;
    bool StartAt = false; // of the \lfolevel being read
};

// A form field's type as \fftype gives it.
enum class TFormType { None, Text, CheckBox, DropDown };

// A field while its group is open. EndField decides from it what to add when the field ends, then
// drops it from FFields.
struct TField {
    QString Instruction;
    int Id = 0;
    // Set when text arrives inside the field. Without it EndField adds an invisible placeholder,
    // so that the field is not lost.
    bool HadResult = false;
    bool Picture = false;
    TFormType Form = TFormType::None;
    int Result = 25; // \ffres; 25 is "none": the default \ffdefres holds
    int Default = 0;
    QStringList Items; // of a drop-down list

    // What a check box or drop-down list shows; empty for other fields.
    QString FormText() const
    {
        // With Result 25 and Default 1 a check box takes 1 and shows the crossed box U+2612;
        // Result 0 wins over that default and shows the empty box U+2610.
        const int value = Result != 25 ? Result : Default;
        if (Form == TFormType::CheckBox)
            return QString(QChar(value != 0 ? 0x2612 : 0x2610));
        if (Form == TFormType::DropDown && value >= 0 && value < Items.size())
            return Items.at(value);
        return QString();
    }
};

// A picture while its group is open. The goal sizes are twips, the scales percent; what PicW and
// PicH measure depends on the type, see AddPicture().
struct TPicture {
    TWord Type = TWord::Unknown;
    int PicW = 0, PicH = 0, GoalW = 0, GoalH = 0, ScaleX = 100, ScaleY = 100;
    QByteArray Data;
    // The first half of a byte whose second hexadecimal digit has not come yet, -1 when none
    // waits. It is kept here because the pair may be split between two tokens.
    int Nibble = -1;
};

// The shape being read, with its edges in twips. The reader has just one, so a \shp inside another
// starts it afresh.
struct TShape {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    QString PropName;
    QString PropValue;
};

// Numbers fields across all runs in the process, so that fields inserted into a document do not
// take the ids of those this reader gave it before.
std::atomic<int> gNextFieldId{0};

QTextListFormat::Style StyleOfNfc(int nfc)
{
    switch (nfc) {
    case 1:
        return QTextListFormat::ListUpperRoman;
    case 2:
        return QTextListFormat::ListLowerRoman;
    case 3:
        return QTextListFormat::ListUpperAlpha;
    case 4:
        return QTextListFormat::ListLowerAlpha;
    case 23:
        return QTextListFormat::ListDisc;
    case 255:
        // A level without a number: Qt gets the undefined style, which has no label.
        return QTextListFormat::ListStyleUndefined;
    default:
        return QTextListFormat::ListDecimal;
    }
}

// For INCLUDEPICTURE "C:\\pics\\a.png" \d the part after the first word starts with a quote, the
// text up to the next quote is taken, and the doubled backslashes become single: C:\pics\a.png.
QString FirstArgument(const QString& instruction)
{
    // The first argument of a field instruction, quoted or not; "\\" stands for "\".
    const QString rest = instruction.trimmed().section(QLatin1Char(' '), 1).trimmed();
    QString argument;
    if (rest.startsWith(QLatin1Char('"'))) {
        const qsizetype end = rest.indexOf(QLatin1Char('"'), 1);
        // A missing closing quote takes the rest; mid() reads -1 as "to the end".
        argument = rest.mid(1, end < 0 ? -1 : end - 1);
    } else {
        qsizetype i = 0;
        // For HYPERLINK \l "top" the loop steps over the switch and the spaces behind it, and the
        // quoted word top is left.
        while (i < rest.size() && rest[i] == QLatin1Char('\\')) {
            // switches before the argument: "\d", "\l"
            i = rest.indexOf(QLatin1Char(' '), i);
            // Nothing but switches: there is no argument.
            if (i < 0)
                return QString();
            while (i < rest.size() && rest[i] == QLatin1Char(' '))
                ++i;
        }
        const QString tail = rest.mid(i);
        if (tail.startsWith(QLatin1Char('"'))) {
            const qsizetype end = tail.indexOf(QLatin1Char('"'), 1);
            argument = tail.mid(1, end < 0 ? -1 : end - 1);
        } else {
            argument = tail.section(QLatin1Char(' '), 0, 0);
        }
    }
    argument.replace(QLatin1String("\\\\"), QLatin1String("\\"));
    return argument;
}

// The state of one Read or Insert call. It is made anew for each, so fonts, lists and colours of
// one input do not reach the next.
class TReaderRun {
public:
    TReaderRun(const TReadOptions& options, TReportDocument& document, QIODevice& device, TReadReport& report)
        : FOptions(options), FDocument(document), FTokens(device), FReport(report)
    {
    }

    void Run(QTextCursor cursor, bool insert);
    void NoteTrailingInput();

private:
    TState& Top() { return FStates.back(); }
    void PushGroup();
    void PopGroup();
    void EndDestination(const TState& ended);
    void Word(const QByteArray& word, bool hasParam, int param);
    void Symbol(char symbol);
    void Bytes(const QByteArray& bytes);
    void FlushBytes();
    void Text(const QString& text);
    void StoryText(const QString& text);
    void SetDest(TDest dest);
    void SkipGroup(const char* note);
    void Destination(TWord word);
    void EndParagraph();
    void SectionChanged();
    void StoreFirstColumns();
    int CurrentCodePage();
    QTextCharFormat CharFormat();
    QTextBlockFormat BlockFormat() const;
    TRTFListRef ListRef(std::optional<std::pair<int, int>>& indents);
    TListLevelDef* CurrentLevel();
    void Border(TWord word, int param);
    void SetRowDefLevel();
    TRTFRowDef& RowDef();
    void AddPicture();
    void OpenHeaderFooter(THeaderFooterKind kind);
    void OpenNote();
    void EndNote(const TState& ended);
    QString NoteNumber(int note);
    void NoteNumberMark();
    void FlushNoteNumber();
    void EndField(const TState& ended);
    void AddLinkedPicture(const QString& file);
    QColor ColorAt(int index) const;
    int Clamp(int value, int low, int high) { return std::clamp(value, low, high); }

    const TReadOptions& FOptions;
    TReportDocument& FDocument;
    TRTFTokenizer FTokens;
    TReadReport& FReport;
    TRTFBuilder FBuilder;
    // Inserting into an existing document: page set-up, headers, variables and numbering of the
    // input are then left aside.
    bool FInsert = false;

    std::vector<TState> FStates;
    // Groups open beyond the depth limit. They have no state of their own, so their closing braces
    // are only counted down.
    int FOverflowDepth = 0;
    int FSkipChars = 0;
    // Raw bytes not decoded yet. Text and \'hh escapes gather here together, because a character
    // of a double-byte code page may be split between them.
    QByteArray FPendingBytes;

    int FAnsiCodePage = 1252;
    int FDefaultFont = 0;
    QHash<int, TFontEntry> FFonts;
    TFontEntry FFontEntry;
    // The \fN of the font entry being read, -1 when it has none or has been stored already.
    int FFontNumber = -1;
    std::vector<QColor> FColors;
    int FRed = 0, FGreen = 0, FBlue = 0;
    bool FColorSet = false;
    std::vector<TListDef> FLists;
    QHash<int, TListOverrideDef> FOverrides; // by \ls
    TListOverrideDef FOverride;
    // Points into FLists or FOverride, so it is valid only inside the level's group;
    // EndDestination clears it.
    TListLevelDef* FLevel = nullptr; // the \listlevel being read
    int FPnList = 0; // numbers the runs of old-style numbered paragraphs
    // Whether the last numbered or plain paragraph had old-style numbering. If so, an equal one
    // continues its list.
    bool FLastWasPn = false;
    TPnProps FLastPn;

    std::vector<TField> FFields;
    // The last paragraph ended, when it has \contextualspace.
    struct TContextual {
        int Story = -1;
        int Level = 0;
        int Style = 0;
    } FLastContextual;
    TPicture FPicture;
    TShape FShape;
    QString FDocVarName, FDocVarValue;
    int FDocVarParts = 0;

    // Indexed by nesting level from 1 on; entry 0 only spares the subtraction. The vector keeps
    // its size, so FBorder may point into it.
    std::vector<TRTFRowDef> FRowDefs = std::vector<TRTFRowDef>(TRTFBuilder::MaxTableDepth + 1);
    int FRowLevel = 1;
    TRTFCellDef FCellDef;
    TRTFBorder* FBorder = nullptr; // a cell's or row's border
    // The line of the paragraph border words go to: a TParagraphBorders line, or AllSides.
    int FParaBorder = -1;
    static constexpr int AllSides = TParagraphBorders::Lines;
    // Takes border words that come while no line is chosen, so that Border() needs no case for
    // them.
    TRTFBorder FIgnoredBorder;

    bool FFirstSection = true;
    bool FWidowControl = false; // \widowctrl: the paragraphs' default
    bool FSectionBreak = false;
    // The set-up of the section being read and the document's page set-up that \sectd
    // returns to; a later section's set-up goes to its first paragraph or table.
    TSectionSetup FSection;
    TSectionSetup FDocumentPage;
    // The section's set-up can still go to its first paragraph or table; SectionChanged() clears
    // it once that has been read.
    bool FSectionPending = false;
    // The kinds of header and footer the section being read has brought.
    std::array<bool, 6> FSectionHeaderFooter{};
    int FColumnNumber = 0; // \colno: the column \colw and \colsr describe, from 0
    // The cached FCharFormat no longer fits the state. Set whenever a group ends or a character
    // property, story or field changes.
    bool FCharDirty = true;
    bool FGroupStart = false;
    QTextCharFormat FCharFormat;
    int FBodyStory = 0;

    std::vector<TNoteRead> FNotes;
    // Notes numbered so far: footnotes first, endnotes second.
    std::array<int, 2> FNoteCounts{};
    // A \chftn outside a note waits for the note that follows it.
    bool FPendingNoteNumber = false;
    int FPendingNoteStory = 0;
    QTextCharFormat FPendingNoteFormat;
};

// What follows the document's last "}" is not read; line ends and NUL padding after it are
// usual, anything else means the braces did not pair up as the writer meant.
void TReaderRun::NoteTrailingInput()
{
    bool text = false;
    int depth = 0;
    for (TRTFToken token = FTokens.Next(); token.Kind != TRTFToken::TKind::End; token = FTokens.Next()) {
        // A brace that closes nothing here has no partner in the document. After a "{" the depth
        // is above 0 and its "}" is taken as a pair.
        if (token.Kind == TRTFToken::TKind::GroupClose && depth == 0)
            FReport.Note(QStringLiteral("unbalanced \"}\""));
        else if (token.Kind == TRTFToken::TKind::GroupClose)
            --depth;
        else if (token.Kind == TRTFToken::TKind::GroupOpen && ++depth > 0)
            text = true;
        else if (token.Kind != TRTFToken::TKind::Text
            || !std::all_of(token.Text.begin(), token.Text.end(),
                [](char c) { return c == '\0' || c == ' ' || c == '\t' || c == '\r' || c == '\n'; }))
            text = true;
    }
    if (text)
        FReport.Note(QStringLiteral("text after the document's last \"}\" ignored"));
}

void TReaderRun::Run(QTextCursor cursor, bool insert)
{
    FInsert = insert;
    FColors.reserve(16);
    FBodyStory = FBuilder.OpenStory(cursor, insert);
    TState root;
    root.Dest = TDest::Ignore; // nothing before the first "{"
    root.Story = FBodyStory;
    // The stack keeps two entries below the inner groups: this root, and the document's own group
    // once "{" has come. The size checks against 2 further down rest on that.
    FStates.push_back(root);
    bool started = false;
    bool ended = false;
    bool closed = false;
    while (!ended) {
        TRTFToken token = FTokens.Next();
        // The waiting bytes belong to the font and group in force before this token. Decoded
        // later, they might get another code page or land in another destination.
        if (token.Kind != TRTFToken::TKind::Text && token.Kind != TRTFToken::TKind::HexByte)
            FlushBytes();
        // "\*" marks a destination only as the first thing in its group.
        const bool groupStart = FGroupStart;
        FGroupStart = token.Kind == TRTFToken::TKind::GroupOpen;
        switch (token.Kind) {
        case TRTFToken::TKind::End:
            ended = true;
            break;
        case TRTFToken::TKind::GroupOpen:
            // The first "{" opens the document: the root stops ignoring text, and its copy becomes
            // the document's group.
            if (!started) {
                started = true;
                Top().Dest = TDest::Text;
                FStates.push_back(Top());
                continue;
            }
            PushGroup();
            break;
        case TRTFToken::TKind::GroupClose:
            // Flattened groups close first, since they are the innermost.
            if (FOverflowDepth > 0) {
                --FOverflowDepth;
            } else if (FStates.size() > 2) {
                PopGroup();
            } else if (FStates.size() == 2) {
                ended = true; // the end of the document's group
                closed = true;
                NoteTrailingInput();
            } else {
                FReport.Note(QStringLiteral("unbalanced \"}\""));
            }
            break;
        case TRTFToken::TKind::ControlWord:
            Word(token.Word, token.HasParameter, token.Parameter);
            break;
        case TRTFToken::TKind::ControlSymbol:
            if (token.Word.at(0) == '*') {
                // The star waits in the state for the control word that follows; Word() reads and
                // clears it.
                Top().Star = groupStart;
                FGroupStart = groupStart;
                break;
            }
            Symbol(token.Word.at(0));
            break;
        case TRTFToken::TKind::Text:
            Bytes(token.Text);
            break;
        case TRTFToken::TKind::HexByte:
            // Picture data is plain hexadecimal without escapes, so an escape inside it is not
            // part of the picture.
            if (Top().Dest == TDest::Picture)
                break;
            if (FSkipChars > 0) {
                --FSkipChars;
                break;
            }
            FPendingBytes.append(static_cast<char>(token.Byte));
            break;
        }
    }
    FlushBytes();
    if (!started)
        FReport.Note(QStringLiteral("no RTF group"));
    // Has to be checked before the loop below closes the open groups.
    if ((started && !closed) || FStates.size() > 2 || FOverflowDepth > 0)
        FReport.Note(QStringLiteral("input ended inside a group"));
    // Groups the input left open are ended as if their braces had come, so that a picture, note or
    // field cut off at the end is still handed over.
    while (FStates.size() > 2)
        PopGroup();
    FlushNoteNumber();
    // The last paragraph often has no \par of its own. Empty text adds no paragraph here.
    if (FBuilder.HasPendingText(FBodyStory))
        EndParagraph();
    FBuilder.Finish();
    // \sect stores the first section's columns. A document with a single section gets here without
    // it, and needs the body finished so that its first paragraph is there.
    if (FFirstSection)
        StoreFirstColumns();
    if (FTokens.RefusedWords() > 0)
        FReport.Note(QStringLiteral("control words longer than %1 letters refused: %2")
                         .arg(TRTFTokenizer::MaxWordLength)
                         .arg(FTokens.RefusedWords()));
    if (FTokens.BadHexEscapes() > 0)
        FReport.Note(QStringLiteral("malformed \\' escapes skipped: %1").arg(FTokens.BadHexEscapes()));
}

// A later section's set-up, given to its first paragraph or table until that is read.
void TReaderRun::SectionChanged()
{
    if (!FSectionPending)
        return;
    // No pending properties means that the section's first paragraph or table has taken them.
    // Later section words then come too late to change where the set-up is stored.
    if (!FBuilder.HasPendingProperties(FBodyStory)) {
        FSectionPending = false;
        return;
    }
    TSectionSetup setup = FSection;
    if (FOptions.IgnorePageSize) {
        setup.Page.PageWidth = FDocument.Header.PageWidth;
        setup.Page.PageHeight = FDocument.Header.PageHeight;
        setup.Page.Landscape = FDocument.Header.Landscape;
    }
    // Everything but the paper size comes from the document's header, so the size and orientation
    // read for this section are put back.
    if (FOptions.IgnorePageMargins) {
        const TPageHeader page = setup.Page;
        setup.Page = FDocument.Header;
        setup.Page.PageWidth = page.PageWidth;
        setup.Page.PageHeight = page.PageHeight;
        setup.Page.Landscape = page.Landscape;
    }
    QTextFormat format;
    // Stored anew after each section word: a later call replaces what an earlier one had pending,
    // so the paragraph gets the state after the last word.
    setup.Store(format);
    FBuilder.AddPendingProperties(FBodyStory, format);
    // \sect has already asked for a new page, which these two kinds of section do not start.
    if (setup.Break == TSectionBreak::Continuous || setup.Break == TSectionBreak::Column)
        FBuilder.CancelPageBreak(FBodyStory);
    else
        FBuilder.PageBreak(FBodyStory);
}

// The first section's columns go to the body's first paragraph or table.
void TReaderRun::StoreFirstColumns()
{
    // An insertion leaves the columns of the document it goes into alone.
    if (FInsert || !FSection.HasColumns())
        return;
    QTextDocument& body = FDocument.Body();
    const auto first = body.rootFrame()->begin();
    if (first.atEnd())
        return;
    // Whichever comes first in the body carries the columns: a table in its table format,
    // otherwise a paragraph in its block format. Another kind of frame gets nothing.
    if (auto* table = qobject_cast<QTextTable*>(first.currentFrame())) {
        QTextTableFormat format = table->format();
        FSection.StoreColumns(format);
        table->setFormat(format);
    } else if (!first.currentFrame()) {
        QTextCursor cursor(first.currentBlock());
        QTextBlockFormat format = cursor.blockFormat();
        FSection.StoreColumns(format);
        cursor.setBlockFormat(format);
    }
}

void TReaderRun::PushGroup()
{
    FSkipChars = 0;
    // Bounds the memory that deeply nested input can take. Beyond the limit the words of inner
    // groups act on the last group that was kept, and stay in force there.
    if (FStates.size() >= static_cast<size_t>(TRTFReader::MaxGroupDepth)) {
        ++FOverflowDepth;
        FReport.Note(QStringLiteral("groups nested deeper than %1 flattened").arg(TRTFReader::MaxGroupDepth));
        return;
    }
    FStates.push_back(Top());
    TState& state = Top();
    // A "\*" belongs to the group it stands in, not to the groups inside.
    state.Star = false;
    switch (state.Dest) {
    case TDest::DocVar:
        state.Dest = TDest::DocVarPart;
        ++FDocVarParts;
        break;
    case TDest::FontTable:
        state.Dest = TDest::FontEntry;
        // A font without an \fN has no number to be found by, and the check against -1 in
        // EndDestination drops it.
        FFontNumber = -1;
        FFontEntry = TFontEntry();
        break;
    default:
        break;
    }
}

void TReaderRun::SkipGroup(const char* note)
{
    if (note)
        FReport.Note(QString::fromLatin1(note));
    // The tokenizer passes over the rest of the group together with its "}", so no closing token
    // follows. The state is therefore popped here, and EndDestination does not run for it.
    if (!FTokens.SkipGroup())
        FReport.Note(QStringLiteral("input ended inside a group"));
    // References to the top state are dangling from here on: callers must return without touching
    // theirs.
    FStates.pop_back();
    FCharDirty = true;
}

void TReaderRun::PopGroup()
{
    FSkipChars = 0;
    // Moved out before the pop, because EndDestination needs the ended state as well as the one
    // that is on top again.
    const TState ended = std::move(FStates.back());
    FStates.pop_back();
    FCharDirty = true;
    // An inner group inherits its parent's destination. A group that only changed formatting is
    // equal in all three and ends nothing; a \pict group in body text differs in Dest and is
    // completed.
    const bool destinationEnds
        = ended.Dest != Top().Dest || ended.Story != Top().Story || ended.Field != Top().Field;
    if (destinationEnds)
        EndDestination(ended);
}

void TReaderRun::EndDestination(const TState& ended)
{
    switch (ended.Dest) {
    case TDest::FontEntry:
        FFontEntry.Name = FFontEntry.Name.trimmed();
        // The first font of a number wins. An entry that ended with ";" was stored by Text() and
        // has lost its number, so it is not added twice.
        if (FFontNumber >= 0 && !FFonts.contains(FFontNumber) && FFonts.size() < TRTFReader::MaxFonts)
            FFonts.insert(FFontNumber, FFontEntry);
        FFontNumber = -1;
        break;
    case TDest::ListLevel:
        // The label's font is known only now: \f in the level's group went to its character
        // properties like any other font change.
        if (FLevel && ended.Char.Font >= 0)
            FLevel->Font = ended.Char.Font;
        FLevel = nullptr;
        break;
    case TDest::LevelText:
    case TDest::LevelNumbers:
    case TDest::ListEntry:
        break;
    case TDest::LfoLevel:
        FOverride.StartAt = false;
        break;
    case TDest::ListOverride:
        // Ls 0 is left out because a paragraph's list override of 0 means that it has no list.
        if (FOverrides.size() < TRTFReader::MaxLists && FOverride.Ls > 0)
            FOverrides.insert(FOverride.Ls, FOverride);
        FOverride = TListOverrideDef();
        break;
    case TDest::Picture:
        AddPicture();
        break;
    case TDest::DocVar:
        // At the limit new names are refused, but a variable that exists already may still get a
        // new value.
        if (!FInsert && !FDocVarName.isEmpty()
            && (FDocument.RTFVariables.Count() < TRTFReader::MaxVariables
                || FDocument.RTFVariables.Contains(FDocVarName)))
            FDocument.RTFVariables.Set(FDocVarName, FDocVarValue);
        break;
    case TDest::ShapeProp:
        break;
    case TDest::PnGroup:
    case TDest::PnTextBefore:
    case TDest::PnTextAfter:
        // The group's state is gone, but the paragraph around it needs the numbering read in it.
        // The before and after texts climb up the same way, first into the \pn group.
        Top().Para.Pn = ended.Para.Pn;
        break;
    default:
        break;
    }
    if (ended.Story != Top().Story) {
        // A text box or a header or footer ends.
        if (FBuilder.HasPendingText(ended.Story)) {
            // The story still holds text without a \par, which becomes its last paragraph.
            TState& top = Top();
            // A note's last paragraph keeps the note's paragraph properties.
            const bool note = ended.Note != top.Note;
            // BlockFormat() and CharFormat() read the top state, so the ended story is lent to it
            // for this call and swapped back after it. Outside notes the paragraph takes the
            // properties of the surrounding text.
            std::swap(top.Story, const_cast<TState&>(ended).Story);
            if (note)
                std::swap(top.Para, const_cast<TState&>(ended).Para);
            FBuilder.EndParagraph(top.Story, BlockFormat(), CharFormat(), TRTFListRef(), 0);
            std::swap(top.Story, const_cast<TState&>(ended).Story);
            if (note)
                std::swap(top.Para, const_cast<TState&>(ended).Para);
        }
        // Only after the last paragraph is in the box.
        if (FBuilder.TextBoxDepth(ended.Story) > 0)
            FBuilder.EndTextBox(ended.Story);
    }
    // The field comes before the note, because a field opened inside a note adds its text to the
    // note's story.
    if (ended.Field != Top().Field && ended.Field >= 0)
        EndField(ended);
    if (ended.Note != Top().Note && ended.Note >= 0)
        EndNote(ended);
}

void TReaderRun::OpenNote()
{
    TState& state = Top();
    // A footnote has a place only where there is text; its reference would have nowhere to go
    // otherwise.
    if (state.Dest != TDest::Text) {
        SkipGroup(nullptr);
        return;
    }
    if (state.Note >= 0)
        return; // a note in a note is read as its text
    if (FDocument.NoteCount() >= TRTFReader::MaxNotes) {
        SkipGroup("notes beyond the limit left out");
        return;
    }
    TNoteRead note;
    note.Index = FDocument.AddNote(TNoteKind::Footnote);
    note.Story = state.Story;
    // \chftn before the \footnote group asks for an automatic number. It belongs to this note only
    // if it stood in the same story.
    note.AutoNumber = FPendingNoteNumber && FPendingNoteStory == state.Story;
    if (note.AutoNumber) {
        note.Mark = FPendingNoteFormat;
        FPendingNoteNumber = false;
    } else {
        // A number still waiting from another story is written out first, so that it does not
        // attach itself to this note.
        FlushNoteNumber();
        note.Mark = CharFormat();
    }
    // The state keeps the index and not a pointer, since FNotes may move its entries as it grows.
    FNotes.push_back(note);
    state.Note = static_cast<int>(FNotes.size()) - 1;
    state.Story = FBuilder.OpenStory(QTextCursor(&FDocument.Note(note.Index)), false);
    // The note's text starts with fresh paragraph properties, not with the indents, list or table
    // cell of the paragraph it hangs on.
    state.Para = TParaProps();
    FCharDirty = true;
}

QString TReaderRun::NoteNumber(int note)
{
    TNoteRead& read = FNotes[static_cast<size_t>(note)];
    const bool end = FDocument.NoteKind(read.Index) == TNoteKind::Endnote;
    // The number is given at the first call and then kept, so the mark in the note and the
    // reference in the text agree, whichever asks first.
    if (read.Number == 0)
        read.Number = ++FNoteCounts[end ? 1 : 0];
    const TNoteNumbering& numbering = end ? FDocument.EndnoteNumbering : FDocument.FootnoteNumbering;
    // The count starts at 1, so the first note with a start of 5 shows 1 + 5 - 1 = 5.
    return TListLabels::NumberText(read.Number + numbering.Start - 1, numbering.Format);
}

void TReaderRun::NoteNumberMark()
{
    TState& state = Top();
    if (state.Dest != TDest::Text)
        return;
    // The story differs from that of the reference, so this \chftn stands in the note's own text
    // and repeats its number there.
    if (state.Note >= 0 && FNotes[static_cast<size_t>(state.Note)].Story != state.Story) {
        QTextCharFormat format = CharFormat();
        format.setProperty(Prop::NoteAutoNumber, true);
        FBuilder.AddText(state.Story, NoteNumber(state.Note), format);
        return;
    }
    // Outside a note nothing is written yet: OpenNote() may claim the number for the \footnote
    // group that follows, and other text or the paragraph's end writes it out.
    FlushNoteNumber();
    FPendingNoteNumber = true;
    FPendingNoteStory = state.Story;
    FPendingNoteFormat = CharFormat();
}

void TReaderRun::FlushNoteNumber()
{
    // A \chftn no note follows shows the number the next footnote would get.
    if (!FPendingNoteNumber)
        return;
    // Cleared without raising the count, so the next real footnote still gets this number.
    FPendingNoteNumber = false;
    QTextCharFormat format = FPendingNoteFormat;
    format.setProperty(Prop::NoteAutoNumber, true);
    const TNoteNumbering& numbering = FDocument.FootnoteNumbering;
    FBuilder.AddText(FPendingNoteStory,
        TListLabels::NumberText(FNoteCounts[0] + numbering.Start, numbering.Format), format);
}

void TReaderRun::EndNote(const TState& ended)
{
    TNoteRead& note = FNotes[static_cast<size_t>(ended.Note)];
    QTextCharFormat format = note.Mark;
    format.setProperty(Prop::NoteRef, note.Index);
    // U+2060 is invisible and takes no width. It carries the reference of a note that has no
    // automatic number, since a format needs a character to sit on.
    QString mark(QChar(0x2060));
    if (note.AutoNumber) {
        format.setProperty(Prop::NoteAutoNumber, true);
        // NoteNumber() may give the number only now, after an \ftnalt in the note had its chance
        // to make it an endnote.
        mark = NoteNumber(ended.Note);
    }
    FBuilder.AddText(note.Story, mark, format);
}

void TReaderRun::EndField(const TState& ended)
{
    TField& field = FFields[ended.Field];
    const TFieldKind kind = FieldKindOf(field.Instruction);
    const QString formText = field.FormText();
    if (kind == TFieldKind::IncludePicture) {
        // A picture that came with the field has been added already; the linked file is read only
        // when there was none.
        if (!field.Picture)
            AddLinkedPicture(FirstArgument(field.Instruction));
    } else if (!formText.isEmpty()) {
        // A check box or list gets its text here, because \fldrslt is ignored for it.
        QTextCharFormat format = CharFormat();
        format.setProperty(Prop::FieldId, field.Id);
        format.setProperty(Prop::FieldInstruction, field.Instruction.trimmed());
        format.setProperty(Prop::FieldKind, static_cast<int>(kind));
        FBuilder.AddText(ended.Story, formText, format);
    } else if (!field.HadResult && !field.Instruction.trimmed().isEmpty()) {
        // A field without a result still has to stand in the text, so that its value can be filled
        // in later; the invisible character holds its id, kind and instruction.
        QTextCharFormat format = CharFormat();
        format.setProperty(Prop::FieldId, field.Id);
        format.setProperty(Prop::FieldInstruction, field.Instruction.trimmed());
        format.setProperty(Prop::FieldKind, static_cast<int>(kind));
        format.setProperty(Prop::FieldPlaceholder, true);
        FBuilder.AddText(ended.Story, QString(QChar(0x2060)), format);
    }
    // Drops this field and what was opened inside it. Fields are numbered by their depth in
    // FFields, so the next one takes the same index.
    FFields.resize(ended.Field);
}

void TReaderRun::SetDest(TDest dest)
{
    Top().Dest = dest;
}

int TReaderRun::CurrentCodePage()
{
    const TState& state = Top();
    // A font's own code page, from \cpg or \fcharset, goes before that of the document; 0 means
    // that the font gave none.
    if (state.Char.Font >= 0) {
        const auto it = FFonts.constFind(state.Char.Font);
        if (it != FFonts.cend() && it->CodePage != 0)
            return it->CodePage;
    }
    return FAnsiCodePage;
}

void TReaderRun::Bytes(const QByteArray& bytes)
{
    TState& state = Top();
    if (state.Dest == TDest::Picture) {
        for (const char byte : bytes) {
            const int c = static_cast<unsigned char>(byte);
            int value = -1;
            if (c >= '0' && c <= '9')
                value = c - '0';
            else if (c >= 'a' && c <= 'f')
                value = c - 'a' + 10;
            else if (c >= 'A' && c <= 'F')
                value = c - 'A' + 10;
            else if (c == ' ' || c == '\t')
                continue;
            // Bad characters are left out one by one and the digits around them are still paired,
            // so one of them does not end the picture.
            if (value < 0) {
                FReport.Note(QStringLiteral("bad hexadecimal picture data skipped"));
                continue;
            }
            // "4D" becomes 4 * 16 + 13 = 77, one byte, when the second digit arrives.
            if (FPicture.Nibble < 0) {
                FPicture.Nibble = value;
            } else {
                FPicture.Data.append(static_cast<char>(FPicture.Nibble * 16 + value));
                FPicture.Nibble = -1;
            }
        }
        return;
    }
    if (state.Dest == TDest::Skip || state.Dest == TDest::Ignore)
        return;
    qsizetype from = 0;
    if (FSkipChars > 0) {
        from = std::min<qsizetype>(FSkipChars, bytes.size());
        FSkipChars -= static_cast<int>(from);
    }
    FPendingBytes.append(bytes.constData() + from, bytes.size() - from);
}

void TReaderRun::FlushBytes()
{
    if (FPendingBytes.isEmpty())
        return;
    const QByteArray bytes = std::move(FPendingBytes);
    FPendingBytes.clear();
    // The bytes were taken out of the member first, because Text() runs on into other methods that
    // must not meet them again.
    Text(DecodeCodePage(CurrentCodePage(), bytes));
}

void TReaderRun::Text(const QString& text)
{
    TState& state = Top();
    switch (state.Dest) {
    case TDest::Text:
        StoryText(text);
        break;
    case TDest::FontTable:
    case TDest::FontEntry: {
        // A ";" ends the entry. "Arial;" stores the name without it; characters beyond 256 are
        // dropped.
        for (const QChar c : text) {
            if (c == QLatin1Char(';')) {
                FFontEntry.Name = FFontEntry.Name.trimmed();
                if (FFontNumber >= 0 && !FFonts.contains(FFontNumber) && FFonts.size() < TRTFReader::MaxFonts)
                    FFonts.insert(FFontNumber, FFontEntry);
                // Fonts listed without groups of their own: the next one starts afresh.
                FFontEntry = TFontEntry();
                FFontNumber = -1;
            } else if (FFontEntry.Name.size() < 256) {
                FFontEntry.Name.append(c);
            }
        }
        break;
    }
    case TDest::ColorTable:
        for (const QChar c : text) {
            if (c != QLatin1Char(';'))
                continue;
            // An entry without \red, \green or \blue gives an invalid colour, the automatic one.
            // In "\colortbl;\red255\green0\blue0;" entry 0 is automatic and entry 1 is red.
            if (static_cast<int>(FColors.size()) < TRTFReader::MaxColors)
                FColors.push_back(FColorSet ? QColor(FRed, FGreen, FBlue) : QColor());
            FRed = FGreen = FBlue = 0;
            FColorSet = false;
        }
        break;
    case TDest::LevelText:
        // The limit is checked before the text is added, so one piece may still carry the level
        // text past 64 characters; after that nothing more is taken.
        if (TListLevelDef* level = CurrentLevel(); level && level->Text.size() < 64)
            level->Text += text;
        break;
    case TDest::LevelNumbers:
        if (TListLevelDef* level = CurrentLevel(); level && level->Numbers.size() < 16)
            level->Numbers += text;
        break;
    case TDest::FieldInst:
        // The instruction often arrives in several pieces, with groups between them, and is put
        // together here.
        if (state.Field >= 0 && FFields[state.Field].Instruction.size() < 4096)
            FFields[state.Field].Instruction += text;
        break;
    case TDest::FormFieldItem:
        // The list is not empty here: \ffl added an empty item before it set this destination.
        if (QString& item = FFields[state.Field].Items.last(); item.size() < 256)
            item += text;
        break;
    case TDest::DocVarPart:
        // The first inner group is the name, later ones are the value: {\docvar {Name}{Value}}.
        if (FDocVarParts == 1 && FDocVarName.size() < 1024)
            FDocVarName += text;
        else if (FDocVarParts >= 2)
            FDocVarValue += text;
        break;
    case TDest::DocVar:
        // Text directly in the \docvar group counts as value once a name is there; spaces before
        // the name are dropped that way.
        if (!FDocVarName.isEmpty())
            FDocVarValue += text;
        break;
    case TDest::ShapePropName:
        if (FShape.PropName.size() < 256)
            FShape.PropName += text;
        break;
    case TDest::ShapePropValue:
        if (FShape.PropValue.size() < 256)
            FShape.PropValue += text;
        break;
    case TDest::PnTextBefore:
        if (state.Para.Pn.Before.size() < 32)
            state.Para.Pn.Before += text;
        break;
    case TDest::PnTextAfter:
        if (state.Para.Pn.After.size() < 32)
            state.Para.Pn.After += text;
        break;
    default:
        break;
    }
}

QColor TReaderRun::ColorAt(int index) const
{
    // An invalid colour means automatic, both for index 0 and for a number the table does not
    // have, so callers test isValid() before they use it.
    if (index <= 0 || index >= static_cast<int>(FColors.size()))
        return QColor();
    return FColors[index];
}

QTextCharFormat TReaderRun::CharFormat()
{
    // Text comes in many small pieces with equal formatting; the format is built again only after
    // a change.
    if (!FCharDirty)
        return FCharFormat;
    const TState& state = Top();
    const TCharProps& c = state.Char;
    QTextCharFormat format;
    if (!FOptions.IgnoreFonts) {
        // Text always names its font: the one asked for, else the default one.
        auto it = FFonts.constFind(c.Font >= 0 ? c.Font : FDefaultFont);
        if (it == FFonts.cend() || it->Name.isEmpty())
            it = FFonts.constFind(FDefaultFont);
        // The choice runs from the font asked for to the \deff font and then to the document's own
        // default, skipping fonts without a name.
        if (it != FFonts.cend() && !it->Name.isEmpty())
            format.setFontFamilies({it->Name});
        else
            format.setFontFamilies({FDocument.DefaultFont().family()});
    }
    // \fs counts half-points, so 21 gives 10.5 points.
    if (!FOptions.IgnoreFontSize)
        format.setFontPointSize(c.Size / 2.0);
    if (c.Bold)
        format.setFontWeight(QFont::Bold);
    if (c.Italic)
        format.setFontItalic(true);
    if (c.Strike)
        format.setFontStrikeOut(true);
    if (c.Underline != 0)
        format.setUnderlineStyle(static_cast<QTextCharFormat::UnderlineStyle>(c.Underline));
    if (c.VPos == 1)
        format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
    else if (c.VPos == 2)
        format.setVerticalAlignment(QTextCharFormat::AlignSubScript);
    // When both are set, full capitals win.
    if (c.Caps)
        format.setFontCapitalization(QFont::AllUppercase);
    else if (c.SmallCaps)
        format.setFontCapitalization(QFont::SmallCaps);
    if (!FOptions.IgnoreColorTable) {
        const QColor fg = ColorAt(c.Color);
        if (fg.isValid())
            format.setForeground(fg);
        const QColor bg = ColorAt(c.Background);
        if (bg.isValid())
            format.setBackground(bg);
    }
    if (c.Hidden)
        format.setProperty(Prop::Hidden, true);
    if (c.Protected)
        format.setProperty(Prop::Protected, true);
    if (state.Field >= 0) {
        // Characters of the innermost field's result.
        const TField& field = FFields[state.Field];
        // The instruction group comes before the result, so the text is complete by now and is
        // repeated on each piece of the result.
        const QString instruction = field.Instruction.trimmed();
        const TFieldKind kind = FieldKindOf(instruction);
        // A linked picture carries its file on the image itself, so text in such a field is marked
        // with nothing.
        if (kind != TFieldKind::IncludePicture) {
            format.setProperty(Prop::FieldId, field.Id);
            format.setProperty(Prop::FieldInstruction, instruction);
            format.setProperty(Prop::FieldKind, static_cast<int>(kind));
            if (kind == TFieldKind::Hyperlink) {
                format.setAnchor(true);
                format.setAnchorHref(FirstArgument(instruction));
            }
        }
    }
    FCharFormat = format;
    FCharDirty = false;
    return format;
}

void TReaderRun::StoryText(const QString& text)
{
    FlushNoteNumber();
    TState& state = Top();
    // Even an empty or invisible result counts: the field then needs no placeholder from EndField.
    if (state.Field >= 0)
        FFields[state.Field].HadResult = true;
    const QString fontName = FFonts.value(state.Char.Font >= 0 ? state.Char.Font : FDefaultFont).Name;
    if (IsSymbolFont(fontName)) {
        // Only text that the conversion changes takes this path; the rest keeps the symbol font.
        if (const QString drawn = SymbolFontText(text, fontName); drawn != text) {
            // A symbol font finds its glyphs by its own codes, not by Unicode: another font
            // draws them.
            QTextCharFormat format = CharFormat();
            if (!FOptions.IgnoreFonts) {
                // The default font may be a symbol font itself and could not draw the Unicode text
                // either, so the document's default is used then.
                const QString normal = FFonts.value(FDefaultFont).Name;
                format.setFontFamilies(
                    {normal.isEmpty() || IsSymbolFont(normal) ? FDocument.DefaultFont().family() : normal});
            }
            FBuilder.AddText(state.Story, drawn, format);
            return;
        }
    }
    FBuilder.AddText(state.Story, text, CharFormat());
}

QTextBlockFormat TReaderRun::BlockFormat() const
{
    const TParaProps& p = FStates.back().Para;
    QTextBlockFormat block;
    block.setLeftMargin(TwipsToPoints(p.Left));
    block.setRightMargin(TwipsToPoints(p.Right));
    block.setTextIndent(TwipsToPoints(p.First));
    block.setTopMargin(TwipsToPoints(p.Before));
    block.setBottomMargin(TwipsToPoints(p.After));
    block.setAlignment(p.Align);
    if (p.Line != 0) {
        // 240 is single spacing here: 360 with \slmult1 gives 360 * 100 / 240 = 150 percent.
        // Without it, 360 is a minimum of 18 points and -360 exactly 18 points.
        if (p.LineMult && p.Line > 0)
            block.setLineHeight(p.Line * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
        else if (p.Line > 0)
            block.setLineHeight(TwipsToPoints(p.Line), QTextBlockFormat::MinimumHeight);
        else
            block.setLineHeight(TwipsToPoints(-p.Line), QTextBlockFormat::FixedHeight);
    }
    if (p.Keep)
        block.setNonBreakableLines(true);
    if (p.KeepNext)
        block.setProperty(Prop::KeepWithNext, true);
    if (p.WidowControl)
        block.setProperty(Prop::WidowControl, true);
    if (p.PageBreakBefore)
        block.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    if (!p.Tabs.isEmpty())
        block.setTabPositions(p.Tabs);
    // Only a leader other than a space is worth storing. The string has one character for each tab
    // stop, so it is stored untrimmed and positions still match.
    if (!p.TabLeaders.trimmed().isEmpty())
        block.setProperty(Prop::TabLeaders, p.TabLeaders);
    for (int side = 0; side < TParagraphBorders::Lines; ++side) {
        const TRTFBorder& border = p.Borders[side];
        // SetSide() removes a line without width or style, so the four sides, between and bar may
        // all be passed on unchecked.
        TParagraphBorders::SetSide(
            block, side, {TwipsToPoints(border.Width), border.Style, border.Color, border.Space});
    }
    if (p.Background.isValid() || p.Shading > 0) {
        // \shading lays the pattern colour (black by default) over the background (white).
        const QColor back = p.Background.isValid() ? p.Background : QColor(Qt::white);
        const QColor front = p.Pattern.isValid() ? p.Pattern : QColor(Qt::black);
        const double f = p.Shading / 10000.0;
        // 2500 hundredths of a percent give f = 0.25: white under black becomes 255 * 0.75 = 191,
        // a light grey.
        const auto mix = [f](int a, int b) { return qRound(a * (1 - f) + b * f); };
        block.setBackground(QColor(
            mix(back.red(), front.red()), mix(back.green(), front.green()), mix(back.blue(), front.blue())));
    }
    return block;
}

TListLevelDef* TReaderRun::CurrentLevel()
{
    // Inside a list level, words such as \li, \fi and \levelstartat describe the level and not a
    // paragraph; callers take a null result as "not in a level".
    const TDest dest = Top().Dest;
    if (dest == TDest::ListLevel || dest == TDest::LevelText || dest == TDest::LevelNumbers)
        return FLevel;
    return nullptr;
}

namespace {

// The label text of a level with placeholders as U+0000..U+0008 (the level whose number
// goes there); the length in front and the ";" behind are left out.
QString LevelTemplate(const TListLevelDef& level, const QString& fontName)
{
    if (level.Text.isEmpty())
        return QString();
    // \leveltext\'02\'00.; is read as U+0002, U+0000, "." and ";". Without the length and the ";"
    // this leaves U+0000 and ".", which prints as "1.".
    QString text = level.Text.mid(1);
    if (text.endsWith(QLatin1Char(';')))
        text.chop(1);
    // The length in front has the last word, so characters behind it do not reach the label.
    text.truncate(level.Text.at(0).unicode());
    if (level.Nfc == 23) {
        // A bullet level's number placeholders print nothing; the rest is the bullet.
        text.removeIf([](QChar c) { return c.unicode() < 9; });
        return TListLabels::BulletText(text, fontName);
    }
    // \levelnumbers names the placeholders by their position in \leveltext (the length is
    // position 0); without it every character below 9 is one.
    QString result;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        // With \levelnumbers\'01; the character at i = 0 is a placeholder, since its position
        // counted from the length is 1.
        const bool listed = level.HasNumbers ? std::any_of(level.Numbers.cbegin(), level.Numbers.cend(),
                                [i](QChar n) { return n.unicode() == static_cast<char16_t>(i + 1); })
                                             : c < 9;
        // A listed position holding another character is kept as text. Control characters that are
        // no placeholders drop out, except the tab.
        if (listed && c < 9)
            result += QChar(c);
        else if (c >= 0x20 || c == u'\t')
            result += QChar(c);
    }
    return result;
}

// Words that set up the section being read.
bool IsSectionWord(TWord id)
{
    switch (id) {
    case TWord::PgWSxn:
    case TWord::PgHSxn:
    case TWord::LndscpSxn:
    case TWord::MargLSxn:
    case TWord::MargRSxn:
    case TWord::MargTSxn:
    case TWord::MargBSxn:
    case TWord::HeaderY:
    case TWord::FooterY:
    case TWord::Cols:
    case TWord::ColsX:
    case TWord::LineBetCol:
    case TWord::ColNo:
    case TWord::ColW:
    case TWord::ColSR:
    case TWord::TitlePg:
    case TWord::BinFSxn:
    case TWord::BinSxn:
    case TWord::SectD:
    case TWord::SbkNone:
    case TWord::SbkCol:
    case TWord::SbkPage:
    case TWord::SbkEven:
    case TWord::SbkOdd:
        return true;
    default:
        return false;
    }
}

} // namespace

// Finds the label of the paragraph about to end and, through indents, the left and first-line
// indent in twips that go with it. An empty result means a paragraph without a label. Call it once
// per paragraph: it also moves the count of old-style lists on.
TRTFListRef TReaderRun::ListRef(std::optional<std::pair<int, int>>& indents)
{
    TParaProps& p = Top().Para;
    TRTFListRef ref;
    indents.reset();
    const auto found = p.ListOverride > 0 ? FOverrides.constFind(p.ListOverride) : FOverrides.cend();
    const TListDef* def = nullptr;
    if (found != FOverrides.cend())
        for (const TListDef& list : FLists)
            if (list.Id == found->ListId)
                def = &list;
    if (def) {
        // A paragraph may name a level its list never described; it then gets the defaults of
        // TListLevelDef.
        const int level = std::clamp(p.ListLevel, 0, 8);
        const TListOverrideDef& over = *found;
        // Each level as the override leaves it.
        std::array<TListLevelDef, 9> levels;
        // The levels above are needed as well, because a label like "2.1." shows their numbers in
        // their own formats.
        for (int i = 0; i <= level; ++i) {
            if (over.Replaced[i])
                levels[i] = over.Formats[i];
            else if (i < static_cast<int>(def->Levels.size()))
                levels[i] = def->Levels[i];
            // After the replacement, so that a start number of the override also counts for a
            // level it formats anew.
            if (over.Starts[i] >= 0)
                levels[i].Start = over.Starts[i];
        }
        const TListLevelDef& current = levels[level];
        indents = std::pair(current.Left, current.First);
        QList<int> formats, starts;
        for (int i = 0; i <= level; ++i) {
            formats.append(levels[i].Nfc);
            starts.append(levels[i].Start);
        }
        const QString fontName = FFonts.value(current.Font).Name;
        // Levels are at most 8, so 16 keys per override keep them apart: override 3 at level 2
        // gives 50. The largest such key is below 0x40000000, where those of old-style lists
        // begin.
        ref.Key = p.ListOverride * 16 + level;
        ref.Format.setStyle(StyleOfNfc(current.Nfc));
        ref.Format.setIndent(0);
        ref.Format.setProperty(Prop::ListStart, current.Start);
        ref.Format.setProperty(Prop::ListLevel, level);
        ref.Format.setProperty(Prop::ListId, p.ListOverride);
        ref.Format.setProperty(Prop::ListNumberFormat, current.Nfc);
        ref.Format.setProperty(Prop::ListLevelText, LevelTemplate(current, fontName));
        ref.Format.setProperty(Prop::ListLevelFormats, QVariant::fromValue(formats));
        ref.Format.setProperty(Prop::ListLevelStarts, QVariant::fromValue(starts));
        ref.Format.setProperty(Prop::ListFollow, current.Follow);
        if (current.Align != 0)
            ref.Format.setProperty(Prop::ListAlign, current.Align);
        if (current.Size > 0)
            ref.Format.setProperty(Prop::ListLabelSize, current.Size / 2.0);
        const QString levelText = ref.Format.stringProperty(Prop::ListLevelText);
        if (current.Nfc == 23) {
            ref.Format.setProperty(Prop::ListBullet, levelText);
        } else {
            // Qt's own prefix and suffix, for the editor.
            const auto isPlaceholder = [](QChar c) { return c.unicode() < 9; };
            const auto first = std::find_if(levelText.cbegin(), levelText.cend(), isPlaceholder);
            const auto last = std::find_if(levelText.crbegin(), levelText.crend(), isPlaceholder);
            // For "(" placeholder ")" the prefix is "(" and the suffix ")". With several
            // placeholders only what stands before the first and behind the last is taken.
            if (first != levelText.cend()) {
                ref.Format.setNumberPrefix(QString(levelText.cbegin(), first - levelText.cbegin()));
                ref.Format.setNumberSuffix(QString(last.base(), levelText.cend() - last.base()));
            }
        }
        return ref;
    }
    const TPnProps& pn = p.Pn;
    // A list override, even one the list table lacks, wins over the old form.
    if (pn.Style == 0 || p.ListOverride > 0) {
        // A paragraph without old-style numbering ends the run, so a later one starts a new list.
        FLastWasPn = false;
        return ref;
    }
    // FLastWasPn stays as it is, so the numbering goes on after this paragraph.
    if (pn.Continue) {
        // Without a label, between the items of a list.
        if (pn.Indent > 0)
            indents = std::pair(pn.Indent, 0);
        return ref;
    }
    // Old-style numbered paragraphs count on while they follow one another alike.
    if (!FLastWasPn || pn.Style != FLastPn.Style || pn.Level != FLastPn.Level || pn.Start != FLastPn.Start)
        FPnList = (FPnList + 1) % 0x1000000;
    FLastWasPn = true;
    FLastPn = pn;
    // \pnlvl counts from 1, levels here from 0; a \pn that gave no level is raised to 0.
    const int level = std::clamp(pn.Level - 1, 0, 8);
    const bool bullet = pn.Style == QTextListFormat::ListDisc;
    QString text;
    int nfc = 23;
    if (bullet) {
        text = TListLabels::BulletText(pn.Before, FFonts.value(pn.Font).Name);
        // A bullet that cannot be shown falls back to the usual round one.
        if (text.isEmpty())
            text = QString(QChar(0x2022));
    } else {
        QTextListFormat numbered;
        numbered.setStyle(static_cast<QTextListFormat::Style>(pn.Style));
        nfc = TListLabels::NumberFormat(numbered);
        // The same form that LevelTemplate() gives: the level's number stands between the texts as
        // a placeholder character.
        text = pn.Before + QChar(static_cast<char16_t>(level)) + pn.After;
    }
    ref.Key = 0x40000000 + FPnList * 16 + level;
    ref.Format.setStyle(static_cast<QTextListFormat::Style>(pn.Style));
    ref.Format.setIndent(0);
    ref.Format.setProperty(Prop::ListStart, pn.Start);
    ref.Format.setProperty(Prop::ListLevel, level);
    // Negative, so that it cannot be taken for the number of a list override.
    ref.Format.setProperty(Prop::ListId, -FPnList);
    ref.Format.setProperty(Prop::ListNumberFormat, nfc);
    ref.Format.setProperty(Prop::ListLevelText, text);
    if (bullet) {
        ref.Format.setProperty(Prop::ListBullet, text);
    } else {
        ref.Format.setNumberPrefix(pn.Before);
        ref.Format.setNumberSuffix(pn.After);
    }
    // A hanging indent: the text moves in by \pnindent and the label stands back at the margin.
    if (pn.Indent > 0)
        indents = std::pair(pn.Indent, -pn.Indent);
    return ref;
}

// Ends the paragraph of the current story with its formats, list and table level. The state is
// left unchanged, so the next paragraph has the same properties until \pard or another word
// changes them.
void TReaderRun::EndParagraph()
{
    FlushNoteNumber();
    const TState& state = Top();
    // Level 0 is text outside tables. In a table it is at least 1, even if no \itap was given.
    const int level = state.Para.InTable ? std::max(1, state.Para.Itap) : 0;
    std::optional<std::pair<int, int>> indents;
    const TRTFListRef list = ListRef(indents);
    QTextBlockFormat block = BlockFormat();
    if (indents && !state.Para.HasIndents) {
        // A list paragraph without indents of its own takes those of its level.
        block.setLeftMargin(TwipsToPoints(indents->first));
        block.setTextIndent(TwipsToPoints(indents->second));
    }
    const TParaProps& p = state.Para;
    // Two neighbours of one style in the same story and table level: the space above this
    // paragraph and the space below the one before both go.
    if (p.ContextualSpace && FLastContextual.Story == state.Story && FLastContextual.Level == level
        && FLastContextual.Style == p.Style) {
        block.setTopMargin(0);
        FBuilder.DropSpaceAfterLast(state.Story);
    }
    FBuilder.EndParagraph(state.Story, block, CharFormat(), list, level);
    // A paragraph without \contextualspace clears the memory, so the next one keeps its space
    // above.
    FLastContextual = p.ContextualSpace ? TContextual{state.Story, level, p.Style} : TContextual();
}

void TReaderRun::OpenHeaderFooter(THeaderFooterKind kind)
{
    // Only the body may open a header or footer. An insertion leaves those of the document alone
    // and notes nothing, since that is no fault of the input.
    if (FInsert || Top().Story != FBodyStory) {
        SkipGroup(FInsert ? nullptr : "header or footer inside another text");
        return;
    }
    const int section = FSection.Number;
    if (section > TRTFReader::MaxSections) {
        SkipGroup("headers and footers of sections beyond the limit left out");
        return;
    }
    // One flag for each kind, cleared by \sect, so the first text of a kind in a section is the
    // one that stays.
    bool& seen = FSectionHeaderFooter[static_cast<size_t>(kind)];
    if (seen) {
        SkipGroup("a second header or footer of one kind in a section");
        return;
    }
    seen = true;
    // One left by a section without text of its own gives way to the next section's.
    FDocument.RemoveSectionHeaderFooter(section, kind);
    QTextDocument& text = FDocument.EnsureSectionHeaderFooter(section, kind);
    Top().Story = FBuilder.OpenStory(QTextCursor(&text), false);
    Top().Dest = TDest::Text;
    // The header's text starts afresh and does not take on indents or table membership of the body
    // around it.
    Top().Para = TParaProps();
}

void TReaderRun::Destination(TWord word)
{
    TState& state = Top();
    switch (word) {
    case TWord::DFontTable:
        SetDest(TDest::FontTable);
        break;
    case TWord::DColorTable:
        SetDest(TDest::ColorTable);
        break;
    case TWord::DListTable:
        SetDest(TDest::ListTable);
        break;
    case TWord::DList:
        // Outside the list table the word changes nothing and the group goes on with its parent's
        // destination.
        if (state.Dest != TDest::ListTable)
            break;
        if (static_cast<int>(FLists.size()) >= TRTFReader::MaxLists) {
            SkipGroup("lists beyond the table's limit");
            return;
        }
        FLists.emplace_back();
        SetDest(TDest::ListEntry);
        break;
    case TWord::DListLevel:
        if (state.Dest == TDest::LfoLevel) {
            // A level the override formats anew.
            const int at = FOverride.Levels - 1;
            if (at < 0 || at >= 9) {
                SkipGroup(nullptr);
                return;
            }
            FOverride.Replaced[at] = true;
            // The format in the override replaces the list's level as a whole and is not mixed
            // with it.
            FOverride.Formats[at] = TListLevelDef();
            FLevel = &FOverride.Formats[at];
            SetDest(TDest::ListLevel);
            break;
        }
        if (state.Dest != TDest::ListEntry)
            break;
        if (FLists.back().Levels.size() >= 9) {
            SkipGroup(nullptr);
            return;
        }
        FLists.back().Levels.emplace_back();
        // The vector may move its levels when the next one is added, so the pointer is good only
        // until this level's group ends.
        FLevel = &FLists.back().Levels.back();
        SetDest(TDest::ListLevel);
        break;
    case TWord::DLevelText:
    case TWord::DLevelNumbers:
        if (state.Dest == TDest::ListLevel) {
            SetDest(word == TWord::DLevelText ? TDest::LevelText : TDest::LevelNumbers);
            // An empty \levelnumbers counts too: it says that the level text has no placeholders
            // at all.
            if (word == TWord::DLevelNumbers && FLevel)
                FLevel->HasNumbers = true;
        } else {
            SkipGroup(nullptr);
        }
        break;
    case TWord::DLfoLevel:
        if (state.Dest != TDest::ListOverride) {
            SkipGroup(nullptr);
            return;
        }
        // Counted even past the ninth, so that further levels are recognised as out of range and
        // do not overwrite the last one.
        ++FOverride.Levels;
        FOverride.StartAt = false;
        SetDest(TDest::LfoLevel);
        break;
    case TWord::DListOverrideTable:
        SetDest(TDest::ListOverrideTable);
        break;
    case TWord::DListOverride:
        if (state.Dest != TDest::ListOverrideTable)
            break;
        FOverride = TListOverrideDef();
        SetDest(TDest::ListOverride);
        break;
    case TWord::DHeader:
    case TWord::DHeaderR:
        OpenHeaderFooter(THeaderFooterKind::Header);
        break;
    case TWord::DHeaderL:
        OpenHeaderFooter(THeaderFooterKind::EvenHeader);
        break;
    case TWord::DFooter:
    case TWord::DFooterR:
        OpenHeaderFooter(THeaderFooterKind::Footer);
        break;
    case TWord::DFooterL:
        OpenHeaderFooter(THeaderFooterKind::EvenFooter);
        break;
    case TWord::DHeaderF:
        OpenHeaderFooter(THeaderFooterKind::FirstHeader);
        break;
    case TWord::DFooterF:
        OpenHeaderFooter(THeaderFooterKind::FirstFooter);
        break;
    case TWord::DPict:
        // Pictures in skipped parts, list tables or shape properties have no place in a text. The
        // "pib" property reaches here as Text because \sv sets that.
        if (state.Dest != TDest::Text) {
            SkipGroup(nullptr);
            return;
        }
        FPicture = TPicture();
        SetDest(TDest::Picture);
        break;
    case TWord::DShpPict:
    case TWord::DNestTableProps:
    case TWord::DObject:
    case TWord::DResult:
        // These groups only wrap others: the destination is inherited and the contents are read as
        // if the group were not there.
        break;
    case TWord::DField:
        if (state.Dest != TDest::Text) {
            SetDest(TDest::Ignore);
            break;
        }
        FFields.emplace_back();
        // Counted up before use, so ids begin at 1.
        FFields.back().Id = ++gNextFieldId;
        state.Field = static_cast<int>(FFields.size()) - 1;
        SetDest(TDest::Field);
        break;
    case TWord::DFldInst:
        // The group inherits the destination of its \field, so Field here means that it stands
        // directly in one.
        SetDest(state.Dest == TDest::Field ? TDest::FieldInst : TDest::Ignore);
        break;
    case TWord::DFldRslt:
        // A check box's or list's own state decides what it shows, not a stale result.
        if (state.Dest == TDest::Field && FFields[state.Field].FormText().isEmpty())
            SetDest(TDest::Text);
        else
            SetDest(TDest::Ignore);
        // The field's instruction is complete now and belongs in the format of the result, so the
        // cached format has to go.
        FCharDirty = true;
        break;
    case TWord::DDocVar:
        FDocVarName.clear();
        FDocVarValue.clear();
        FDocVarParts = 0;
        SetDest(TDest::DocVar);
        break;
    case TWord::DShp:
        // The shape's edges and properties follow inside the group, and its text box or picture
        // uses them.
        FShape = TShape();
        SetDest(state.Dest == TDest::Text ? TDest::Shape : TDest::Ignore);
        break;
    case TWord::DShpInst:
        SetDest(state.Dest == TDest::Shape ? TDest::Shape : TDest::Ignore);
        break;
    case TWord::DSp:
        FShape.PropName.clear();
        FShape.PropValue.clear();
        SetDest(TDest::ShapeProp);
        break;
    case TWord::DSn:
        SetDest(TDest::ShapePropName);
        break;
    case TWord::DSv:
        // A picture shape holds its picture in the "pib" property.
        if (state.Dest == TDest::ShapeProp && FShape.PropName == QLatin1String("pib"))
            SetDest(TDest::Text);
        else
            SetDest(TDest::ShapePropValue);
        break;
    case TWord::DShpTxt: {
        if (state.Dest != TDest::Shape || FBuilder.TextBoxDepth(state.Story) >= 2) {
            // Boxes in boxes are flattened into the box that holds them.
            SetDest(TDest::Text);
            break;
        }
        QTextFrameFormat format;
        // The edges may come in any order or not at all. A negative width becomes 0 and is then
        // not set, so the box gets its size from its contents.
        const int width = std::clamp(FShape.Right - FShape.Left, 0, 31680);
        const int height = std::clamp(FShape.Bottom - FShape.Top, 0, 31680);
        if (width > 0)
            format.setWidth(TwipsToPoints(width));
        if (height > 0)
            format.setHeight(TwipsToPoints(height));
        format.setBorder(0.75);
        format.setPadding(3.6);
        format.setProperty(Prop::TextBox, true);
        format.setProperty(Prop::ShapeLeft, FShape.Left);
        format.setProperty(Prop::ShapeTop, FShape.Top);
        // The box is a story of its own, with fresh paragraph properties. EndDestination closes it
        // when the group ends and the old story is on top again.
        state.Story = FBuilder.BeginTextBox(state.Story, format);
        state.Para = TParaProps();
        SetDest(TDest::Text);
        break;
    }
    case TWord::DShpRslt:
    case TWord::DNonShpPict:
    case TWord::DNoNestTables:
    case TWord::DInfo:
    case TWord::DStyleSheet:
    case TWord::DUd:
    case TWord::DSkip:
        SkipGroup(nullptr);
        return;
    case TWord::DFootnote:
        OpenNote();
        return;
    case TWord::DFormField:
        // A form field describes itself inside the instruction group of its field, so elsewhere
        // there is no field to attach it to.
        if (state.Dest != TDest::FieldInst || state.Field < 0) {
            SkipGroup(nullptr);
            return;
        }
        SetDest(TDest::FormField);
        break;
    case TWord::DFfl:
        // Beyond the limit further items are dropped; the choice of an item that was left out then
        // shows nothing, see FormText().
        if (state.Dest != TDest::FormField || FFields[state.Field].Items.size() >= TRTFReader::MaxFormItems) {
            SkipGroup(nullptr);
            return;
        }
        FFields[state.Field].Items.append(QString());
        SetDest(TDest::FormFieldItem);
        break;
    case TWord::DPn:
        if (state.Dest == TDest::Text) {
            state.Para.Pn = TPnProps();
            // Decimal is the start value, so a \pn without a style word still numbers; \pnlvlblt
            // and the others change it.
            state.Para.Pn.Style = QTextListFormat::ListDecimal;
            SetDest(TDest::PnGroup);
        } else {
            SkipGroup(nullptr);
            return;
        }
        break;
    case TWord::DPnTxtB:
        SetDest(state.Dest == TDest::PnGroup ? TDest::PnTextBefore : TDest::Ignore);
        break;
    case TWord::DPnTxtA:
        SetDest(state.Dest == TDest::PnGroup ? TDest::PnTextAfter : TDest::Ignore);
        break;
    default:
        break;
    }
}

TRTFRowDef& TReaderRun::RowDef()
{
    return FRowDefs[std::clamp(FRowLevel, 1, TRTFBuilder::MaxTableDepth)];
}

void TReaderRun::SetRowDefLevel()
{
    // A row's level comes from the \itap in force when its \trowd is read, and the words that
    // follow go to that level's definition.
    const TParaProps& p = Top().Para;
    FRowLevel = std::clamp(p.InTable && p.Itap > 1 ? p.Itap : 1, 1, TRTFBuilder::MaxTableDepth);
}

void TReaderRun::Border(TWord word, int param)
{
    // Carries out the word once for each line concerned. Setting FBorder sends the inner call past
    // this branch, so it goes only one level deep.
    if (FParaBorder >= 0 && !FBorder) {
        // \box: the same border on all four sides.
        TRTFBorder* sides = Top().Para.Borders;
        const int first = FParaBorder == AllSides ? 0 : FParaBorder;
        const int last = FParaBorder == AllSides ? TParagraphBorders::Sides - 1 : FParaBorder;
        for (int side = first; side <= last; ++side) {
            FBorder = &sides[side];
            Border(word, param);
        }
        FBorder = nullptr;
        return;
    }
    TRTFBorder& border = FBorder ? *FBorder : FIgnoredBorder;
    switch (word) {
    case TWord::BrdrS:
    case TWord::BrdrTh:
        border.Style = QTextFrameFormat::BorderStyle_Solid;
        // Half a point when no width is given, since a line of width 0 would not show. A \brdrw
        // afterwards replaces it.
        if (border.Width == 0)
            border.Width = 10;
        break;
    case TWord::BrdrDb:
        border.Style = QTextFrameFormat::BorderStyle_Double;
        if (border.Width == 0)
            border.Width = 10;
        break;
    case TWord::BrdrDot:
        border.Style = QTextFrameFormat::BorderStyle_Dotted;
        if (border.Width == 0)
            border.Width = 10;
        break;
    case TWord::BrdrDash:
        border.Style = QTextFrameFormat::BorderStyle_Dashed;
        if (border.Width == 0)
            border.Width = 10;
        break;
    case TWord::BrdrNone:
        // Clears width, colour and space too, not the style alone.
        border = TRTFBorder();
        break;
    case TWord::BrdrW:
        border.Width = std::clamp(param, 0, 255);
        break;
    case TWord::BrdrCf:
        border.Color = ColorAt(param);
        break;
    case TWord::BrSp:
        border.Space = std::clamp(param, 0, 1440);
        break;
    default:
        break;
    }
}

void TReaderRun::Word(const QByteArray& word, bool hasParam, int param)
{
    const TWord id = LookUp(word);
    TState& state = Top();
    // Read and cleared at once, so that "\*" counts for this one word only.
    const bool star = state.Star;
    state.Star = false;

    // \uN and \ucN first: the characters after \uN stand in for it.
    if (id == TWord::U) {
        if (state.Dest == TDest::Skip || state.Dest == TDest::Ignore || state.Dest == TDest::Picture)
            return;
        const int code = param < 0 ? param + 65536 : param;
        if (code >= 0 && code <= 0xFFFF)
            Text(QString(QChar(static_cast<char16_t>(code))));
        FSkipChars = state.Uc;
        return;
    }
    if (FSkipChars > 0) {
        --FSkipChars;
        return;
    }
    if (id == TWord::Unknown) {
        // "\*" tells readers to drop a group they do not know. Without it just the word is ignored
        // and the group's text is read.
        if (star) {
            SkipGroup(nullptr);
            FReport.Note(QStringLiteral("unknown destination \\%1 skipped").arg(QString::fromLatin1(word)));
        }
        return;
    }
    if (id <= TWord::DUd) {
        Destination(id);
        // state must not be used after this, since Destination() may have popped it through
        // SkipGroup().
        return;
    }
    if (id == TWord::Bin) {
        const qint64 want = hasParam ? std::max(0, param) : 0;
        // The bytes have to be taken from the input in any destination; read as RTF, a brace among
        // them would upset the groups.
        const qint64 got = FTokens.ReadBinary(want, state.Dest == TDest::Picture ? &FPicture.Data : nullptr);
        if (got < want)
            FReport.Note(QStringLiteral("\\bin data cut short by the end of input"));
        return;
    }
    // A header, footer, note or text box has no section of its own: what its text says of
    // sections leaves the body's section alone.
    if (state.Story != FBodyStory && IsSectionWord(id))
        return;
    // For switches: \b and \b1 turn on, \b0 turns off.
    const bool on = !hasParam || param != 0;
    TCharProps& c = state.Char;
    TParaProps& p = state.Para;
    const bool text = state.Dest == TDest::Text;

    switch (id) {
    // document and section
    case TWord::AnsiCpg:
        if (param > 0)
            FAnsiCodePage = param;
        break;
    case TWord::Ansi:
        // These words name fixed code pages; \ansicpg, which usually follows, gives the exact one.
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
        // The first section's size is the document's own. Later sections keep theirs in FSection,
        // which SectionChanged() hands to their first paragraph.
        if (!FInsert && FFirstSection && !FOptions.IgnorePageSize && param > 0)
            FDocument.Header.PageWidth = Clamp(param, 144, 31680 * 4);
        if (param > 0)
            FSection.Page.PageWidth = Clamp(param, 144, 31680 * 4);
        // Only the document's word, not the section's, changes what \sectd returns to.
        if (id == TWord::PaperW && param > 0)
            FDocumentPage.Page.PageWidth = FSection.Page.PageWidth;
        SectionChanged();
        break;
    case TWord::PaperH:
    case TWord::PgHSxn:
        if (!FInsert && FFirstSection && !FOptions.IgnorePageSize && param > 0)
            FDocument.Header.PageHeight = Clamp(param, 144, 31680 * 4);
        if (param > 0)
            FSection.Page.PageHeight = Clamp(param, 144, 31680 * 4);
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
            FDocument.Header.LeftMargin = Clamp(param, 0, 31680);
        FSection.Page.LeftMargin = Clamp(param, 0, 31680);
        if (id == TWord::MargL)
            FDocumentPage.Page.LeftMargin = FSection.Page.LeftMargin;
        SectionChanged();
        break;
    case TWord::MargR:
    case TWord::MargRSxn:
        if (!FInsert && FFirstSection && !FOptions.IgnorePageMargins)
            FDocument.Header.RightMargin = Clamp(param, 0, 31680);
        FSection.Page.RightMargin = Clamp(param, 0, 31680);
        if (id == TWord::MargR)
            FDocumentPage.Page.RightMargin = FSection.Page.RightMargin;
        SectionChanged();
        break;
    case TWord::MargT:
    case TWord::MargTSxn:
        // RTF allows a negative top or bottom margin, so the range goes below zero, unlike that of
        // the left and right ones.
        if (!FInsert && FFirstSection && !FOptions.IgnorePageMargins)
            FDocument.Header.TopMargin = Clamp(param, -31680, 31680);
        FSection.Page.TopMargin = Clamp(param, -31680, 31680);
        if (id == TWord::MargT)
            FDocumentPage.Page.TopMargin = FSection.Page.TopMargin;
        SectionChanged();
        break;
    case TWord::MargB:
    case TWord::MargBSxn:
        if (!FInsert && FFirstSection && !FOptions.IgnorePageMargins)
            FDocument.Header.BottomMargin = Clamp(param, -31680, 31680);
        FSection.Page.BottomMargin = Clamp(param, -31680, 31680);
        if (id == TWord::MargB)
            FDocumentPage.Page.BottomMargin = FSection.Page.BottomMargin;
        SectionChanged();
        break;
    case TWord::HeaderY:
        if (!FInsert && FFirstSection && !FOptions.IgnorePageMargins)
            FDocument.Header.MarginHeader = Clamp(param, 0, 31680);
        FSection.Page.MarginHeader = Clamp(param, 0, 31680);
        SectionChanged();
        break;
    case TWord::FooterY:
        if (!FInsert && FFirstSection && !FOptions.IgnorePageMargins)
            FDocument.Header.MarginFooter = Clamp(param, 0, 31680);
        FSection.Page.MarginFooter = Clamp(param, 0, 31680);
        SectionChanged();
        break;
    case TWord::Cols:
        FSection.Columns = Clamp(param, 1, TSectionSetup::MaxColumns);
        SectionChanged();
        break;
    case TWord::ColsX:
        FSection.ColumnGap = Clamp(param, 0, 31680);
        SectionChanged();
        break;
    case TWord::LineBetCol:
        FSection.LineBetween = on;
        SectionChanged();
        break;
    case TWord::ColNo:
        // The word counts columns from 1, the lists from 0.
        FColumnNumber = Clamp(param, 1, TSectionSetup::MaxColumns) - 1;
        break;
    case TWord::ColW:
    case TWord::ColSR: {
        QList<int>& values = id == TWord::ColW ? FSection.ColumnWidths : FSection.ColumnSpaces;
        // Columns may be described with gaps. \colno3 with \colw first fills the list up to index
        // 2, with width 0 or the section's gap for those skipped.
        while (values.size() <= FColumnNumber)
            values.append(id == TWord::ColW ? 0 : FSection.ColumnGap);
        values[FColumnNumber] = Clamp(param, 0, 31680 * 4);
        SectionChanged();
        break;
    }
    case TWord::DefTab:
        // 0 or less would leave tabs without a distance, so the document's own stays.
        if (!FInsert && !FOptions.IgnoreDefaultTabStop && param > 0)
            FDocument.Header.DefaultTabstop = Clamp(param, 1, 31680);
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
        // Only while the note has no number: footnotes and endnotes are counted apart, and a
        // number already given comes from the footnotes.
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
        // Kept as it stands for the printer, which gets these two numbers as the trays of page 1
        // and of the rest.
        if (!FInsert && FFirstSection)
            FDocument.PrintParameter.FirstPagePaperSource = Clamp(param, 0, 0xFFFF);
        break;
    case TWord::BinSxn:
        if (!FInsert && FFirstSection)
            FDocument.PrintParameter.AllPagePaperSource = Clamp(param, 0, 0xFFFF);
        break;
    case TWord::Sect:
        if (state.Story != FBodyStory)
            break;
        // Text before \sect without a \par still belongs to the section that ends here, so it
        // becomes a paragraph before anything of the new section is pending.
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
        // An insertion takes the new page but no section set-up.
        FSectionPending = !FInsert;
        FBuilder.PageBreak(state.Story);
        if (FSectionPending) {
            // Has to come before SectionChanged(), which takes a story without pending properties
            // as a section that has already got its first paragraph.
            QTextFormat start;
            start.setProperty(Prop::SectionBreak, static_cast<int>(FSection.Break));
            FBuilder.AddPendingProperties(state.Story, start);
        }
        SectionChanged();
        break;
    case TWord::SectD: {
        // The kind of break and the number belong to the section and not to its page set-up, so
        // they survive the reset; columns and title page go back to the document's.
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
        // When inserting, SectionChanged() returns at once, so the page break \sect asked for has
        // to be taken back here.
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
        // The break belongs to the paragraph after it, so text already read is ended first.
        if (FBuilder.HasPendingText(state.Story))
            EndParagraph();
        if (!FInsert) {
            QTextFormat columnBreak;
            columnBreak.setProperty(Prop::ColumnBreakBefore, true);
            FBuilder.AddPendingProperties(state.Story, columnBreak);
        }
        break;

    // characters
    case TWord::Plain: {
        // Also drops colour, hidden and protected, not only the font and its styles.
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
    // Qt has no double underline; a single one is the nearest.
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
    case TWord::Font:
        // In the font table \fN gives the number of the entry, elsewhere it chooses a font.
        if (state.Dest == TDest::FontTable || state.Dest == TDest::FontEntry) {
            FFontNumber = param;
        } else {
            c.Font = param;
            FCharDirty = true;
        }
        break;
    case TWord::FontSize:
        // A missing or senseless size becomes 12 points, the same as after \plain.
        c.Size = param > 0 ? Clamp(param, 2, 3276) : 24;
        FCharDirty = true;
        // A level's label size is set only by an \fs in its own group; otherwise it stays 0 and
        // the label takes no size from the level.
        if (state.Dest == TDest::ListLevel && FLevel)
            FLevel->Size = c.Size;
        break;
    case TWord::ColorFg:
        c.Color = param;
        FCharDirty = true;
        break;
    // Three words for a background behind the characters share one value, so the last one read
    // counts.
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
        // Lasts until the group ends, like formatting, since it lives in the state.
        state.Uc = Clamp(param, 0, 16);
        break;
    case TWord::Cpg:
        // An explicit code page wins in either order: it overwrites that of \fcharset, which in
        // turn only fills an empty one.
        if ((state.Dest == TDest::FontTable || state.Dest == TDest::FontEntry) && param > 0)
            FFontEntry.CodePage = param;
        break;
    case TWord::FCharset:
        if ((state.Dest == TDest::FontTable || state.Dest == TDest::FontEntry) && FFontEntry.CodePage == 0)
            FFontEntry.CodePage = CodePageOfCharset(param);
        break;

    // special characters
    case TWord::Par:
        if (text)
            EndParagraph();
        else if (state.Dest == TDest::DocVarPart || state.Dest == TDest::DocVar)
            Text(QStringLiteral("\n"));
        break;
    case TWord::Line:
        // U+2028 breaks the line inside the paragraph, so no new paragraph with its spacing
        // begins.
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
            // \cell ends a cell of the outermost table; \nestcell works at the \itap level, and at
            // least at 2.
            const int level = id == TWord::Cell ? 1 : std::max(2, p.Itap);
            const bool wasInTable = p.InTable;
            const int wasItap = p.Itap;
            // The cell's last paragraph goes to the level of the cell even when \intbl or \itap is
            // missing. Both are put back afterwards, because the text that follows may stand
            // elsewhere.
            p.InTable = true;
            p.Itap = level;
            EndParagraph();
            p.InTable = wasInTable;
            p.Itap = wasItap;
            FBuilder.EndCell(state.Story, level);
            // Spacing is not joined across a cell's edge.
            FLastContextual = TContextual();
        }
        break;
    case TWord::Row:
    case TWord::NestRow:
        if (!text)
            break;
        {
            const int level = id == TWord::Row ? 1 : std::max(2, p.Itap);
            // The level may exceed the deepest one kept, in which case the row uses the definition
            // of the deepest.
            FBuilder.EndRow(state.Story, level, FRowDefs[std::min(level, TRTFBuilder::MaxTableDepth)]);
            FLastContextual = TContextual();
        }
        break;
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
            // These words are fields without a group. They are stored like a field that has no
            // result: an invisible character with the instruction and a new id.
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

    // paragraphs
    case TWord::StyleNumber:
        p.Style = Clamp(param, 0, 32767);
        break;
    case TWord::ContextualSpace:
        p.ContextualSpace = on;
        break;
    case TWord::Pard: {
        const TPnProps keep;
        // Also takes the paragraph out of its table and list until \intbl, \itap or \ls say
        // otherwise; only the widow control default of the document stays.
        p = TParaProps();
        p.WidowControl = FWidowControl;
        FParaBorder = -1;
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
        // In a list level the indent belongs to the level. In a paragraph it also marks that the
        // level's indents no longer apply, even when it is 0.
        if (TListLevelDef* level = CurrentLevel())
            level->Left = Clamp(param, -31680, 31680);
        else {
            p.Left = Clamp(param, -31680, 31680);
            p.HasIndents = true;
        }
        break;
    case TWord::Ri:
    case TWord::Rin:
        p.Right = Clamp(param, -31680, 31680);
        break;
    case TWord::Fi:
        if (TListLevelDef* level = CurrentLevel())
            level->First = Clamp(param, -31680, 31680);
        else {
            p.First = Clamp(param, -31680, 31680);
            p.HasIndents = true;
        }
        break;
    case TWord::Sb:
        p.Before = Clamp(param, 0, 31680);
        break;
    case TWord::Sa:
        p.After = Clamp(param, 0, 31680);
        break;
    case TWord::Sl:
        // The sign is kept, because BlockFormat() reads a negative value as an exact height.
        p.Line = Clamp(param, -31680, 31680);
        if (p.Line == 1000)
            p.Line = 0; // Word's "auto"
        break;
    case TWord::SlMult:
        p.LineMult = on;
        break;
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
        // \itap alone puts the paragraph into a table or, with 0, takes it out. The level itself
        // never stays at 0, so a later \intbl finds level 1.
        p.InTable = p.Itap > 0;
        if (p.Itap == 0)
            p.Itap = 1;
        break;
    case TWord::Ls:
        // The same word gives the number of an override in the override table and refers to it in
        // a paragraph.
        if (state.Dest == TDest::ListOverride)
            FOverride.Ls = Clamp(param, 0, 0xFFFFF);
        else
            p.ListOverride = Clamp(param, 0, 0xFFFFF);
        break;
    case TWord::Ilvl:
        p.ListLevel = Clamp(param, 0, 8);
        break;
    case TWord::Tx:
        // Tabs and TabLeaders grow together here, which keeps each leader at the index of its tab
        // stop.
        if (p.Tabs.size() < TRTFReader::MaxTabs) {
            // A decimal tab lines up at the point, which Qt wants to know as the delimiter; other
            // kinds take none.
            const QChar delimiter = p.TabType == QTextOption::DelimiterTab ? QLatin1Char('.') : QChar();
            p.Tabs.append(QTextOption::Tab(TwipsToPoints(Clamp(param, 0, 31680)), p.TabType, delimiter));
            p.TabLeaders.append(p.TabLeader);
        }
        // The kind and leader are used up, so a \tx without words of its own is a plain left tab.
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

    // tables
    case TWord::TRowD:
        // The level is settled first, since RowDef() goes by it. Then the old definition of the
        // level is cleared with the borders chosen in it.
        SetRowDefLevel();
        RowDef() = TRTFRowDef();
        FCellDef = TRTFCellDef();
        FBorder = nullptr;
        FParaBorder = -1;
        break;
    case TWord::TrGaph:
        RowDef().Gap = Clamp(param, 0, 31680);
        break;
    case TWord::TrLeft:
        RowDef().Left = Clamp(param, -31680, 31680);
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
        // \cellx ends a cell's definition: the words for a cell come before it, and it gives the
        // right edge. Cells beyond the limit are dropped.
        if (RowDef().Cells.size() < static_cast<size_t>(TRTFBuilder::MaxCellsPerRow)) {
            FCellDef.Right = Clamp(param, -31680, 31680 * 4);
            RowDef().Cells.push_back(FCellDef);
        }
        FCellDef = TRTFCellDef();
        // A border word after this would otherwise still change the cell definition that has just
        // begun.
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
        // Border words that follow go to this line of the cell until another line is chosen. The
        // flag records that the cell names the border itself, even as none.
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
    case TWord::BrdrT:
        // FBorder goes before FParaBorder in Border(), so it must be cleared for the paragraph's
        // line to be reached.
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
        FParaBorder = TParagraphBorders::Between;
        break;
    case TWord::BrdrBar:
        FBorder = nullptr;
        FParaBorder = TParagraphBorders::Bar;
        break;
    case TWord::Box:
        FBorder = nullptr;
        // \box chooses the four sides together; between and bar are not part of it.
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
        // Row and cell hold the same pair of arrays, so the four words share the code below.
        int* values = row ? RowDef().Padding : FCellDef.Padding;
        int* units = row ? RowDef().PaddingUnit : FCellDef.PaddingUnit;
        if (id == TWord::TrPaddUnit || id == TWord::ClPadUnit)
            units[side] = Clamp(param, 0, 3);
        else
            values[side] = Clamp(param, 0, 31680);
        break;
    }
    case TWord::TrRh:
        // Kept with its sign: in RTF a negative height is an exact one.
        RowDef().Height = Clamp(param, -31680, 31680);
        break;
    case TWord::TrwWidth:
        RowDef().Width.Value = Clamp(param, -31680 * 4, 31680 * 4);
        break;
    case TWord::TrftsWidth:
        RowDef().Width.Unit = Clamp(param, 0, 3);
        break;
    case TWord::ClwWidth:
        FCellDef.Width.Value = Clamp(param, -31680 * 4, 31680 * 4);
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

    // font table, colour table, lists
    case TWord::Red:
        FRed = Clamp(param, 0, 255);
        // Any one of the three colour words is enough; a plain \red0 makes the entry black and not
        // automatic.
        FColorSet = true;
        break;
    case TWord::Green:
        FGreen = Clamp(param, 0, 255);
        FColorSet = true;
        break;
    case TWord::Blue:
        FBlue = Clamp(param, 0, 255);
        FColorSet = true;
        break;
    case TWord::LevelNfc:
    case TWord::LevelNfcN:
        // \levelnfc and \levelnfcn go to the same member, so the one read last decides.
        if (TListLevelDef* level = CurrentLevel())
            level->Nfc = Clamp(param, 0, 255);
        break;
    case TWord::LevelStartAt:
        // Inside a level the number belongs to it. Directly in an \lfolevel it counts only after
        // \listoverridestartat, and replaces the start number of the list's level.
        if (TListLevelDef* level = CurrentLevel())
            level->Start = Clamp(param, 0, 32767);
        else if (state.Dest == TDest::LfoLevel && FOverride.StartAt && FOverride.Levels <= 9)
            FOverride.Starts[FOverride.Levels - 1] = Clamp(param, 0, 32767);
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
            FOverride.StartAt = true;
        break;
    case TWord::ListId:
        // In the list table this names the list; in an override it says which list is meant.
        // ListRef() brings the two together.
        if (state.Dest == TDest::ListEntry && !FLists.empty())
            FLists.back().Id = param;
        else if (state.Dest == TDest::ListOverride)
            FOverride.ListId = param;
        break;
    case TWord::PnLvlBlt:
        // A bullet is a style here and not just a level, so ListRef() takes the text before the
        // number as the bullet.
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
        // \pnlvl counts from 1; ListRef() subtracts it.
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
        p.Pn.Indent = Clamp(param, 0, 31680);
        break;
    case TWord::PnF:
        p.Pn.Font = param;
        break;

    // form fields
    case TWord::FfType:
        // 1 and 2 are the check box and the list; other values are text, whose result is read like
        // that of an ordinary field.
        if (state.Dest == TDest::FormField)
            FFields[state.Field].Form = param == 1 ? TFormType::CheckBox
                : param == 2                       ? TFormType::DropDown
                                                   : TFormType::Text;
        break;
    case TWord::FfRes:
        if (state.Dest == TDest::FormField)
            FFields[state.Field].Result = Clamp(param, 0, 25);
        break;
    case TWord::FfDefRes:
        if (state.Dest == TDest::FormField)
            FFields[state.Field].Default = Clamp(param, 0, 25);
        break;

    // pictures and shapes
    case TWord::PngBlip:
    case TWord::JpegBlip:
    case TWord::EmfBlip:
    case TWord::WMetafile:
    case TWord::MacPict:
    case TWord::DibitMap:
    case TWord::WBitmap:
        if (state.Dest == TDest::Picture)
            FPicture.Type = id;
        break;
    case TWord::PicW:
        // The limits on size and scale keep the products in AddPicture() within an int: at most
        // 100000 * 15 * 1000 = 1.5e9.
        FPicture.PicW = Clamp(param, 0, 100000);
        break;
    case TWord::PicH:
        FPicture.PicH = Clamp(param, 0, 100000);
        break;
    case TWord::PicWGoal:
        FPicture.GoalW = Clamp(param, 0, 100000);
        break;
    case TWord::PicHGoal:
        FPicture.GoalH = Clamp(param, 0, 100000);
        break;
    case TWord::PicScaleX:
        FPicture.ScaleX = Clamp(param, 1, 1000);
        break;
    case TWord::PicScaleY:
        FPicture.ScaleY = Clamp(param, 1, 1000);
        break;
    case TWord::ShpLeft:
        FShape.Left = Clamp(param, -1000000, 1000000);
        break;
    case TWord::ShpTop:
        FShape.Top = Clamp(param, -1000000, 1000000);
        break;
    case TWord::ShpRight:
        FShape.Right = Clamp(param, -1000000, 1000000);
        break;
    case TWord::ShpBottom:
        FShape.Bottom = Clamp(param, -1000000, 1000000);
        break;
    default:
        break;
    }
}

void TReaderRun::Symbol(char symbol)
{
    TState& state = Top();
    if (FSkipChars > 0) {
        --FSkipChars;
        return;
    }
    switch (symbol) {
    case '\\':
    case '{':
    case '}':
        if (state.Dest == TDest::Picture)
            break;
        // Goes with the bytes around it and not straight to Text(), so that it is decoded together
        // with what follows.
        FPendingBytes.append(symbol);
        break;
    case '~':
        // A no-break space; below come the optional hyphen U+00AD and the non-breaking hyphen
        // U+2011. The waiting bytes were flushed before this token, so the order in the text is
        // kept.
        Text(QString(QChar(0x00A0)));
        break;
    case '-':
        Text(QString(QChar(0x00AD)));
        break;
    case '_':
        Text(QString(QChar(0x2011)));
        break;
    case '\t':
        Text(QStringLiteral("\t"));
        break;
    default:
        break;
    }
}

namespace {

// A grey square with a frame and a cross, shown where a picture cannot be.
QImage Placeholder()
{
    QImage image(32, 32, QImage::Format_RGB32);
    image.fill(QColor(0xE0, 0xE0, 0xE0));
    QPainter painter(&image);
    painter.setPen(QColor(0x80, 0x80, 0x80));
    painter.drawRect(0, 0, 31, 31);
    painter.drawLine(0, 0, 31, 31);
    painter.drawLine(0, 31, 31, 0);
    return image;
}

QImage DecodeImage(const QByteArray& data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The picture's own header is outside data too: refuse huge images.
    reader.setAllocationLimit(64);
    const QSize size = reader.size();
    // Asked before decoding, when the format tells its size; one that does not is held only by the
    // allocation limit of 64 megabytes.
    if (size.isValid() && (size.width() > 12000 || size.height() > 12000))
        return QImage();
    return reader.read();
}

// Twice the screen's 96 dpi, within a few million pixels.
QSize MetafileRasterSize(int widthTwips, int heightTwips)
{
    // 192 dots per inch: 1440 twips give 192 pixels.
    qreal scale = 2 * 96.0 / 1440;
    const qreal pixels = widthTwips * scale * heightTwips * scale;
    if (pixels > 4e6)
        scale *= std::sqrt(4e6 / pixels);
    return QSize(std::max(1, qRound(widthTwips * scale)), std::max(1, qRound(heightTwips * scale)));
}

// The picture type as a control word without its backslash, stored with the image; an unknown type
// gives an empty name. The parameters are fixed here, whatever the input had.
const char* BlipName(TWord type)
{
    switch (type) {
    case TWord::PngBlip:
        return "pngblip";
    case TWord::JpegBlip:
        return "jpegblip";
    case TWord::EmfBlip:
        return "emfblip";
    case TWord::WMetafile:
        return "wmetafile8";
    case TWord::MacPict:
        return "macpict";
    case TWord::DibitMap:
        return "dibitmap0";
    case TWord::WBitmap:
        return "wbitmap0";
    default:
        return "";
    }
}

} // namespace

// Called when a \pict group ends: decodes the data, works out the size on the page in twips, and
// adds the image to the current story with its original bytes.
void TReaderRun::AddPicture()
{
    QImage image;
    const bool bitmap = FPicture.Type == TWord::PngBlip || FPicture.Type == TWord::JpegBlip;
    const bool metafileType = FPicture.Type == TWord::WMetafile || FPicture.Type == TWord::EmfBlip;
    if (bitmap)
        image = DecodeImage(FPicture.Data);
    // Other types get empty data, so IsValid() and NaturalSize() may be asked below without
    // looking at the type again.
    const TMetafile metafile(metafileType ? FPicture.Data : QByteArray());

    // The size on the page: goal size and scale, else the picture's own size.
    int width = FPicture.GoalW;
    int height = FPicture.GoalH;
    // The goal size counts only as a pair; with one of the two missing, both are worked out anew.
    if (width <= 0 || height <= 0) {
        if (!image.isNull()) {
            // 15 twips to the pixel, which is 96 dpi. The size of the decoded image goes before
            // the one the words claim.
            width = image.width() * 15;
            height = image.height() * 15;
        } else if (bitmap) {
            width = FPicture.PicW * 15;
            height = FPicture.PicH * 15;
        } else if (FPicture.PicW <= 0 && FPicture.PicH <= 0 && !metafile.NaturalSize().isEmpty()) {
            // The natural size is in points, so 20 gives twips; it is capped at 3000 points before
            // it becomes an integer.
            width = qRound(std::min(metafile.NaturalSize().width(), 3000.0) * 20);
            height = qRound(std::min(metafile.NaturalSize().height(), 3000.0) * 20);
        } else {
            // Metafiles give \picw and \pich in hundredths of a millimetre.
            width = FPicture.PicW * 1440 / 2540;
            height = FPicture.PicH * 1440 / 2540;
        }
    }
    // The scale works on either source of the size. The result lies between one twip and 31680
    // twips, or 22 inches.
    width = std::clamp(width * FPicture.ScaleX / 100, 1, 31680);
    height = std::clamp(height * FPicture.ScaleY / 100, 1, 31680);
    // Both at the lower bound mean that no size was known, so the picture gets one inch each way.
    if (width <= 1 && height <= 1)
        width = height = 1440;

    // The editor shows a metafile as a raster of it; paper and PDF play its records.
    if (metafile.IsValid())
        image = metafile.ToImage(MetafileRasterSize(width, height));
    const bool placeholder = image.isNull();
    if (placeholder && bitmap)
        FReport.Note(QStringLiteral("unreadable picture shown as a placeholder"));
    else if (placeholder)
        FReport.Note(QStringLiteral("picture in a format not shown (a placeholder instead)"));

    TState& state = Top();
    QTextDocument* target = nullptr;
    if (state.Story == FBodyStory)
        target = FInsert ? nullptr : &FDocument.Body();
    QTextImageFormat format;
    QTextDocument& owner = target ? *target : FDocument.Body();
    format.setName(AddImageResource(owner, placeholder ? Placeholder() : image));
    format.setWidth(TwipsToPoints(width));
    format.setHeight(TwipsToPoints(height));
    format.setProperty(Prop::ImageBlipType, QString::fromLatin1(BlipName(FPicture.Type)));
    // The untouched bytes stay with the image, so the raster or the placeholder is not the only
    // thing left of it.
    format.setProperty(Prop::ImageData, FPicture.Data);
    if (placeholder)
        format.setProperty(Prop::ImagePlaceholder, true);
    // Tells EndField that the field has its picture, so that the linked file is not read as well.
    if (state.Field >= 0 && FieldKindOf(FFields[state.Field].Instruction) == TFieldKind::IncludePicture) {
        FFields[state.Field].Picture = true;
        format.setProperty(Prop::ImageLinkFile, FirstArgument(FFields[state.Field].Instruction));
    }
    FBuilder.AddImage(state.Story, format);
    // Frees the data and makes the next picture start without sizes of this one.
    FPicture = TPicture();
}

void TReaderRun::AddLinkedPicture(const QString& file)
{
    // An INCLUDEPICTURE without an argument adds nothing, not even a placeholder.
    if (file.isEmpty())
        return;
    QImage image;
    const QUrl url(file);
    // Only local files are read; a linked picture is never fetched from the network.
    const bool remote = file.contains(QLatin1String("://")) && !url.isLocalFile();
    if (!remote) {
        const QString path = url.isLocalFile() ? url.toLocalFile() : file;
        QFileInfo info(path);
        // The size is checked before reading, because the whole file is loaded into memory. A
        // folder or a missing file fails here too.
        if (info.isFile() && info.size() < 64 * 1024 * 1024) {
            QFile input(path);
            if (input.open(QIODevice::ReadOnly))
                image = DecodeImage(input.readAll());
        }
    }
    // A picture that could not be read takes one inch square; otherwise 15 twips stand for a
    // pixel, as in AddPicture().
    int width = image.isNull() ? 1440 : std::clamp(image.width() * 15, 1, 31680);
    int height = image.isNull() ? 1440 : std::clamp(image.height() * 15, 1, 31680);
    QTextImageFormat format;
    format.setName(AddImageResource(FDocument.Body(), image.isNull() ? Placeholder() : image));
    format.setWidth(TwipsToPoints(width));
    format.setHeight(TwipsToPoints(height));
    // The name is kept even when the file could not be read, so the link is not lost.
    format.setProperty(Prop::ImageLinkFile, file);
    if (image.isNull())
        format.setProperty(Prop::ImagePlaceholder, true);
    FBuilder.AddImage(Top().Story, format);
}

} // namespace

TRTFReader::TRTFReader(TReadOptions options) : FOptions(options)
{
}

TReadReport TRTFReader::Read(QIODevice& device, TReportDocument& document)
{
    // Replaces the whole document, so what it held before is gone even if the input turns out not
    // to be RTF.
    document.Clear();
    TReadReport report;
    TReaderRun run(FOptions, document, device, report);
    // Reading is not a step a user could undo. Switching it off also empties the undo history, and
    // it comes back on when the text is complete.
    document.Body().setUndoRedoEnabled(false);
    // Qt scans a text's whole frame tree after every edit that adds a table; in one edit
    // block it scans once, so that reading stays linear in the number of tables.
    QTextCursor cursor(&document.Body());
    cursor.beginEditBlock();
    run.Run(cursor, false);
    cursor.endEditBlock();
    document.Body().setUndoRedoEnabled(true);
    // Last, because the edits above may have marked the document as changed.
    document.SetModified(false);
    return report;
}

TReadReport TRTFReader::Insert(QIODevice& device, TReportDocument& document, QTextCursor& cursor)
{
    TReadReport report;
    TReaderRun run(FOptions, document, device, report);
    // The insertion stays in the undo history, and the edit block makes it a single step there.
    cursor.beginEditBlock();
    run.Run(cursor, true);
    cursor.endEditBlock();
    // Set in each case, even if the input added nothing.
    document.SetModified(true);
    return report;
}

} // namespace vmr::reports
