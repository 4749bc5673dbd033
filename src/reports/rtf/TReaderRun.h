#pragma once

// The reader's own state and words, shared by the files that read each group of words.

#include "TRTFBuilder.h"
#include "TRTFReader.h"
#include "TRTFTokenizer.h"
#include "reports/model/TBorderSides.h"
#include "reports/model/TSectionSetup.h"

#include <QByteArray>
#include <QColor>
#include <QHash>
#include <QList>
#include <QString>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextListFormat>
#include <QTextOption>
#include <algorithm>
#include <array>
#include <atomic>
#include <optional>
#include <utility>
#include <vector>

namespace vmr::reports::reader {

enum class TDest {
    Text, // the text of a story
    Skip, // skipped without looking inside
    FontTable,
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
    Field,
    FieldInst,
    Picture,
    DocVar,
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
    DUd,
    FtnAlt,
    Chftn,
    FacingP,
    SprsSpBf,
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

// What a word is: a flag, a toggle (\b, \b0), a value (\fs24), a symbol that stands for a
// character or a break, or a destination that opens a text of its own.
enum class TWordKind { Flag, Toggle, Value, Symbol, Destination };

// Which part of the reader takes a word. Words of None are read for their kind only.
enum class TWordGroup {
    None,
    Destination,
    Document, // code pages, the default font, paper, margins, header and footer distances
    Section, // columns, the default tab stop, notes, the title page and paper trays
    SectionBreak, // section starts, ends and breaks
    Character, // emphasis, underlines, strike-through and raised or lowered text
    Font, // font, size, colours, hidden, protected and capitals; the characters a \\u stands for
    Break, // paragraph, line, page, cell and row ends and tabs
    Symbol, // characters named by a word
    Paragraph, // alignment, indents and spacing
    ParagraphFlow, // keeping together, page breaks, table level and list
    TabStop, // tab stops, their kinds and leaders
    Table, // rows and cells: gaps, alignment, merging, cell borders and text flow
    Border, // paragraph and row borders, padding, widths and shading, border lines
    List, // colour table, list table and old-style paragraph numbering
    Field, // form fields
    Picture, // picture and shape sizes
};

struct TWordInfo {
    TWord Word = TWord::Unknown;
    TWordKind Kind = TWordKind::Flag;
    TWordGroup Group = TWordGroup::None;
};

// The word table's entry for a control word; Unknown for words the reader does not know.
TWordInfo LookUp(const QByteArray& word);

// The side a word ending in t, l, b or r names (\trpaddl, \clpadfb, ...).
int SideOfLetter(char letter);

// The number format of a \ftnnXX or \aftnnXX word.
int NoteFormatOfWord(const QByteArray& word);

// The ids of fields, unique in the process.
extern std::atomic<int> gNextFieldId;

struct TCharProps {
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
    int Color = 0;
    int Background = 0;
};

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

struct TParaProps {
    int Left = 0;
    int Right = 0;
    int First = 0;
    int Before = 0;
    int After = 0;
    int Line = 0;
    bool LineMult = false;
    Qt::Alignment Align = Qt::AlignLeft;
    bool Keep = false;
    bool KeepNext = false;
    bool WidowControl = false;
    bool PageBreakBefore = false;
    bool InTable = false;
    int Itap = 1;
    TRTFBorder Borders[TBorderSides::Lines]; // by TRTFSide, then between and bar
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
    QTextOption::TabType TabType = QTextOption::LeftTab;
    QString TabLeaders; // one per Tabs entry, see Prop::TabLeaders
    QChar TabLeader = QLatin1Char(' ');
};

struct TState {
    TDest Dest = TDest::Text;
    int Story = 0;
    int Field = -1;
    int Note = -1; // in FNotes
    int Uc = 1;
    bool Star = false;
    TCharProps Char;
    TParaProps Para;
};

// A note being read: its reference goes into Story when its group ends.
struct TNoteRead {
    int Index = 0; // in the document
    int Story = 0;
    bool AutoNumber = false;
    QTextCharFormat Mark;
    int Number = 0; // 0 until given
};

struct TFontEntry {
    QString Name;
    int CodePage = 0;
};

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
    std::array<int, 9> Starts{-1, -1, -1, -1, -1, -1, -1, -1, -1};
    std::array<bool, 9> Replaced{};
    std::array<TListLevelDef, 9> Formats;
    bool StartAt = false; // of the \lfolevel being read
};

// A form field's type as \fftype gives it.
enum class TFormType { None, Text, CheckBox, DropDown };

struct TField {
    QString Instruction;
    int Id = 0;
    bool HadResult = false;
    bool Picture = false;
    TFormType Form = TFormType::None;
    int Result = 25; // \ffres; 25 is "none": the default \ffdefres holds
    int Default = 0;
    QStringList Items; // of a drop-down list

    // What a check box or drop-down list shows; empty for other fields.
    QString FormText() const
    {
        const int value = Result != 25 ? Result : Default;
        if (Form == TFormType::CheckBox)
            return QString(QChar(value != 0 ? 0x2612 : 0x2610));
        if (Form == TFormType::DropDown && value >= 0 && value < Items.size())
            return Items.at(value);
        return QString();
    }
};

struct TPicture {
    TWord Type = TWord::Unknown;
    int PicW = 0, PicH = 0, GoalW = 0, GoalH = 0, ScaleX = 100, ScaleY = 100;
    QByteArray Data;
    int Nibble = -1;
};

struct TShape {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    QString PropName;
    QString PropValue;
};

// What the reader keeps of each group of words while it reads.
struct TFontTableRead {
    int AnsiCodePage = 1252;
    int DefaultFont = 0;
    QHash<int, TFontEntry> Fonts;
    TFontEntry Entry; // the font being read
    int Number = -1;
};

struct TColorTableRead {
    std::vector<QColor> Colors;
    int Red = 0, Green = 0, Blue = 0;
    bool Set = false;
};

struct TListTableRead {
    std::vector<TListDef> Lists;
    QHash<int, TListOverrideDef> Overrides; // by \ls
    TListOverrideDef Override;
    TListLevelDef* Level = nullptr; // the \listlevel being read
    int PnList = 0; // numbers the runs of old-style numbered paragraphs
    bool LastWasPn = false;
    TPnProps LastPn;
};

struct TFieldsRead {
    std::vector<TField> Fields;
    QString DocVarName, DocVarValue;
    int DocVarParts = 0;
};

struct TPicturesRead {
    TPicture Picture;
    TShape Shape;
};

struct TTablesRead {
    std::vector<TRTFRowDef> RowDefs = std::vector<TRTFRowDef>(TRTFBuilder::MaxTableDepth + 1);
    int RowLevel = 1;
    TRTFCellDef CellDef;
    TRTFBorder* Border = nullptr; // a cell's or row's border
    // The line of the paragraph border words go to: a TBorderSides line, or AllSides.
    int ParaBorder = -1;
    TRTFBorder IgnoredBorder;
};

struct TSectionsRead {
    bool First = true;
    bool Break = false;
    // The set-up of the section being read and the document's page set-up that \sectd
    // returns to; a later section's set-up goes to its first paragraph or table.
    TSectionSetup Setup;
    TSectionSetup DocumentPage;
    bool Pending = false;
    // The kinds of header and footer the section being read has brought.
    std::array<bool, 6> HeaderFooter{};
    int ColumnNumber = 0; // \colno: the column \colw and \colsr describe, from 0
};

struct TNotesRead {
    std::vector<TNoteRead> Notes;
    std::array<int, 2> Counts{};
    // A \chftn outside a note waits for the note that follows it.
    bool PendingNumber = false;
    int PendingStory = 0;
    QTextCharFormat PendingFormat;
};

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
    // The words of each group; the caller has dealt with \u, skipped characters and \bin.
    void DocumentWord(const QByteArray& word, TWord id, bool hasParam, int param);
    void SectionWord(const QByteArray& word, TWord id, bool hasParam, int param);
    void SectionBreakWord(const QByteArray& word, TWord id, bool hasParam, int param);
    void CharacterWord(const QByteArray& word, TWord id, bool hasParam, int param);
    void FontWord(const QByteArray& word, TWord id, bool hasParam, int param);
    void BreakWord(const QByteArray& word, TWord id, bool hasParam, int param);
    void SymbolWord(const QByteArray& word, TWord id, bool hasParam, int param);
    void ParagraphWord(const QByteArray& word, TWord id, bool hasParam, int param);
    void ParagraphFlowWord(const QByteArray& word, TWord id, bool hasParam, int param);
    void TabStopWord(const QByteArray& word, TWord id, bool hasParam, int param);
    void TableWord(const QByteArray& word, TWord id, bool hasParam, int param);
    void BorderWord(const QByteArray& word, TWord id, bool hasParam, int param);
    void ListWord(const QByteArray& word, TWord id, bool hasParam, int param);
    void FieldWord(const QByteArray& word, TWord id, bool hasParam, int param);
    void PictureWord(const QByteArray& word, TWord id, bool hasParam, int param);
    void Symbol(char symbol);
    void Bytes(const QByteArray& bytes);
    void FlushBytes();
    void Text(const QString& text);
    void StoryText(const QString& text);
    void SetDest(TDest dest);
    void SkipGroup(const char* note);
    void Destination(const TWordInfo& info);
    void ListDestination(TWord word);
    void FieldDestination(TWord word);
    void ShapeDestination(TWord word);
    void EndParagraph();
    void SectionChanged();
    void StoreFirstColumns();
    int CurrentCodePage();
    QTextCharFormat CharFormat();
    QTextBlockFormat BlockFormat() const;
    TRTFListRef ListRef(std::optional<std::pair<int, int>>& indents);
    TRTFListRef TableListRef(
        const TListDef& list, const TListOverrideDef& over, std::optional<std::pair<int, int>>& indents);
    TRTFListRef PnListRef(std::optional<std::pair<int, int>>& indents);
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
    bool FInsert = false;

    std::vector<TState> FStates;
    int FOverflowDepth = 0;
    int FSkipChars = 0;
    QByteArray FPendingBytes;

    TFontTableRead FFontTable;
    TColorTableRead FColorTable;
    TListTableRead FListTable;
    TFieldsRead FFieldsRead;
    TPicturesRead FPicturesRead;
    TTablesRead FTablesRead;
    static constexpr int AllSides = TBorderSides::Lines;
    TSectionsRead FSectionsRead;
    TNotesRead FNotesRead;

    // The last paragraph ended, when it has \contextualspace.
    struct TContextual {
        int Story = -1;
        int Level = 0;
        int Style = 0;
    } FLastContextual;
    bool FWidowControl = false; // \widowctrl: the paragraphs' default
    bool FCharDirty = true;
    bool FGroupStart = false;
    QTextCharFormat FCharFormat;
    int FBodyStory = 0;
};

} // namespace vmr::reports::reader
