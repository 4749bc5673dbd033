/*
 * Turns RTF input into the paragraphs, lists, pictures, notes and headers of a report document.
 * Read and Insert make one TReaderRun, whose Run loop takes token after token: braces push and pop
 * a TState, control words go through Word to a handler, and text gathers as raw bytes until
 * FlushBytes decodes it and Text passes it to the place named by the top state's Dest. What a
 * group sets lives in its own copy of the state and is lost with it, so PopGroup calls
 * EndDestination to store what the group collected. Font, colour and list tables are filled on the
 * way and looked up when CharFormat, BlockFormat and ListRef build Qt formats for FBuilder. The
 * character format is cached, so a change to the top state must set FCharDirty or text keeps the
 * old look.
 */
#include "TRTFReader.h"

#include "TReaderRun.h"
#include "reports/metafile/TMetafile.h"
#include "reports/model/DocumentProperties.h"
#include "reports/model/TBorderSides.h"
#include "reports/model/TListLabels.h"
#include "reports/model/TSectionSetup.h"
#include "reports/text/CodePages.h"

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

// One line per distinct note. The count is shown from two upwards, so a note made three times ends
// in "(3 times)" and a single one stands bare.
QStringList TReadReport::Lines() const
{
    QStringList lines;
    for (auto it = FNotes.cbegin(); it != FNotes.cend(); ++it)
        lines.append(
            it.value() > 1 ? QStringLiteral("%1 (%2 times)").arg(it.key()).arg(it.value()) : it.key());
    return lines;
}

namespace reader {

// Shared by all runs of the process, and atomic because runs may share it across threads. It is
// raised before use, so the first id is 1, and text inserted later gets field ids that differ from
// those already handed out.
std::atomic<int> gNextFieldId{0};

namespace {

// Number formats that have no Qt style of their own fall back to decimal. Nothing is lost by that,
// as TableListRef also stores the RTF code itself in Prop::ListNumberFormat.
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
        return QTextListFormat::ListStyleUndefined;
    default:
        return QTextListFormat::ListDecimal;
    }
}

// The field's keyword goes first, then any switches, and what follows is the argument. For
// HYPERLINK \l "my mark" the rest is \l "my mark"; the loop steps over \l and the quoted part
// gives my mark. A quote left open takes everything up to the end, and a switch with nothing
// behind it gives an empty string.
QString FirstArgument(const QString& instruction)
{
    // The first argument of a field instruction, quoted or not; "\\" stands for "\".
    const QString rest = instruction.trimmed().section(QLatin1Char(' '), 1).trimmed();
    QString argument;
    if (rest.startsWith(QLatin1Char('"'))) {
        const qsizetype end = rest.indexOf(QLatin1Char('"'), 1);
        argument = rest.mid(1, end < 0 ? -1 : end - 1);
    } else {
        qsizetype i = 0;
        while (i < rest.size() && rest[i] == QLatin1Char('\\')) {
            // switches before the argument: "\d", "\l"
            i = rest.indexOf(QLatin1Char(' '), i);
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

} // namespace

// What follows the document's last "}" is not read; line ends and NUL padding after it are
// usual, anything else means the braces did not pair up as the writer meant.
void TReaderRun::NoteTrailingInput()
{
    bool text = false;
    // Groups after the document's end are counted so that their own closing braces are not
    // reported as unbalanced. The increment sits inside a condition that holds for each opening
    // brace: a close at depth 0 takes the first branch, so depth can't fall below zero. The loop
    // reads on to the end of the input.
    int depth = 0;
    for (TRTFToken token = FTokens.Next(); token.Kind != TRTFToken::TKind::End; token = FTokens.Next()) {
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
    FColorTable.Colors.reserve(16);
    FBodyStory = FBuilder.OpenStory(cursor, insert);
    // The stack starts with a root below the document's own group. While that group is open the
    // size is at least 2, and Run tells the document's last brace from an inner one by that
    // number.
    TState root;
    root.Dest = TDest::Ignore; // nothing before the first "{"
    root.Story = FBodyStory;
    FStates.push_back(root);
    bool started = false;
    bool ended = false;
    bool closed = false;
    while (!ended) {
        TRTFToken token = FTokens.Next();
        // Text and \'xx bytes are held together so that a multi-byte character split between them
        // is decoded whole. Other tokens can change the font or the group, so the bytes before
        // them are decoded first, under the state they were read in.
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
            if (!started) {
                started = true;
                // The root takes the Text destination too, so the document's group and the root
                // agree when PopGroup compares a state with the one below it.
                Top().Dest = TDest::Text;
                FStates.push_back(Top());
                continue;
            }
            PushGroup();
            break;
        case TRTFToken::TKind::GroupClose:
            // Groups beyond the depth limit have no state, so their closing braces are counted off
            // first. Popping for them would close an outer group too early.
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
                // Word uses the flag to decide whether an unknown word takes its whole group with
                // it. FGroupStart is put back because the symbol does not use up the start of the
                // group: the word behind it still comes first.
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
    if ((started && !closed) || FStates.size() > 2 || FOverflowDepth > 0)
        FReport.Note(QStringLiteral("input ended inside a group"));
    // Groups left open by a truncated input are closed as if their braces had come, so that a
    // picture, note or field being read is still stored.
    while (FStates.size() > 2)
        PopGroup();
    // A note number still held back is text too, so it must be added before the check for a last
    // paragraph that no \par has ended.
    FlushNoteNumber();
    if (FBuilder.HasPendingText(FBodyStory))
        EndParagraph();
    // The builder has to finish before StoreFirstColumns looks for the body's first paragraph or
    // table.
    FBuilder.Finish();
    if (FSectionsRead.First)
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
    if (!FSectionsRead.Pending)
        return;
    // Nothing pending means that a paragraph or table has already taken the section's set-up.
    // Words that come later must not start a new pending set, which would land on a paragraph
    // further down, so the section is closed to changes here.
    if (!FBuilder.HasPendingProperties(FBodyStory)) {
        FSectionsRead.Pending = false;
        return;
    }
    TSectionSetup setup = FSectionsRead.Setup;
    // The section's own size and orientation give way to the document's; its margins stay as read.
    if (FOptions.IgnorePageSize) {
        setup.Page.PageWidth = FDocument.Header.PageWidth;
        setup.Page.PageHeight = FDocument.Header.PageHeight;
        setup.Page.Landscape = FDocument.Header.Landscape;
    }
    if (FOptions.IgnorePageMargins) {
        // The margins can't be picked out one by one without naming each, so the whole header is
        // copied and the size put back from a saved copy. With both options set, the saved size is
        // already the header's, and the page ends up equal to the header.
        const TPageHeader page = setup.Page;
        setup.Page = FDocument.Header;
        setup.Page.PageWidth = page.PageWidth;
        setup.Page.PageHeight = page.PageHeight;
        setup.Page.Landscape = page.Landscape;
    }
    QTextFormat format;
    setup.Store(format);
    FBuilder.AddPendingProperties(FBodyStory, format);
    // An earlier call for the same section may have asked for a page break before its break kind
    // was known, so a kind that starts no new page takes that request back.
    if (setup.Break == TSectionBreak::Continuous || setup.Break == TSectionBreak::Column)
        FBuilder.CancelPageBreak(FBodyStory);
    else
        FBuilder.PageBreak(FBodyStory);
}

// The first section's columns go to the body's first paragraph or table.
void TReaderRun::StoreFirstColumns()
{
    // Inserted text must not change the column layout of the document it goes into.
    if (FInsert || !FSectionsRead.Setup.HasColumns())
        return;
    QTextDocument& body = FDocument.Body();
    const auto first = body.rootFrame()->begin();
    if (first.atEnd())
        return;
    // The body can begin with a table, a plain paragraph or another frame such as a text box. The
    // columns are stored on the first two; another frame leaves them unstored.
    if (auto* table = qobject_cast<QTextTable*>(first.currentFrame())) {
        QTextTableFormat format = table->format();
        FSectionsRead.Setup.StoreColumns(format);
        table->setFormat(format);
    } else if (!first.currentFrame()) {
        QTextCursor cursor(first.currentBlock());
        QTextBlockFormat format = cursor.blockFormat();
        FSectionsRead.Setup.StoreColumns(format);
        cursor.setBlockFormat(format);
    }
}

void TReaderRun::PushGroup()
{
    FSkipChars = 0;
    // Too deep a group gets a count instead of a state. Its text is still read, but what it sets
    // lands in the deepest real state and lasts until that one is popped.
    if (FStates.size() >= static_cast<size_t>(TRTFReader::MaxGroupDepth)) {
        ++FOverflowDepth;
        FReport.Note(QStringLiteral("groups nested deeper than %1 flattened").arg(TRTFReader::MaxGroupDepth));
        return;
    }
    // The new group starts as a copy of the one around it. That is how formatting is inherited,
    // and why it falls back by itself when the copy is popped. Only the star mark is not handed
    // down.
    FStates.push_back(Top());
    TState& state = Top();
    state.Star = false;
    switch (state.Dest) {
    case TDest::DocVar:
        // Groups directly inside a document variable are numbered: in {\*\docvar {City}{Rome}} the
        // first, part 1, is the name and the second, part 2, the value.
        state.Dest = TDest::DocVarPart;
        ++FFieldsRead.DocVarParts;
        break;
    case TDest::FontTable:
        state.Dest = TDest::FontEntry;
        // Each group in the font table describes one font. A number of -1 means that none has been
        // read yet, and such an entry is not stored.
        FFontTable.Number = -1;
        FFontTable.Entry = TFontEntry();
        break;
    default:
        break;
    }
}

// Drops the rest of the innermost group with its closing brace. The tokenizer reads past that
// brace and Run does not see it, so the state is popped here, without EndDestination: what the
// group had begun is not stored. A reference to the top state taken before the call is no longer
// good afterwards, which is why callers leave at once. A null note skips silently.
void TReaderRun::SkipGroup(const char* note)
{
    if (note)
        FReport.Note(QString::fromLatin1(note));
    // Before the first "{" there is no group to skip, and a group nested too deep has no
    // state of its own: popping one would take an outer group's.
    if (FStates.size() < 2)
        return;
    if (!FTokens.SkipGroup())
        FReport.Note(QStringLiteral("input ended inside a group"));
    if (FOverflowDepth > 0)
        --FOverflowDepth;
    else
        FStates.pop_back();
    FCharDirty = true;
}

void TReaderRun::PopGroup()
{
    FSkipChars = 0;
    const TState ended = std::move(FStates.back());
    FStates.pop_back();
    FCharDirty = true;
    // A group such as {\b word} has the same destination, story and field as its parent, so
    // popping it just brings back the old formatting. A difference in one of the three means that
    // the group opened something that must now be stored or closed.
    const bool destinationEnds
        = ended.Dest != Top().Dest || ended.Story != Top().Story || ended.Field != Top().Field;
    if (destinationEnds)
        EndDestination(ended);
}

// Runs after the pop, so Top() is the group around the one that ended. One call can do several
// things: the destination comes first, then the story, then the field, then the note, each tested
// by comparing the ended state with the one around it.
void TReaderRun::EndDestination(const TState& ended)
{
    switch (ended.Dest) {
    case TDest::FontEntry:
        FFontTable.Entry.Name = FFontTable.Entry.Name.trimmed();
        // The first definition of a font number wins. An entry already stored at its ";" has had
        // its number set back to -1 by Text, so it is not stored twice.
        if (FFontTable.Number >= 0 && !FFontTable.Fonts.contains(FFontTable.Number)
            && FFontTable.Fonts.size() < TRTFReader::MaxFonts)
            FFontTable.Fonts.insert(FFontTable.Number, FFontTable.Entry);
        FFontTable.Number = -1;
        break;
    case TDest::ListLevel:
        // The font that was current when the level closed is the font of its label; TableListRef
        // needs it to translate a bullet.
        if (FListTable.Level && ended.Char.Font >= 0)
            FListTable.Level->Font = ended.Char.Font;
        FListTable.Level = nullptr;
        break;
    case TDest::LevelText:
    case TDest::LevelNumbers:
    case TDest::ListEntry:
        break;
    case TDest::LfoLevel:
        FListTable.Override.StartAt = false;
        break;
    case TDest::ListOverride:
        // Paragraphs use an override number of 0 for "no list", so such an entry would never be
        // looked up and is not kept.
        if (FListTable.Overrides.size() < TRTFReader::MaxLists && FListTable.Override.Ls > 0)
            FListTable.Overrides.insert(FListTable.Override.Ls, FListTable.Override);
        FListTable.Override = TListOverrideDef();
        break;
    case TDest::Picture:
        AddPicture();
        break;
    case TDest::DocVar:
        // Inserting leaves the document's variables alone. When the table is full, a variable it
        // already holds can still get a new value; just new names are turned away.
        if (!FInsert && !FFieldsRead.DocVarName.isEmpty()
            && (FDocument.RTFVariables.Count() < TRTFReader::MaxVariables
                || FDocument.RTFVariables.Contains(FFieldsRead.DocVarName)))
            FDocument.RTFVariables.Set(FFieldsRead.DocVarName, FFieldsRead.DocVarValue);
        break;
    case TDest::ShapeProp:
        break;
    case TDest::PnGroup:
    case TDest::PnTextBefore:
    case TDest::PnTextAfter:
        // The numbering is gathered in the state of the inner group and would vanish with it, so
        // it is handed up one level at a time: from \pntxtb or \pntxta to \pn, and from there to
        // the paragraph around it.
        Top().Para.Pn = ended.Para.Pn;
        break;
    default:
        break;
    }
    if (ended.Story != Top().Story) {
        // A text box or a header or footer ends.
        if (FBuilder.HasPendingText(ended.Story)) {
            TState& top = Top();
            // A note's last paragraph keeps the note's paragraph properties.
            const bool note = ended.Note != top.Note;
            std::swap(top.Story, const_cast<TState&>(ended).Story);
            if (note)
                std::swap(top.Para, const_cast<TState&>(ended).Para);
            FBuilder.EndParagraph(top.Story, BlockFormat(), CharFormat(), TRTFListRef(), 0);
            std::swap(top.Story, const_cast<TState&>(ended).Story);
            if (note)
                std::swap(top.Para, const_cast<TState&>(ended).Para);
        }
        // A text box is a frame within a story and has to be left; headers, footers and notes have
        // a document of their own and nothing to close.
        if (FBuilder.TextBoxDepth(ended.Story) > 0)
            FBuilder.EndTextBox(ended.Story);
    }
    // The groups inside a field carry the same index as the field itself, so this becomes true
    // just when the \field group closes, after both instruction and result have been read.
    if (ended.Field != Top().Field && ended.Field >= 0)
        EndField(ended);
    if (ended.Note != Top().Note && ended.Note >= 0)
        EndNote(ended);
}

// Sends what follows in the group to a text of its own. The story around it is remembered in the
// note, because EndNote puts the reference mark there.
void TReaderRun::OpenNote()
{
    TState& state = Top();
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
    // Each note starts as a footnote. NoteNumber asks the document for the kind again, so a change
    // of kind before the first use of the number still counts in the right series.
    note.Index = FDocument.AddNote(TNoteKind::Footnote);
    note.Story = state.Story;
    // The note is numbered automatically if a \chftn came before it in the same story with no text
    // between them. That held-back number then becomes the mark, in the format it had where it
    // stood. A number waiting in another story belongs there and is written out instead.
    note.AutoNumber = FNotesRead.PendingNumber && FNotesRead.PendingStory == state.Story;
    if (note.AutoNumber) {
        note.Mark = FNotesRead.PendingFormat;
        FNotesRead.PendingNumber = false;
    } else {
        FlushNoteNumber();
        note.Mark = CharFormat();
    }
    FNotesRead.Notes.push_back(note);
    state.Note = static_cast<int>(FNotesRead.Notes.size()) - 1;
    state.Story = FBuilder.OpenStory(QTextCursor(&FDocument.Note(note.Index)), false);
    // A note begins with fresh paragraph properties; otherwise the indents, table level or list of
    // the paragraph it hangs on would carry over into it.
    state.Para = TParaProps();
    FCharDirty = true;
}

// The number is given on the first request and kept, so the mark in the text and the number in the
// note agree. Footnotes and endnotes count apart. With Start at 5 the third footnote shows 3 + 5 -
// 1 = 7.
QString TReaderRun::NoteNumber(int note)
{
    TNoteRead& read = FNotesRead.Notes[static_cast<size_t>(note)];
    const bool end = FDocument.NoteKind(read.Index) == TNoteKind::Endnote;
    if (read.Number == 0)
        read.Number = ++FNotesRead.Counts[end ? 1 : 0];
    const TNoteNumbering& numbering = end ? FDocument.EndnoteNumbering : FDocument.FootnoteNumbering;
    return TListLabels::NumberText(read.Number + numbering.Start - 1, numbering.Format);
}

// The same word has two uses. Inside a note it prints that note's number at once; elsewhere it is
// held back, since OpenNote may turn it into the reference mark and text or a paragraph end turns
// it into plain text.
void TReaderRun::NoteNumberMark()
{
    TState& state = Top();
    if (state.Dest != TDest::Text)
        return;
    if (state.Note >= 0 && FNotesRead.Notes[static_cast<size_t>(state.Note)].Story != state.Story) {
        QTextCharFormat format = CharFormat();
        format.setProperty(Prop::NoteAutoNumber, true);
        FBuilder.AddText(state.Story, NoteNumber(state.Note), format);
        return;
    }
    // Two marks in a row: the first had no note behind it and must be written before its place is
    // taken.
    FlushNoteNumber();
    FNotesRead.PendingNumber = true;
    FNotesRead.PendingStory = state.Story;
    FNotesRead.PendingFormat = CharFormat();
}

void TReaderRun::FlushNoteNumber()
{
    // A \chftn no note follows shows the number the next footnote would get.
    if (!FNotesRead.PendingNumber)
        return;
    FNotesRead.PendingNumber = false;
    QTextCharFormat format = FNotesRead.PendingFormat;
    format.setProperty(Prop::NoteAutoNumber, true);
    const TNoteNumbering& numbering = FDocument.FootnoteNumbering;
    // The count is read but not raised. With two footnotes numbered and Start at 1 this prints 3,
    // and the next real footnote gets 3 as well.
    FBuilder.AddText(FNotesRead.PendingStory,
        TListLabels::NumberText(FNotesRead.Counts[0] + numbering.Start, numbering.Format), format);
}

// The mark is written when the note closes, not when it opens, because its kind and number may not
// be settled before. It still lands in the right place, as the note's text went to a story of its
// own meanwhile.
void TReaderRun::EndNote(const TState& ended)
{
    TNoteRead& note = FNotesRead.Notes[static_cast<size_t>(ended.Note)];
    QTextCharFormat format = note.Mark;
    format.setProperty(Prop::NoteRef, note.Index);
    // A note without an automatic number gets a word joiner, a character with no width, so that
    // there is a character to carry the reference.
    QString mark(QChar(0x2060));
    if (note.AutoNumber) {
        format.setProperty(Prop::NoteAutoNumber, true);
        mark = NoteNumber(ended.Note);
    }
    FBuilder.AddText(note.Story, mark, format);
}

// Handles fields whose result did not come as ordinary text: a linked picture, a form field that
// shows its own state, or a field with an instruction but no result. Text of a normal result has
// already been tagged by CharFormat while it was read.
void TReaderRun::EndField(const TState& ended)
{
    TField& field = FFieldsRead.Fields[ended.Field];
    const TFieldKind kind = FieldKindOf(field.Instruction);
    const QString formText = field.FormText();
    if (kind == TFieldKind::IncludePicture) {
        // AddPicture sets the flag when the result held the picture itself, so the file is looked
        // for just when nothing was embedded.
        if (!field.Picture)
            AddLinkedPicture(FirstArgument(field.Instruction));
    } else if (!formText.isEmpty()) {
        QTextCharFormat format = CharFormat();
        // CharFormat describes the surrounding group here, which may lie in an outer field. The
        // three properties are set again so that the text belongs to the field that ended.
        format.setProperty(Prop::FieldId, field.Id);
        format.setProperty(Prop::FieldInstruction, field.Instruction.trimmed());
        format.setProperty(Prop::FieldKind, static_cast<int>(kind));
        FBuilder.AddText(ended.Story, formText, format);
    } else if (!field.HadResult && !field.Instruction.trimmed().isEmpty()) {
        QTextCharFormat format = CharFormat();
        format.setProperty(Prop::FieldId, field.Id);
        format.setProperty(Prop::FieldInstruction, field.Instruction.trimmed());
        format.setProperty(Prop::FieldKind, static_cast<int>(kind));
        // An invisible word joiner stands in for the missing result and keeps the instruction in
        // the document.
        format.setProperty(Prop::FieldPlaceholder, true);
        FBuilder.AddText(ended.Story, QString(QChar(0x2060)), format);
    }
    // Fields nest, so the list works as a stack: ending one cuts the list back to its index, and
    // the indexes held by groups still open stay good.
    FFieldsRead.Fields.resize(ended.Field);
}

void TReaderRun::SetDest(TDest dest)
{
    Top().Dest = dest;
}

// A font can bring its own code page, so the same byte may mean different characters in different
// runs. Without a font, or with a font whose code page is 0, the document's applies.
int TReaderRun::CurrentCodePage()
{
    const TState& state = Top();
    if (state.Char.Font >= 0) {
        const auto it = FFontTable.Fonts.constFind(state.Char.Font);
        if (it != FFontTable.Fonts.cend() && it->CodePage != 0)
            return it->CodePage;
    }
    return FFontTable.AnsiCodePage;
}

void TReaderRun::Bytes(const QByteArray& bytes)
{
    TState& state = Top();
    if (state.Dest == TDest::Picture) {
        // Two hex digits make a byte: "4" waits in Nibble, then "f" gives 4 * 16 + 15 = 79. Nibble
        // is kept in the picture, not in a local, so a pair split over two tokens still joins. A
        // bad character is left out without losing the waiting digit.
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
            if (value < 0) {
                FReport.Note(QStringLiteral("bad hexadecimal picture data skipped"));
                continue;
            }
            if (FPicturesRead.Picture.Nibble < 0) {
                FPicturesRead.Picture.Nibble = value;
            } else {
                FPicturesRead.Picture.Data.append(
                    static_cast<char>(FPicturesRead.Picture.Nibble * 16 + value));
                FPicturesRead.Picture.Nibble = -1;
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
    // A moved-from byte array is valid but has no promised content, so it is cleared before new
    // bytes are added.
    FPendingBytes.clear();
    Text(DecodeCodePage(CurrentCodePage(), bytes));
}

// Sends decoded text to wherever the group collects it. FlushBytes calls it for bytes, while Word
// and Symbol call it directly for characters that are Unicode already. The size checks on most
// targets keep damaged input from growing names and instructions without end.
void TReaderRun::Text(const QString& text)
{
    TState& state = Top();
    switch (state.Dest) {
    case TDest::Text:
        StoryText(text);
        break;
    case TDest::FontTable:
    case TDest::FontEntry: {
        for (const QChar c : text) {
            if (c == QLatin1Char(';')) {
                FFontTable.Entry.Name = FFontTable.Entry.Name.trimmed();
                if (FFontTable.Number >= 0 && !FFontTable.Fonts.contains(FFontTable.Number)
                    && FFontTable.Fonts.size() < TRTFReader::MaxFonts)
                    FFontTable.Fonts.insert(FFontTable.Number, FFontTable.Entry);
                // Fonts listed without groups of their own: the next one starts afresh.
                FFontTable.Entry = TFontEntry();
                FFontTable.Number = -1;
            } else if (FFontTable.Entry.Name.size() < 256) {
                FFontTable.Entry.Name.append(c);
            }
        }
        break;
    }
    case TDest::ColorTable:
        for (const QChar c : text) {
            // The components come from control words; the ";" closes an entry. In
            // ";\red255\green0\blue0;" the first ";" finds no component set and adds an invalid
            // colour as entry 0, the automatic one, and the second adds red as entry 1. The entry
            // must be added even when empty, or later indexes would shift.
            if (c != QLatin1Char(';'))
                continue;
            if (static_cast<int>(FColorTable.Colors.size()) < TRTFReader::MaxColors)
                FColorTable.Colors.push_back(FColorTable.Set
                        ? QColor(FColorTable.Red, FColorTable.Green, FColorTable.Blue)
                        : QColor());
            FColorTable.Red = FColorTable.Green = FColorTable.Blue = 0;
            FColorTable.Set = false;
        }
        break;
    case TDest::LevelText:
        if (TListLevelDef* level = CurrentLevel(); level && level->Text.size() < 64)
            level->Text += text;
        break;
    case TDest::LevelNumbers:
        if (TListLevelDef* level = CurrentLevel(); level && level->Numbers.size() < 16)
            level->Numbers += text;
        break;
    case TDest::FieldInst:
        if (state.Field >= 0 && FFieldsRead.Fields[state.Field].Instruction.size() < 4096)
            FFieldsRead.Fields[state.Field].Instruction += text;
        break;
    case TDest::FormFieldItem:
        // The last item exists: FieldDestination appends one just before it sets this destination,
        // and it does so only inside a field.
        if (QString& item = FFieldsRead.Fields[state.Field].Items.last(); item.size() < 256)
            item += text;
        break;
    case TDest::DocVarPart:
        // Text of the second and later groups adds up to the value; the first group holds the
        // name.
        if (FFieldsRead.DocVarParts == 1 && FFieldsRead.DocVarName.size() < 1024)
            FFieldsRead.DocVarName += text;
        else if (FFieldsRead.DocVarParts >= 2)
            FFieldsRead.DocVarValue += text;
        break;
    case TDest::DocVar:
        // Text lying directly in the variable's group counts as value once the name is known.
        // Before that it is dropped, so a blank ahead of the name does no harm.
        if (!FFieldsRead.DocVarName.isEmpty())
            FFieldsRead.DocVarValue += text;
        break;
    case TDest::ShapePropName:
        if (FPicturesRead.Shape.PropName.size() < 256)
            FPicturesRead.Shape.PropName += text;
        break;
    case TDest::ShapePropValue:
        if (FPicturesRead.Shape.PropValue.size() < 256)
            FPicturesRead.Shape.PropValue += text;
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

// Index 0 means the automatic colour, and an index outside the table has no entry. Both give an
// invalid colour, which CharFormat takes as "set nothing".
QColor TReaderRun::ColorAt(int index) const
{
    if (index <= 0 || index >= static_cast<int>(FColorTable.Colors.size()))
        return QColor();
    return FColorTable.Colors[index];
}

// Builds the Qt format for the top state once and reuses it until FCharDirty is set. Besides the
// character properties it depends on the font and colour tables and on the field the text lies in,
// so a change to one of these makes the cached format stale too.
QTextCharFormat TReaderRun::CharFormat()
{
    if (!FCharDirty)
        return FCharFormat;
    const TState& state = Top();
    const TCharProps& c = state.Char;
    QTextCharFormat format;
    if (!FOptions.IgnoreFonts) {
        // Text always names its font: the one asked for, else the default one.
        auto it = FFontTable.Fonts.constFind(c.Font >= 0 ? c.Font : FFontTable.DefaultFont);
        // A font number the table lacks, or an entry without a name, falls back to the document's
        // default font number, and if that has no name either, to the report's own default font.
        if (it == FFontTable.Fonts.cend() || it->Name.isEmpty())
            it = FFontTable.Fonts.constFind(FFontTable.DefaultFont);
        if (it != FFontTable.Fonts.cend() && !it->Name.isEmpty())
            format.setFontFamilies({it->Name});
        else
            format.setFontFamilies({FDocument.DefaultFont().family()});
    }
    // RTF gives font sizes in half points: 21 becomes 10.5.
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
    // Qt has one setting for both, so full capitals win when both are on.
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
        const TField& field = FFieldsRead.Fields[state.Field];
        const QString instruction = field.Instruction.trimmed();
        const TFieldKind kind = FieldKindOf(instruction);
        // A picture field is left to AddPicture and AddLinkedPicture, which put the file name on
        // the image itself.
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
    // Whatever number is waiting stands before this text, so it has to be written first.
    FlushNoteNumber();
    TState& state = Top();
    if (state.Field >= 0)
        FFieldsRead.Fields[state.Field].HadResult = true;
    const QString fontName
        = FFontTable.Fonts.value(state.Char.Font >= 0 ? state.Char.Font : FFontTable.DefaultFont).Name;
    if (IsSymbolFont(fontName)) {
        // Text that the translation leaves as it was goes on to the normal path and keeps the font
        // it asked for.
        if (const QString drawn = SymbolFontText(text, fontName); drawn != text) {
            // A symbol font finds its glyphs by its own codes, not by Unicode: another font
            // draws them.
            QTextCharFormat format = CharFormat();
            if (!FOptions.IgnoreFonts) {
                // The default font can be a symbol font itself, or have no name, and could not
                // draw the translated characters; the report's default font takes over then.
                const QString normal = FFontTable.Fonts.value(FFontTable.DefaultFont).Name;
                format.setFontFamilies(
                    {normal.isEmpty() || IsSymbolFont(normal) ? FDocument.DefaultFont().family() : normal});
            }
            FBuilder.AddText(state.Story, drawn, format);
            return;
        }
    }
    FBuilder.AddText(state.Story, text, CharFormat());
}

// Lengths are read in twips, twentieths of a point, and Qt takes points here: a left indent of 720
// becomes 36. It uses the top state's paragraph properties, so it must run while the paragraph's
// group is still open.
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
    // The sign and the multiple flag choose the rule, where 240 is a single line. 360 as a
    // multiple gives 150 percent, 360 without it means at least 18 points, and -360 means exactly
    // 18 points. 0 leaves the height to Qt.
    if (p.Line != 0) {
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
    if (!p.TabLeaders.trimmed().isEmpty())
        block.setProperty(Prop::TabLeaders, p.TabLeaders);
    for (int side = 0; side < TBorderSides::Lines; ++side) {
        const TRTFBorder& border = p.Borders[side];
        TBorderSides::SetSide(
            block, side, {TwipsToPoints(border.Width), border.Style, border.Color, border.Space});
    }
    if (p.Background.isValid() || p.Shading > 0) {
        // \shading lays the pattern colour (black by default) over the background (white).
        const QColor back = p.Background.isValid() ? p.Background : QColor(Qt::white);
        const QColor front = p.Pattern.isValid() ? p.Pattern : QColor(Qt::black);
        // Shading runs from 0 to 10000. At 2500, black over white gives 255 * 0.75 = 191 in each
        // channel. With 0 the background colour comes through unchanged.
        const double f = p.Shading / 10000.0;
        const auto mix = [f](int a, int b) { return qRound(a * (1 - f) + b * f); };
        block.setBackground(QColor(
            mix(back.red(), front.red()), mix(back.green(), front.green()), mix(back.blue(), front.blue())));
    }
    return block;
}

// Gives null outside a list level, and also when the level has been closed, as EndDestination
// clears the pointer. Callers must test the result.
TListLevelDef* TReaderRun::CurrentLevel()
{
    const TDest dest = Top().Dest;
    if (dest == TDest::ListLevel || dest == TDest::LevelText || dest == TDest::LevelNumbers)
        return FListTable.Level;
    return nullptr;
}

namespace {

// The label text of a level with placeholders as U+0000..U+0008 (the level whose number
// goes there); the length in front and the ";" behind are left out.
QString LevelTemplate(const TListLevelDef& level, const QString& fontName)
{
    if (level.Text.isEmpty())
        return QString();
    // The first character holds the length. For the characters 2, 0, "." and ";" the length goes
    // first, then the ";", and cutting to 2 leaves the placeholder for level 0 and the dot. A
    // length greater than the text cuts nothing.
    QString text = level.Text.mid(1);
    if (text.endsWith(QLatin1Char(';')))
        text.chop(1);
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
        // Position 1 in the list of placeholders is the first character after the length, hence i
        // + 1. A control character that is neither a placeholder nor a tab is dropped, since it
        // would later be taken for a level number.
        const bool listed = level.HasNumbers ? std::any_of(level.Numbers.cbegin(), level.Numbers.cend(),
                                [i](QChar n) { return n.unicode() == static_cast<char16_t>(i + 1); })
                                             : c < 9;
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

// Finds the list a paragraph belongs to: an entry of the list table through its override, else
// old-style numbering. The indents of the level come back beside it, or stay empty when there are
// none. It also moves the old-style numbering on, so it must be called once per paragraph.
TRTFListRef TReaderRun::ListRef(std::optional<std::pair<int, int>>& indents)
{
    const TParaProps& p = Top().Para;
    indents.reset();
    const auto found
        = p.ListOverride > 0 ? FListTable.Overrides.constFind(p.ListOverride) : FListTable.Overrides.cend();
    // When two lists share an id, the later one is used.
    const TListDef* def = nullptr;
    if (found != FListTable.Overrides.cend())
        for (const TListDef& list : FListTable.Lists)
            if (list.Id == found->ListId)
                def = &list;
    if (def)
        return TableListRef(*def, *found, indents);
    // An override number that leads to no list also ends up here, and PnListRef then gives back an
    // empty reference, so the paragraph stays unnumbered.
    return PnListRef(indents);
}

// A paragraph of a list of the list table, as the override leaves it.
TRTFListRef TReaderRun::TableListRef(
    const TListDef& list, const TListOverrideDef& over, std::optional<std::pair<int, int>>& indents)
{
    const TParaProps& p = Top().Para;
    TRTFListRef ref;
    const int level = std::clamp(p.ListLevel, 0, 8);
    // Each level as the override leaves it.
    std::array<TListLevelDef, 9> levels;
    // The outer levels are needed as well, as a label such as "2.1" shows their numbers. For each
    // level the override's own format comes before the list's, and defaults fill a level that
    // neither has; a start value from the override is applied last, over whichever was chosen.
    for (int i = 0; i <= level; ++i) {
        if (over.Replaced[i])
            levels[i] = over.Formats[i];
        else if (i < static_cast<int>(list.Levels.size()))
            levels[i] = list.Levels[i];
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
    const QString fontName = FFontTable.Fonts.value(current.Font).Name;
    // The level fits in the lowest four bits, so override 3 at level 2 gives 3 * 16 + 2 = 50 and
    // the levels of one override get different keys. Old-style lists build their keys from
    // 0x40000000 upwards.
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
    // Half points again; a size of 0 means that the label has none of its own.
    if (current.Size > 0)
        ref.Format.setProperty(Prop::ListLabelSize, current.Size / 2.0);
    const QString levelText = ref.Format.stringProperty(Prop::ListLevelText);
    if (current.Nfc == 23) {
        ref.Format.setProperty(Prop::ListBullet, levelText);
    } else {
        // Qt's own prefix and suffix, for the editor.
        const auto isPlaceholder = [](QChar c) { return c.unicode() < 9; };
        // Qt knows one number with text around it. From "(", level 0, ".", level 1 and ")" it gets
        // the prefix "(" and the suffix ")"; the dot between the numbers is left out here, but
        // Prop::ListLevelText keeps it. The base of the reverse iterator points just behind the
        // last placeholder.
        const auto first = std::find_if(levelText.cbegin(), levelText.cend(), isPlaceholder);
        const auto last = std::find_if(levelText.crbegin(), levelText.crend(), isPlaceholder);
        if (first != levelText.cend()) {
            ref.Format.setNumberPrefix(QString(levelText.cbegin(), first - levelText.cbegin()));
            ref.Format.setNumberSuffix(QString(last.base(), levelText.cend() - last.base()));
        }
    }
    return ref;
}

// A paragraph numbered the old way (\pn).
TRTFListRef TReaderRun::PnListRef(std::optional<std::pair<int, int>>& indents)
{
    const TParaProps& p = Top().Para;
    TRTFListRef ref;
    const TPnProps& pn = p.Pn;
    // A list override, even one the list table lacks, wins over the old form.
    if (pn.Style == 0 || p.ListOverride > 0) {
        // A paragraph without old-style numbering breaks the run, so the next numbered one starts
        // a new list.
        FListTable.LastWasPn = false;
        return ref;
    }
    // LastWasPn stays as it was, so the item after such a paragraph goes on counting in the same
    // list.
    if (pn.Continue) {
        // Without a label, between the items of a list.
        if (pn.Indent > 0)
            indents = std::pair(pn.Indent, 0);
        return ref;
    }
    // Old-style numbered paragraphs count on while they follow one another alike.
    if (!FListTable.LastWasPn || pn.Style != FListTable.LastPn.Style || pn.Level != FListTable.LastPn.Level
        || pn.Start != FListTable.LastPn.Start)
        FListTable.PnList = (FListTable.PnList + 1) % 0x1000000;
    FListTable.LastWasPn = true;
    FListTable.LastPn = pn;
    // Old-style levels count from 1, the stored ones from 0.
    const int level = std::clamp(pn.Level - 1, 0, 8);
    const bool bullet = pn.Style == QTextListFormat::ListDisc;
    QString text;
    int nfc = 23;
    if (bullet) {
        text = TListLabels::BulletText(pn.Before, FFontTable.Fonts.value(pn.Font).Name);
        if (text.isEmpty())
            text = QString(QChar(0x2022));
    } else {
        QTextListFormat numbered;
        numbered.setStyle(static_cast<QTextListFormat::Style>(pn.Style));
        nfc = TListLabels::NumberFormat(numbered);
        // Built in the same form as a level template of the list table: the character whose code
        // is the level marks where the number goes. At level 0 with "(" and ")" it is "(", U+0000,
        // ")".
        text = pn.Before + QChar(static_cast<char16_t>(level)) + pn.After;
    }
    ref.Key = 0x40000000 + FListTable.PnList * 16 + level;
    ref.Format.setStyle(static_cast<QTextListFormat::Style>(pn.Style));
    ref.Format.setIndent(0);
    ref.Format.setProperty(Prop::ListStart, pn.Start);
    ref.Format.setProperty(Prop::ListLevel, level);
    // Negative, whereas lists of the list table store their positive override number, so the two
    // kinds are told apart.
    ref.Format.setProperty(Prop::ListId, -FListTable.PnList);
    ref.Format.setProperty(Prop::ListNumberFormat, nfc);
    ref.Format.setProperty(Prop::ListLevelText, text);
    if (bullet) {
        ref.Format.setProperty(Prop::ListBullet, text);
    } else {
        ref.Format.setNumberPrefix(pn.Before);
        ref.Format.setNumberSuffix(pn.After);
    }
    // A hanging indent: with 360 the text starts 18 points in and the first line is pulled back by
    // as much, leaving room for the label. The unlabelled paragraph above uses 0 for the first
    // line, so that it lines up with the text.
    if (pn.Indent > 0)
        indents = std::pair(pn.Indent, -pn.Indent);
    return ref;
}

// Ends the current paragraph of the top state's story. The note number goes first since it is text
// of this paragraph, then list, block format and table level are worked out and handed to the
// builder together.
void TReaderRun::EndParagraph()
{
    FlushNoteNumber();
    const TState& state = Top();
    // A paragraph in a table is at least at level 1, even if no nesting depth was given; 0 stands
    // for text outside tables.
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
    // Neighbours of the same style, story and table level that both ask for contextual spacing
    // have no gap between them. The gap has two halves: the space before this paragraph and the
    // space after the one already handed to the builder, so both must go.
    if (p.ContextualSpace && FLastContextual.Story == state.Story && FLastContextual.Level == level
        && FLastContextual.Style == p.Style) {
        block.setTopMargin(0);
        FBuilder.DropSpaceAfterLast(state.Story);
    }
    FBuilder.EndParagraph(state.Story, block, CharFormat(), list, level);
    // A paragraph that does not ask for it puts back an empty record, which keeps an older
    // neighbour from being matched across it.
    FLastContextual = p.ContextualSpace ? TContextual{state.Story, level, p.Style} : TContextual();
}

// Turns the group into a story of its own, stored under the number of the current section.
// Inserting leaves the document's headers alone and skips them silently. Since the story differs
// from the parent's, EndDestination ends its last paragraph.
void TReaderRun::OpenHeaderFooter(THeaderFooterKind kind)
{
    if (FInsert || Top().Story != FBodyStory) {
        SkipGroup(FInsert ? nullptr : "header or footer inside another text");
        return;
    }
    const int section = FSectionsRead.Setup.Number;
    if (section > TRTFReader::MaxSections) {
        SkipGroup("headers and footers of sections beyond the limit left out");
        return;
    }
    bool& seen = FSectionsRead.HeaderFooter[static_cast<size_t>(kind)];
    // The first one of a kind in a section wins; a repeat is skipped whole.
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
    Top().Para = TParaProps();
}

// The destinations of font, colour and list tables and list overrides.
void TReaderRun::ListDestination(TWord word)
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
        // Outside the list table the word opens nothing, and the group goes on with its parent's
        // destination. The same holds for a level outside a list and an override outside its
        // table.
        if (state.Dest != TDest::ListTable)
            break;
        if (static_cast<int>(FListTable.Lists.size()) >= TRTFReader::MaxLists) {
            SkipGroup("lists beyond the table's limit");
            return;
        }
        FListTable.Lists.emplace_back();
        SetDest(TDest::ListEntry);
        break;
    case TWord::DListLevel:
        if (state.Dest == TDest::LfoLevel) {
            // A level the override formats anew.
            const int at = FListTable.Override.Levels - 1;
            if (at < 0 || at >= 9) {
                SkipGroup(nullptr);
                return;
            }
            FListTable.Override.Replaced[at] = true;
            FListTable.Override.Formats[at] = TListLevelDef();
            FListTable.Level = &FListTable.Override.Formats[at];
            SetDest(TDest::ListLevel);
            break;
        }
        if (state.Dest != TDest::ListEntry)
            break;
        if (FListTable.Lists.back().Levels.size() >= 9) {
            SkipGroup(nullptr);
            return;
        }
        FListTable.Lists.back().Levels.emplace_back();
        // Points into a vector that can move when another level or list is added. It is good while
        // this level's group is open, and EndDestination clears it when the group ends.
        FListTable.Level = &FListTable.Lists.back().Levels.back();
        SetDest(TDest::ListLevel);
        break;
    case TWord::DLevelText:
    case TWord::DLevelNumbers:
        if (state.Dest == TDest::ListLevel) {
            SetDest(word == TWord::DLevelText ? TDest::LevelText : TDest::LevelNumbers);
            // Set even if the list of positions turns out empty: LevelTemplate then treats no
            // character as a placeholder instead of guessing from the codes.
            if (word == TWord::DLevelNumbers && FListTable.Level)
                FListTable.Level->HasNumbers = true;
        } else {
            SkipGroup(nullptr);
        }
        break;
    case TWord::DLfoLevel:
        if (state.Dest != TDest::ListOverride) {
            SkipGroup(nullptr);
            return;
        }
        ++FListTable.Override.Levels;
        FListTable.Override.StartAt = false;
        SetDest(TDest::LfoLevel);
        break;
    case TWord::DListOverrideTable:
        SetDest(TDest::ListOverrideTable);
        break;
    case TWord::DListOverride:
        if (state.Dest != TDest::ListOverrideTable)
            break;
        // Starts from a clean record, so nothing of the override before shows through in this one.
        FListTable.Override = TListOverrideDef();
        SetDest(TDest::ListOverride);
        break;
    default:
        break;
    }
}

// The destinations of fields, form fields and document variables.
void TReaderRun::FieldDestination(TWord word)
{
    TState& state = Top();
    switch (word) {
    case TWord::DField:
        // A field in a place that holds no text is ignored with its result, so that no words of it
        // stray into a name or a table.
        if (state.Dest != TDest::Text) {
            SetDest(TDest::Ignore);
            break;
        }
        FFieldsRead.Fields.emplace_back();
        FFieldsRead.Fields.back().Id = ++gNextFieldId;
        // The groups inside inherit this index, which is how instruction, form data and result
        // find the same field.
        state.Field = static_cast<int>(FFieldsRead.Fields.size()) - 1;
        SetDest(TDest::Field);
        break;
    case TWord::DFldInst:
        SetDest(state.Dest == TDest::Field ? TDest::FieldInst : TDest::Ignore);
        break;
    case TWord::DFldRslt:
        // A check box's or list's own state decides what it shows, not a stale result.
        if (state.Dest == TDest::Field && FFieldsRead.Fields[state.Field].FormText().isEmpty())
            SetDest(TDest::Text);
        else
            SetDest(TDest::Ignore);
        // Result text is tagged with the field's instruction, which has been read since the format
        // was last built.
        FCharDirty = true;
        break;
    case TWord::DDocVar:
        // Name, value and part count are shared by the whole run, so what the variable before left
        // there must go first.
        FFieldsRead.DocVarName.clear();
        FFieldsRead.DocVarValue.clear();
        FFieldsRead.DocVarParts = 0;
        SetDest(TDest::DocVar);
        break;
    case TWord::DFormField:
        if (state.Dest != TDest::FieldInst || state.Field < 0) {
            SkipGroup(nullptr);
            return;
        }
        SetDest(TDest::FormField);
        break;
    case TWord::DFfl:
        // The destination is tested first: FormField is entered only with a valid field index, so
        // the lookup behind it can't go out of range.
        if (state.Dest != TDest::FormField
            || FFieldsRead.Fields[state.Field].Items.size() >= TRTFReader::MaxFormItems) {
            SkipGroup(nullptr);
            return;
        }
        FFieldsRead.Fields[state.Field].Items.append(QString());
        SetDest(TDest::FormFieldItem);
        break;
    default:
        break;
    }
}

// The destinations of shapes, their properties and text boxes.
void TReaderRun::ShapeDestination(TWord word)
{
    TState& state = Top();
    switch (word) {
    case TWord::DShp:
        FPicturesRead.Shape = TShape();
        SetDest(state.Dest == TDest::Text ? TDest::Shape : TDest::Ignore);
        break;
    case TWord::DShpInst:
        SetDest(state.Dest == TDest::Shape ? TDest::Shape : TDest::Ignore);
        break;
    case TWord::DSp:
        // A shape has many name and value pairs; each \sp clears the last one so that the texts
        // don't run together.
        FPicturesRead.Shape.PropName.clear();
        FPicturesRead.Shape.PropValue.clear();
        SetDest(TDest::ShapeProp);
        break;
    case TWord::DSn:
        SetDest(TDest::ShapePropName);
        break;
    case TWord::DSv:
        // A picture shape holds its picture in the "pib" property.
        if (state.Dest == TDest::ShapeProp && FPicturesRead.Shape.PropName == QLatin1String("pib"))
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
        // A right edge left of the left one gives 0, and then no width is set and the box takes
        // the one Qt gives it. Top and bottom work the same way.
        const int width = std::clamp(FPicturesRead.Shape.Right - FPicturesRead.Shape.Left, 0, MaxLengthTwips);
        const int height
            = std::clamp(FPicturesRead.Shape.Bottom - FPicturesRead.Shape.Top, 0, MaxLengthTwips);
        if (width > 0)
            format.setWidth(TwipsToPoints(width));
        if (height > 0)
            format.setHeight(TwipsToPoints(height));
        format.setBorder(0.75);
        format.setPadding(3.6);
        format.setProperty(Prop::TextBox, true);
        format.setProperty(Prop::ShapeLeft, FPicturesRead.Shape.Left);
        format.setProperty(Prop::ShapeTop, FPicturesRead.Shape.Top);
        // The box gets its own story with fresh paragraph properties. The new story number is what
        // makes EndDestination close the frame when the group ends.
        state.Story = FBuilder.BeginTextBox(state.Story, format);
        state.Para = TParaProps();
        SetDest(TDest::Text);
        break;
    }
    default:
        break;
    }
}

// Opens the destination a word names; the words of the tables, fields and shapes have their
// own handlers.
void TReaderRun::Destination(const TWordInfo& info)
{
    const TWord word = info.Word;
    switch (info.Group) {
    case TWordGroup::List:
        ListDestination(word);
        return;
    case TWordGroup::Field:
        FieldDestination(word);
        return;
    case TWordGroup::Picture:
        ShapeDestination(word);
        return;
    default:
        break;
    }
    TState& state = Top();
    switch (word) {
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
        if (state.Dest != TDest::Text) {
            SkipGroup(nullptr);
            return;
        }
        FPicturesRead.Picture = TPicture();
        SetDest(TDest::Picture);
        break;
    // These groups are only wrappers. Nothing is opened, so their content is read as if it stood
    // in the group around them.
    case TWord::DShpPict:
    case TWord::DNestTableProps:
    case TWord::DObject:
    case TWord::DResult:
        break;
    // Alternatives for simpler readers and data this reader does not use. The shape, picture or
    // nested table they repeat is read from its own group, so taking them too would double it.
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
    case TWord::DPn:
        if (state.Dest == TDest::Text) {
            state.Para.Pn = TPnProps();
            // Decimal is the starting point, and a style other than 0 is what tells PnListRef that
            // the paragraph is numbered at all.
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
    return FTablesRead.RowDefs[std::clamp(FTablesRead.RowLevel, 1, TRTFBuilder::MaxTableDepth)];
}

// Chooses which row definition the words that follow fill in: the nesting depth inside a nested
// table, else level 1.
void TReaderRun::SetRowDefLevel()
{
    const TParaProps& p = Top().Para;
    FTablesRead.RowLevel = std::clamp(p.InTable && p.Itap > 1 ? p.Itap : 1, 1, TRTFBuilder::MaxTableDepth);
}

void TReaderRun::Border(TWord word, int param)
{
    // A border word names no side; an earlier word has chosen it. For a paragraph the function
    // calls itself once per chosen side with Border set, which leads to the switch below. Border
    // is set back to null afterwards, so that the next word, such as a width after a style,
    // reaches the same sides again.
    if (FTablesRead.ParaBorder >= 0 && !FTablesRead.Border) {
        // \box: the same border on all four sides.
        TRTFBorder* sides = Top().Para.Borders;
        const int first = FTablesRead.ParaBorder == AllSides ? 0 : FTablesRead.ParaBorder;
        const int last
            = FTablesRead.ParaBorder == AllSides ? TBorderSides::Sides - 1 : FTablesRead.ParaBorder;
        for (int side = first; side <= last; ++side) {
            FTablesRead.Border = &sides[side];
            Border(word, param);
        }
        FTablesRead.Border = nullptr;
        return;
    }
    // With no side chosen the words still need somewhere to go, and a spare border takes them.
    TRTFBorder& border = FTablesRead.Border ? *FTablesRead.Border : FTablesRead.IgnoredBorder;
    switch (word) {
    case TWord::BrdrS:
    case TWord::BrdrTh:
        border.Style = QTextFrameFormat::BorderStyle_Solid;
        // A style without a width gets 10 twips, half a point, so that the line shows. A width
        // read earlier is kept, and one read later replaces this.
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
    const TWordInfo info = LookUp(word);
    const TWord id = info.Word;
    TState& state = Top();
    const bool star = state.Star;
    // The mark applies to the word right behind it, so it is taken off whatever that word turns
    // out to be.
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
        // The star says that a reader may leave out the group if it does not know the word.
        // Without it just the word is ignored and the text behind it is read on.
        if (star) {
            SkipGroup(nullptr);
            FReport.Note(QStringLiteral("unknown destination \\%1 skipped").arg(QString::fromLatin1(word)));
        }
        return;
    }
    if (info.Kind == TWordKind::Destination) {
        // A group nested too deep shares its parent's state; a destination would change it.
        if (FOverflowDepth > 0)
            SkipGroup(nullptr);
        else
            Destination(info);
        return;
    }
    if (id == TWord::Bin) {
        const qint64 want = hasParam ? std::max(0, param) : 0;
        // The bytes are raw and may contain braces or backslashes, so they must be read past as a
        // block even where no picture wants them. Read as tokens, they would upset the group
        // count.
        const qint64 got
            = FTokens.ReadBinary(want, state.Dest == TDest::Picture ? &FPicturesRead.Picture.Data : nullptr);
        if (got < want)
            FReport.Note(QStringLiteral("\\bin data cut short by the end of input"));
        return;
    }
    // A header, footer, note or text box has no section of its own: what its text says of
    // sections leaves the body's section alone.
    if (state.Story != FBodyStory && IsSectionWord(id))
        return;
    switch (info.Group) {
    case TWordGroup::Document:
        DocumentWord(word, id, hasParam, param);
        break;
    case TWordGroup::Section:
        SectionWord(word, id, hasParam, param);
        break;
    case TWordGroup::SectionBreak:
        SectionBreakWord(word, id, hasParam, param);
        break;
    case TWordGroup::Character:
        CharacterWord(word, id, hasParam, param);
        break;
    case TWordGroup::Font:
        FontWord(word, id, hasParam, param);
        break;
    case TWordGroup::Break:
        BreakWord(word, id, hasParam, param);
        break;
    case TWordGroup::Symbol:
        SymbolWord(word, id, hasParam, param);
        break;
    case TWordGroup::Paragraph:
        ParagraphWord(word, id, hasParam, param);
        break;
    case TWordGroup::ParagraphFlow:
        ParagraphFlowWord(word, id, hasParam, param);
        break;
    case TWordGroup::TabStop:
        TabStopWord(word, id, hasParam, param);
        break;
    case TWordGroup::Table:
        TableWord(word, id, hasParam, param);
        break;
    case TWordGroup::Border:
        BorderWord(word, id, hasParam, param);
        break;
    case TWordGroup::List:
        ListWord(word, id, hasParam, param);
        break;
    case TWordGroup::Field:
        FieldWord(word, id, hasParam, param);
        break;
    case TWordGroup::Picture:
        PictureWord(word, id, hasParam, param);
        break;
    case TWordGroup::None:
    case TWordGroup::Destination:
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
        // An escaped brace or backslash is an ordinary byte and joins the text around it for
        // decoding.
        FPendingBytes.append(symbol);
        break;
    case '~':
        // This and the two below are a no-break space, a soft hyphen and a no-break hyphen. They
        // are Unicode already and need no code page; Run has flushed the bytes before them, so the
        // order of the text is kept.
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

// A grey square with a crossed frame, shown where a picture can't be.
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

// Gives a null image when the data can't be read or is too large; callers put the placeholder
// there.
QImage DecodeImage(const QByteArray& data)
{
    QBuffer buffer;
    buffer.setData(data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    // The picture's own header is outside data too: refuse huge images.
    reader.setAllocationLimit(64);
    // The size comes from the picture's header, before the pixels are decoded. Formats that don't
    // state one go on to the read, where the allocation limit, in megabytes, still holds.
    const QSize size = reader.size();
    if (size.isValid() && (size.width() > 12000 || size.height() > 12000))
        return QImage();
    return reader.read();
}

// Twice the screen's 96 dpi, within a few million pixels.
QSize MetafileRasterSize(int widthTwips, int heightTwips)
{
    // 1440 twips are an inch, so a square inch becomes 192 by 192 pixels. A picture of 20000 by
    // 20000 twips would need 2667 by 2667, over the limit; the factor 0.75 brings it to 2000 by
    // 2000 and keeps its shape.
    qreal scale = 2 * 96.0 / 1440;
    const qreal pixels = widthTwips * scale * heightTwips * scale;
    if (pixels > 4e6)
        scale *= std::sqrt(4e6 / pixels);
    return QSize(std::max(1, qRound(widthTwips * scale)), std::max(1, qRound(heightTwips * scale)));
}

// The control word stored with the picture's original data to say what kind it is. A type not
// listed gives an empty name.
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

// Runs when the picture's group has been popped, so the top state is the text around it, and the
// image takes its place in that story. The original data is kept beside the image that is shown.
void TReaderRun::AddPicture()
{
    QImage image;
    const bool bitmap
        = FPicturesRead.Picture.Type == TWord::PngBlip || FPicturesRead.Picture.Type == TWord::JpegBlip;
    const bool metafileType
        = FPicturesRead.Picture.Type == TWord::WMetafile || FPicturesRead.Picture.Type == TWord::EmfBlip;
    if (bitmap)
        image = DecodeImage(FPicturesRead.Picture.Data);
    const TMetafile metafile(metafileType ? FPicturesRead.Picture.Data : QByteArray());

    // The size on the page: goal size and scale, else the picture's own size.
    int width = FPicturesRead.Picture.GoalW;
    int height = FPicturesRead.Picture.GoalH;
    if (width <= 0 || height <= 0) {
        if (!image.isNull()) {
            // At 96 pixels to the inch a pixel is 15 twips, so 100 pixels become 1500 twips or 75
            // points.
            width = image.width() * 15;
            height = image.height() * 15;
        } else if (bitmap) {
            // A bitmap that could not be decoded still takes the size its control words give, so
            // the placeholder fills the same room.
            width = FPicturesRead.Picture.PicW * 15;
            height = FPicturesRead.Picture.PicH * 15;
        } else if (FPicturesRead.Picture.PicW <= 0 && FPicturesRead.Picture.PicH <= 0
            && !metafile.NaturalSize().isEmpty()) {
            width = qRound(std::min(metafile.NaturalSize().width(), 3000.0) * 20);
            height = qRound(std::min(metafile.NaturalSize().height(), 3000.0) * 20);
        } else {
            // Metafiles give \picw and \pich in hundredths of a millimetre.
            width = FPicturesRead.Picture.PicW * 1440 / 2540;
            height = FPicturesRead.Picture.PicH * 1440 / 2540;
        }
    }
    // The scale is a percentage: 1440 at 50 gives 720.
    width = std::clamp(width * FPicturesRead.Picture.ScaleX / 100, 1, MaxLengthTwips);
    height = std::clamp(height * FPicturesRead.Picture.ScaleY / 100, 1, MaxLengthTwips);
    // Both sides at the minimum means that no size was found anywhere; one inch square is used
    // instead of a dot.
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
    format.setProperty(Prop::ImageBlipType, QString::fromLatin1(BlipName(FPicturesRead.Picture.Type)));
    format.setProperty(Prop::ImageData, FPicturesRead.Picture.Data);
    if (placeholder)
        format.setProperty(Prop::ImagePlaceholder, true);
    if (state.Field >= 0
        && FieldKindOf(FFieldsRead.Fields[state.Field].Instruction) == TFieldKind::IncludePicture) {
        // Keeps EndField from loading the linked file as well, which would show the picture twice.
        FFieldsRead.Fields[state.Field].Picture = true;
        format.setProperty(Prop::ImageLinkFile, FirstArgument(FFieldsRead.Fields[state.Field].Instruction));
    }
    FBuilder.AddImage(state.Story, format);
    FPicturesRead.Picture = TPicture();
}

// Used when an INCLUDEPICTURE field brought no picture of its own. A file that is missing, too
// large or unreadable still leaves a placeholder one inch square that keeps the file name, so the
// link is not lost. An empty name adds nothing.
void TReaderRun::AddLinkedPicture(const QString& file)
{
    if (file.isEmpty())
        return;
    QImage image;
    const QUrl url(file);
    // Only local files are read; a linked picture is never fetched from the network.
    const bool remote = file.contains(QLatin1String("://")) && !url.isLocalFile();
    if (!remote) {
        // A file URL is turned into a path; another name is taken as a path as it stands, and a
        // relative one is resolved against the current directory.
        const QString path = url.isLocalFile() ? url.toLocalFile() : file;
        QFileInfo info(path);
        if (info.isFile() && info.size() < 64 * 1024 * 1024) {
            QFile input(path);
            if (input.open(QIODevice::ReadOnly))
                image = DecodeImage(input.readAll());
        }
    }
    int width = image.isNull() ? 1440 : std::clamp(image.width() * 15, 1, MaxLengthTwips);
    int height = image.isNull() ? 1440 : std::clamp(image.height() * 15, 1, MaxLengthTwips);
    QTextImageFormat format;
    format.setName(AddImageResource(FDocument.Body(), image.isNull() ? Placeholder() : image));
    format.setWidth(TwipsToPoints(width));
    format.setHeight(TwipsToPoints(height));
    format.setProperty(Prop::ImageLinkFile, file);
    if (image.isNull())
        format.setProperty(Prop::ImagePlaceholder, true);
    FBuilder.AddImage(Top().Story, format);
}

} // namespace reader

using reader::TReaderRun;

TRTFReader::TRTFReader(TReadOptions options) : FOptions(options)
{
}

// Replaces the whole content of the document. The undo history is switched off meanwhile, as the
// steps of reading are not the user's edits, and the modified flag is cleared last because the
// reading itself changes the body.
TReadReport TRTFReader::Read(QIODevice& device, TReportDocument& document)
{
    document.Clear();
    TReadReport report;
    TReaderRun run(FOptions, document, device, report);
    document.Body().setUndoRedoEnabled(false);
    // Qt scans a text's whole frame tree after every edit that adds a table; in one edit
    // block it scans once, so that reading stays linear in the number of tables.
    QTextCursor cursor(&document.Body());
    cursor.beginEditBlock();
    run.Run(cursor, false);
    cursor.endEditBlock();
    document.Body().setUndoRedoEnabled(true);
    document.SetModified(false);
    return report;
}

// Adds the input at the cursor and keeps what the document holds. The edit block joins all changes
// into a single undo step, and the document counts as modified even if the input turned out empty.
TReadReport TRTFReader::Insert(QIODevice& device, TReportDocument& document, QTextCursor& cursor)
{
    TReadReport report;
    TReaderRun run(FOptions, document, device, report);
    cursor.beginEditBlock();
    run.Run(cursor, true);
    cursor.endEditBlock();
    document.SetModified(true);
    return report;
}

} // namespace vmr::reports
