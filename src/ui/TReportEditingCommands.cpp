#include "ui/TReportEditingCommands.h"

#include "ui/TEditCommand.h"

#include "common/Exception.h"
#include "common/Messages.h"
#include "common/TUserInterface.h"
#include "reports/layout/TPaginator.h"
#include "reports/layout/TabStops.h"
#include "reports/model/DocumentProperties.h"
#include "reports/model/PictureFiles.h"
#include "ui/TDlgBorders.h"
#include "ui/TDlgFindReplace.h"
#include "ui/TDlgPageProperties.h"
#include "ui/TDlgParagraph.h"
#include "ui/TDlgSymbol.h"
#include "ui/TDlgTabStops.h"
#include "ui/TDlgTable.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QBuffer>
#include <QClipboard>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QImageReader>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextEdit>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <cmath>

namespace vmr::ui {

using reports::PointsToTwips;
using reports::TwipsToPoints;
namespace Prop = reports::Prop;

namespace {

constexpr QChar Placeholder = QLatin1Char('^');
constexpr QChar Tab = QLatin1Char('\t');
const QString StartMarker = QStringLiteral("*START*");
const QString EndMarker = QStringLiteral("*END*");

int LeftOf(const QTextBlock& block)
{
    return PointsToTwips(reports::BlockFormatInPoints(block.blockFormat()).leftMargin());
}

int FirstOf(const QTextBlock& block)
{
    return PointsToTwips(reports::BlockFormatInPoints(block.blockFormat()).textIndent());
}

void SetIndents(QTextCursor& cursor, int left, int first)
{
    QTextBlockFormat format = cursor.blockFormat();
    format.setLeftMargin(TwipsToPoints(left));
    format.setTextIndent(TwipsToPoints(first));
    cursor.setBlockFormat(format);
}

// A hanging first line never reaches left of the page's text edge.
int ClampFirst(int left, int first)
{
    return left < std::abs(first) ? -left : first;
}

bool IsNumbered(const QTextBlock& block)
{
    return block.textList() != nullptr;
}

bool IsBullet(QTextListFormat::Style style)
{
    return style == QTextListFormat::ListDisc || style == QTextListFormat::ListCircle
        || style == QTextListFormat::ListSquare;
}

void RemoveNumbering(QTextCursor& cursor)
{
    if (QTextList* list = cursor.block().textList()) {
        list->remove(cursor.block());
        QTextBlockFormat format = cursor.blockFormat();
        format.setIndent(0);
        cursor.setBlockFormat(format);
    }
}

void EnsureLayout(const QTextBlock& block)
{
    if (QAbstractTextDocumentLayout* layout = block.document()->documentLayout())
        layout->blockBoundingRect(block);
}

// The lines of a laid-out text: position of the line start and its text.
struct TTextLine {
    int Start;
    int Length;
    QString Text;
    QTextBlock Block;
};

std::vector<TTextLine> LinesOf(const QTextDocument& text)
{
    std::vector<TTextLine> lines;
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        EnsureLayout(block);
        const QTextLayout* layout = block.layout();
        const QString blockText = block.text();
        if (!layout || layout->lineCount() == 0) {
            lines.push_back({block.position(), static_cast<int>(blockText.size()), blockText, block});
            continue;
        }
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            lines.push_back({block.position() + line.textStart(), line.textLength(),
                blockText.mid(line.textStart(), line.textLength()), block});
        }
    }
    return lines;
}

QString TrimmedRight(const QString& text)
{
    qsizetype end = text.size();
    while (end > 0 && text.at(end - 1).isSpace())
        --end;
    return text.left(end);
}

// The page a position of the body lands on in a layout that keeps the hidden text. A page
// may hold several slices of the body (columns, sections); a slice of a later layout of the
// body counts positions from where that layout starts.
int PageOf(const reports::TPaginator& pages, int position)
{
    const QTextDocument* first = pages.PageCount() > 0 ? pages.Page(1).Body() : nullptr;
    for (int number = 1; number <= pages.PageCount(); ++number)
        for (const reports::TBodySlice& slice : pages.Page(number).Slices) {
            if (slice.Text != first)
                continue;
            const QTextBlock block = slice.Text->findBlock(position);
            if (!block.isValid())
                continue;
            const QRectF rect = slice.Text->documentLayout()->blockBoundingRect(block);
            qreal y = rect.top();
            if (const QTextLayout* layout = block.layout()) {
                const QTextLine line = layout->lineForTextPosition(position - block.position());
                if (line.isValid())
                    y += line.y();
            }
            if (y >= slice.Top && y < slice.Bottom)
                return number;
        }
    return pages.PageCount();
}

} // namespace

TReportEditingCommands::TReportEditingCommands(TWPRichText& editor, reports::TReportRules& rules)
    : QObject(&editor), FEditor(editor), FRules(rules), FViewport(editor.viewport())
{
    FEditor.installEventFilter(this);
    FViewport->installEventFilter(this);
}

int TReportEditingCommands::DefaultTab() const
{
    return Report().Header.DefaultTabstop > 0 ? Report().Header.DefaultTabstop : 360;
}

void TReportEditingCommands::Modified()
{
    Report().SetModified(true);
}

void TReportEditingCommands::ReadOnlyOff()
{
    FEditor.setReadOnly(false);
}

QWidget* TReportEditingCommands::DialogParent() const
{
    return FEditor.window();
}

void TReportEditingCommands::Repaint()
{
    FEditor.viewport()->update();
}

QTextCharFormat TReportEditingCommands::MarkerFormat()
{
    QTextCharFormat format;
    format.setProperty(Prop::Hidden, true);
    format.setForeground(QColor(255, 0, 0));
    return format;
}

QTextCharFormat TReportEditingCommands::VisibleFormat(QTextCharFormat format)
{
    format.clearProperty(Prop::Hidden);
    format.clearForeground();
    return format;
}

QChar TReportEditingCommands::CharAt(int position) const
{
    const QChar c = FEditor.document()->characterAt(position);
    return c;
}

int TReportEditingCommands::CursorX(const QTextCursor& cursor) const
{
    const QTextBlock block = cursor.block();
    EnsureLayout(block);
    const QTextLayout* layout = block.layout();
    if (!layout)
        return 0;
    const int inBlock = cursor.positionInBlock();
    const QTextLine line = layout->lineForTextPosition(inBlock);
    if (!line.isValid())
        return 0;
    const QList<qreal> tabs = [&] {
        QList<qreal> positions;
        for (const QTextOption::Tab& tab : reports::BlockFormatInPoints(block.blockFormat()).tabPositions())
            positions.append(tab.position);
        return positions;
    }();
    if (inBlock == line.textStart() && !tabs.isEmpty())
        return PointsToTwips(tabs.last());
    return PointsToTwips(line.cursorToX(inBlock) - FEditor.document()->documentMargin());
}

// Key down: arrows step over whole runs of placeholders while they are not shown.
bool TReportEditingCommands::KeyDown(int key)
{
    if (FEditor.ShowInvisibleText() || (key != Qt::Key_Right && key != Qt::Key_Left))
        return false;
    QTextCursor cursor = FEditor.textCursor();
    const int end = FEditor.document()->characterCount() - 1;
    if (key == Qt::Key_Right) {
        if (CharAt(cursor.position()) != Placeholder)
            return false;
        int position = cursor.position();
        while (position < end && CharAt(position) == Placeholder)
            ++position;
        cursor.setPosition(position);
    } else {
        int position = cursor.position();
        if (position == 0 || CharAt(position - 1) != Placeholder)
            return false;
        --position;
        while (position > 0 && CharAt(position) == Placeholder)
            --position;
        cursor.setPosition(std::min(position + 1, end));
    }
    FEditor.setTextCursor(cursor);
    return false;
}

// Key press: the backquote jumps to the next placeholder; typing at hidden text is visible.
bool TReportEditingCommands::KeyPress(const QString& text, int key)
{
    if (text == QStringLiteral("`")) {
        NextPlaceholder(false);
        return true;
    }
    QTextCharFormat format = FEditor.currentCharFormat();
    if (FEditor.textCursor().hasSelection())
        format = FEditor.textCursor().charFormat();
    if (format.boolProperty(Prop::Protected)) {
        format.clearProperty(Prop::Protected);
        FEditor.setCurrentCharFormat(format);
    }
    if (!format.boolProperty(Prop::Hidden))
        return false;
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    if (!enter && text.isEmpty())
        return false;
    const QTextCharFormat visible = VisibleFormat(format);
    QTextCursor cursor = FEditor.textCursor();
    if (!enter && !text.isEmpty() && text.at(0).isPrint()) {
        cursor.insertText(text, visible);
        FEditor.setTextCursor(cursor);
    }
    FEditor.setCurrentCharFormat(visible);
    return true;
}

bool TReportEditingCommands::MouseDown(QPoint position)
{
    const QTextCursor at = FEditor.CursorAt(position);
    for (QTextFrame* frame = at.currentFrame(); frame && frame != FEditor.document()->rootFrame();
         frame = frame->parentFrame()) {
        if (!frame->frameFormat().boolProperty(Prop::TextBox))
            continue;
        const QString answer = common::UI().PromptInput(
            QStringLiteral("Border type (none,fine,1pt,2pt,shadow):"), 8, QString(), QStringLiteral("Fine"));
        if (answer.isEmpty())
            return true;
        if (ApplyTextBoxBorder(*frame, answer))
            Modified();
        Repaint();
        return true;
    }
    return false;
}

bool TReportEditingCommands::ApplyTextBoxBorder(QTextFrame& frame, const QString& answer)
{
    const QString kind = answer.trimmed().toUpper();
    QTextFrameFormat format = frame.frameFormat();
    if (kind == QLatin1String("NONE")) {
        format.setBorder(0);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_None);
    } else if (kind == QLatin1String("FINE") || kind == QLatin1String("1PT")
        || kind == QLatin1String("2PT")) {
        format.setBorder(kind == QLatin1String("FINE") ? 0.5 : kind == QLatin1String("1PT") ? 1 : 2);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    } else if (kind == QLatin1String("SHADOW")) {
        format.setBorder(2);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Outset);
    } else {
        return false;
    }
    format.setBorderBrush(Qt::black);
    frame.setFrameFormat(format);
    return true;
}

bool TReportEditingCommands::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == &FEditor && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))
            return false;
        KeyDown(key->key());
        if (KeyPress(key->text(), key->key())) {
            key->accept();
            return true;
        }
    } else if (watched == FViewport && event->type() == QEvent::MouseButtonPress) {
        auto* mouse = static_cast<QMouseEvent*>(event);
        if (mouse->button() == Qt::RightButton && MouseDown(mouse->position().toPoint()))
            return true;
    }
    return QObject::eventFilter(watched, event);
}

void TReportEditingCommands::NextPlaceholder(bool gotoStartWhenNone)
{
    if (!FEditor.ShowInvisibleText())
        return;
    QTextDocument& text = *FEditor.document();
    const QTextCursor from = FEditor.textCursor();
    QTextCursor found = text.find(QString(Placeholder), from.selectionEnd());
    if (found.isNull())
        found = text.find(QString(Placeholder), 0);
    if (!found.isNull()) {
        FEditor.setTextCursor(found);
    } else if (gotoStartWhenNone) {
        QTextCursor start(&text);
        FEditor.setTextCursor(start);
    }
    if (!gotoStartWhenNone)
        FEditor.ensureCursorVisible();
    ReadOnlyOff();
}

void TReportEditingCommands::PriorPlaceholder()
{
    if (!FEditor.ShowInvisibleText())
        return;
    QTextDocument& text = *FEditor.document();
    const QTextCursor remembered = FEditor.textCursor();
    const int from = std::max(0, remembered.selectionStart() - 1);
    QTextCursor found = text.find(QString(Placeholder), from, QTextDocument::FindBackward);
    if (found.isNull())
        found = text.find(QString(Placeholder), text.characterCount() - 1, QTextDocument::FindBackward);
    FEditor.setTextCursor(found.isNull() ? remembered : found);
    FEditor.ensureCursorVisible();
    ReadOnlyOff();
}

bool TReportEditingCommands::ReplaceAllText(const QString& text, const QString& replacement)
{
    if (text.isEmpty())
        return false;
    QTextDocument& document = *FEditor.document();
    QRegularExpression pattern;
    if (text.startsWith(QLatin1Char('*'))) {
        pattern.setPattern(QRegularExpression::escape(text));
    } else {
        QStringList parts = text.split(QLatin1Char('*'));
        for (QString& part : parts)
            part = QRegularExpression::escape(part);
        pattern.setPattern(parts.join(QStringLiteral(".*?")));
    }
    pattern.setPatternOptions(QRegularExpression::CaseInsensitiveOption);
    bool replaced = false;
    QTextCursor edit(&document);
    edit.beginEditBlock();
    QTextCursor found = document.find(pattern, 0);
    while (!found.isNull()) {
        if (found.hasSelection()) {
            found.insertText(replacement);
            replaced = true;
        } else if (!found.movePosition(QTextCursor::NextCharacter)) {
            break;
        }
        found = document.find(pattern, found.position());
    }
    edit.endEditBlock();
    FEditor.setTextCursor(QTextCursor(&document));
    if (replaced) {
        Modified();
        Repaint();
    }
    return replaced;
}

void TReportEditingCommands::RemoveMarkers()
{
    ReadOnlyOff();
    const int remembered = FEditor.textCursor().position();
    QTextDocument& document = *FEditor.document();
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (QTextCursor found = document.find(QString(Placeholder), 0); !found.isNull();
         found = document.find(QString(Placeholder), found.position()))
        found.removeSelectedText();
    cursor.endEditBlock();
    ReplaceAllText(StartMarker, QString());
    ReplaceAllText(EndMarker, QString());
    QTextCursor back(&document);
    back.setPosition(std::min(remembered, document.characterCount() - 1));
    FEditor.setTextCursor(back);
}

void TReportEditingCommands::BoldLabels()
{
    ReadOnlyOff();
    QTextDocument& document = *FEditor.document();
    QTextCursor cursor(&document);
    cursor.beginEditBlock();
    for (const TTextLine& line : LinesOf(document)) {
        const QString text = TrimmedRight(line.Text);
        if (text.isEmpty() || text.at(0) == QLatin1Char(' '))
            continue;
        const Qt::Alignment align = line.Block.blockFormat().alignment() & Qt::AlignHorizontal_Mask;
        if (align != Qt::AlignLeft && align != Qt::AlignLeading && align != 0)
            continue;
        const bool qualifies = std::none_of(text.begin(), text.end(), [](QChar c) {
            return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || c == QLatin1Char('[')
                || c == QLatin1Char(']') || c == QLatin1Char('_');
        });
        const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
        if (!qualifies || colon < 0)
            continue;
        const int end = std::min(line.Start + static_cast<int>(colon) + 2, line.Start + line.Length);
        cursor.setPosition(line.Start);
        cursor.setPosition(end, QTextCursor::KeepAnchor);
        QTextCharFormat bold;
        bold.setFontWeight(QFont::Bold);
        cursor.mergeCharFormat(bold);
    }
    cursor.endEditBlock();
    FEditor.setTextCursor(QTextCursor(&document));
    Modified();
}

void TReportEditingCommands::InsertMarker(const QString& marker)
{
    ReadOnlyOff();
    QTextCursor cursor = FEditor.textCursor();
    QTextCharFormat format = FEditor.currentCharFormat();
    format.merge(MarkerFormat());
    cursor.insertText(marker, format);
    FEditor.setTextCursor(cursor);
    FEditor.setCurrentCharFormat(VisibleFormat(format));
    Modified();
}

void TReportEditingCommands::ChangeCase(bool upper)
{
    ReadOnlyOff();
    QTextCursor cursor = FEditor.textCursor();
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    cursor.beginEditBlock();
    for (int position = start; position < end; ++position) {
        const QChar c = CharAt(position);
        const bool change = upper ? (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                                  : (c >= QLatin1Char('A') && c <= QLatin1Char('Z'));
        if (!change)
            continue;
        cursor.setPosition(position);
        cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
        const QTextCharFormat format = cursor.charFormat();
        cursor.insertText(upper ? QString(c.toUpper()) : QString(c.toLower()), format);
    }
    cursor.endEditBlock();
    cursor.setPosition(start);
    FEditor.setTextCursor(cursor);
    Modified();
}

void TReportEditingCommands::ForEachSelectedParagraph(const TParagraphOperation& operation)
{
    FIndentTabs = 0;
    ReadOnlyOff();
    FStopParagraphRun = false;
    QTextCursor cursor = FEditor.textCursor();
    if (!cursor.hasSelection()) {
        operation(cursor);
        FEditor.setTextCursor(cursor);
        return;
    }
    const int start = cursor.selectionStart();
    FIndentTabs = cursor.selectionEnd() - start;
    cursor.beginEditBlock();
    cursor.setPosition(start);
    cursor.movePosition(QTextCursor::StartOfBlock);
    for (;;) {
        const QTextBlock block = cursor.block();
        if (FirstOf(block) < 0 && !IsNumbered(block)) {
            const qsizetype tab = block.text().indexOf(Tab);
            EnsureLayout(block);
            const QTextLayout* layout = block.layout();
            const int firstLineEnd = layout && layout->lineCount() > 0
                ? layout->lineAt(0).textLength()
                : static_cast<int>(block.text().size());
            if (tab >= 0 && tab < firstLineEnd)
                cursor.setPosition(block.position() + static_cast<int>(tab) + 1);
        }
        if (block.length() == 1 && !IsNumbered(block))
            ResetParagraph(cursor);
        else if (cursor.position() < start + FIndentTabs)
            operation(cursor);
        if (FStopParagraphRun || !cursor.movePosition(QTextCursor::NextBlock))
            break;
        if (cursor.position() >= start + FIndentTabs)
            break;
    }
    cursor.endEditBlock();
    cursor.setPosition(start);
    cursor.setPosition(
        std::min(start + FIndentTabs, FEditor.document()->characterCount() - 1), QTextCursor::KeepAnchor);
    FEditor.setTextCursor(cursor);
}

void TReportEditingCommands::IndentPlus(QTextCursor& cursor)
{
    const QTextBlock block = cursor.block();
    if (QTextList* list = block.textList()) {
        QTextListFormat format = list->format();
        if (format.intProperty(Prop::ListLevel) == 0 && IsBullet(format.style())) {
            format.setProperty(Prop::ListBullet, QString(QChar(0x00B0)));
            list->setFormat(format);
        }
    }
    SetIndents(cursor, LeftOf(block) + DefaultTab(), FirstOf(block));
    Modified();
}

void TReportEditingCommands::IndentMinus(QTextCursor& cursor)
{
    const QTextBlock block = cursor.block();
    int left = LeftOf(block);
    int first = FirstOf(block);
    const int tab = DefaultTab();
    if (left == 0)
        return;
    if (left == tab && IsNumbered(block)) {
        FStopParagraphRun = true;
        return;
    }
    if (left == std::abs(first))
        return;
    left = std::max(0, left - tab);
    if (left < std::abs(first))
        first = -left;
    SetIndents(cursor, left, first);
    Modified();
}

void TReportEditingCommands::HangingIndentPlus(QTextCursor& cursor)
{
    const QTextBlock block = cursor.block();
    const int left = LeftOf(block);
    int first = FirstOf(block);
    const int tab = DefaultTab();
    if (IsNumbered(block)) {
        SetIndents(cursor, left + tab, ClampFirst(left + tab, first - tab));
        Modified();
        return;
    }
    if (left == 0 && first == 0)
        RemoveNumbering(cursor);
    int a = CursorX(cursor) / tab * tab + tab;
    if (left + first != 0 && a == left)
        a += tab;
    if (cursor.currentTable())
        a = left + tab;
    if (CharAt(cursor.position()) != Tab
        && (cursor.positionInBlock() == 0 || CharAt(cursor.position() - 1) != Tab)) {
        QTextCharFormat plain = VisibleFormat(cursor.charFormat());
        cursor.insertText(QString(Tab), plain);
        ++FIndentTabs;
    }
    first = first + left - a;
    SetIndents(cursor, a, ClampFirst(a, first));
    Modified();
}

void TReportEditingCommands::HangingIndentMinus(QTextCursor& cursor)
{
    const QTextBlock block = cursor.block();
    int left = LeftOf(block);
    int first = FirstOf(block);
    const int tab = DefaultTab();
    if (left == 0 || first == 0)
        return;
    left = std::max(0, left - tab);
    first = ClampFirst(left, first + tab);
    SetIndents(cursor, left, first);
    if (left == tab && cursor.positionInBlock() > 0 && CharAt(cursor.position() - 1) == Tab) {
        cursor.deletePreviousChar();
        --FIndentTabs;
    }
    Modified();
}

void TReportEditingCommands::ResetParagraph(QTextCursor& cursor)
{
    RemoveNumbering(cursor);
    cursor.setBlockFormat(QTextBlockFormat());
    Modified();
}

void TReportEditingCommands::SetTabStopsAndIndent(int x)
{
    QTextCursor cursor = FEditor.textCursor();
    QTextBlockFormat format = cursor.blockFormat();
    format.setTabPositions({QTextOption::Tab(TwipsToPoints(x), QTextOption::LeftTab),
        QTextOption::Tab(TwipsToPoints(x + 360), QTextOption::LeftTab)});
    format.setLeftMargin(TwipsToPoints(x + 360));
    format.setTextIndent(-TwipsToPoints(x + 360));
    cursor.setBlockFormat(format);
}

void TReportEditingCommands::ToggleCharacter(int property)
{
    ReadOnlyOff();
    const QTextCharFormat current = FEditor.currentCharFormat();
    QTextCharFormat change;
    switch (property) {
    case QTextFormat::FontWeight:
        change.setFontWeight(current.fontWeight() > QFont::Normal ? QFont::Normal : QFont::Bold);
        break;
    case QTextFormat::FontUnderline:
        change.setFontUnderline(!current.fontUnderline());
        break;
    case QTextFormat::FontItalic:
        change.setFontItalic(!current.fontItalic());
        break;
    default:
        change.setProperty(property, !current.boolProperty(property));
        break;
    }
    FEditor.mergeCurrentCharFormat(change);
    Modified();
}

void TReportEditingCommands::SetTypingVisible()
{
    FEditor.setCurrentCharFormat(VisibleFormat(FEditor.currentCharFormat()));
}

void TReportEditingCommands::Normal()
{
    ReadOnlyOff();
    QTextCursor cursor = FEditor.textCursor();
    QTextCharFormat format = cursor.hasSelection() ? cursor.charFormat() : FEditor.currentCharFormat();
    format.setFontWeight(QFont::Normal);
    format.setFontItalic(false);
    format.setFontUnderline(false);
    format.clearProperty(Prop::Protected);
    if (!FRules.DefaultFontName.isEmpty())
        format.setFontFamilies({FRules.DefaultFontName});
    if (FRules.DefaultFontSize > 0)
        format.setFontPointSize(FRules.DefaultFontSize);
    if (cursor.hasSelection())
        cursor.setCharFormat(format);
    FEditor.setCurrentCharFormat(format);
    Modified();
}

void TReportEditingCommands::SetKeepTogether(bool on)
{
    ReadOnlyOff();
    QTextBlockFormat format;
    format.setNonBreakableLines(on);
    FEditor.textCursor().mergeBlockFormat(format);
    Modified();
}

void TReportEditingCommands::NumberedParagraph(bool increaseIndent)
{
    MakeList(QTextListFormat::ListDecimal);
    if (increaseIndent)
        OutlineLevel(+1, false);
}

void TReportEditingCommands::Bullets()
{
    ReadOnlyOff();
    QTextCursor cursor = FEditor.textCursor();
    if (!cursor.currentList()) {
        MakeList(QTextListFormat::ListDisc);
        return;
    }
    const int end = cursor.selectionEnd();
    cursor.beginEditBlock();
    for (QTextBlock block = FEditor.document()->findBlock(cursor.selectionStart());
         block.isValid() && block.position() <= end; block = block.next()) {
        if (!IsNumbered(block))
            continue;
        QTextCursor paragraph(block);
        const int left = std::max(0, LeftOf(block) - DefaultTab());
        RemoveNumbering(paragraph);
        SetIndents(paragraph, left, 0);
    }
    cursor.endEditBlock();
    Modified();
}

// A list of the selected paragraphs as the RTF reader makes one: the label hangs one default
// tab left of the text in the paragraph's own indents, not in a Qt list indent that RTF lacks.
void TReportEditingCommands::MakeList(QTextListFormat::Style style)
{
    ReadOnlyOff();
    const int tab = DefaultTab();
    QTextCursor cursor = FEditor.textCursor();
    cursor.beginEditBlock();
    QTextBlockFormat indent;
    indent.setLeftMargin(TwipsToPoints(tab));
    indent.setTextIndent(-TwipsToPoints(tab));
    cursor.mergeBlockFormat(indent);
    QTextListFormat list;
    list.setStyle(style);
    list.setProperty(Prop::ListStart, 1);
    list.setProperty(Prop::ListLevel, 0);
    list.setIndent(0);
    if (QTextList* existing = cursor.currentList()) {
        for (int i = existing->count() - 1; i >= 0; --i) {
            const QTextBlock item = existing->item(i);
            if (item.position() >= cursor.selectionStart() && item.position() <= cursor.selectionEnd())
                existing->remove(item);
        }
    }
    cursor.createList(list);
    cursor.endEditBlock();
    Modified();
}

// Outline numbering: level 1 (start) or one level deeper (+1) or higher (-1). Paragraphs of
// one level next to each other share a list, so their numbers run on.
void TReportEditingCommands::OutlineLevel(int change, bool start)
{
    ReadOnlyOff();
    QTextCursor cursor = FEditor.textCursor();
    const int position = cursor.position();
    const int tab = DefaultTab();
    const QTextBlock block = cursor.block();
    int level = 0;
    if (!start) {
        const QTextList* list = block.textList();
        if (!list)
            return;
        level = std::clamp(list->format().intProperty(Prop::ListLevel) + change, 0, 8);
    }
    static const QTextListFormat::Style styles[]
        = {QTextListFormat::ListDecimal, QTextListFormat::ListLowerAlpha, QTextListFormat::ListLowerRoman};
    cursor.beginEditBlock();
    RemoveNumbering(cursor);
    QTextList* join = nullptr;
    for (QTextBlock before = block.previous(); before.isValid() && before.textList();
         before = before.previous()) {
        if (before.textList()->format().intProperty(Prop::ListLevel) == level) {
            join = before.textList();
            break;
        }
    }
    if (join) {
        join->add(cursor.block());
    } else {
        QTextListFormat format;
        format.setStyle(styles[level % 3]);
        format.setIndent(0);
        format.setProperty(Prop::ListLevel, level);
        format.setProperty(Prop::ListStart, 1);
        cursor.createList(format);
    }
    QTextBlockFormat indent = cursor.blockFormat();
    indent.setLeftMargin(TwipsToPoints(tab * (level + 1)));
    indent.setTextIndent(-TwipsToPoints(tab));
    cursor.setBlockFormat(indent);
    cursor.endEditBlock();
    cursor.setPosition(position);
    FEditor.setTextCursor(cursor);
    Modified();
}

void TReportEditingCommands::InsertPicture(bool linked)
{
    ReadOnlyOff();
    QStringList patterns;
    for (const QByteArray& format : QImageReader::supportedImageFormats())
        patterns.append(QStringLiteral("*.") + QString::fromLatin1(format));
    const QString path = QFileDialog::getOpenFileName(DialogParent(), QStringLiteral("Insert Picture"),
        QString(), QStringLiteral("Pictures (%1)").arg(patterns.join(QLatin1Char(' '))));
    if (path.isEmpty())
        return;
    QTextCursor cursor = FEditor.textCursor();
    reports::InsertPictureFile(cursor, path, linked);
    Modified();
}

void TReportEditingCommands::InsertTextBox(int left, int top, int width, int height)
{
    if (FViewMode != 5)
        return;
    ReadOnlyOff();
    QTextCursor cursor(FEditor.document());
    FEditor.setTextCursor(cursor);
    QTextFrameFormat format;
    format.setProperty(Prop::TextBox, true);
    format.setWidth(TwipsToPoints(width > 0 ? width : 1440));
    format.setHeight(TwipsToPoints(height > 0 ? height : 1440));
    format.setProperty(Prop::ShapeLeft, left > 0 ? left : 1440);
    format.setProperty(Prop::ShapeTop, top > 0 ? top : 1440);
    format.setBorder(0.5);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setBorderBrush(Qt::black);
    format.setPadding(3);
    QTextFrame* frame = cursor.insertFrame(format);
    QTextCursor inside = frame->firstCursorPosition();
    inside.insertText(QStringLiteral("(Double-Click to edit)"));
    Modified();
}

void TReportEditingCommands::TableCommand(int command)
{
    ReadOnlyOff();
    QTextCursor cursor = FEditor.textCursor();
    QTextTable* table = cursor.currentTable();
    if (static_cast<TEditCommand>(command) == TEditCommand::CreateTable) {
        int rows = 2;
        int columns = 2;
        if (!TDlgTable::Execute(DialogParent(), rows, columns))
            return;
        const qreal width = TwipsToPoints(
            Report().Header.PageWidth - Report().Header.LeftMargin - Report().Header.RightMargin);
        QTextTableFormat format;
        format.setCellPadding(2);
        format.setCellSpacing(0);
        format.setBorder(0.5);
        format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
        format.setBorderCollapse(true);
        QList<QTextLength> widths;
        for (int i = 0; i < columns; ++i)
            widths.append(QTextLength(QTextLength::FixedLength, width / columns));
        format.setColumnWidthConstraints(widths);
        QTextTable* created = cursor.insertTable(rows, columns, format);
        FEditor.setTextCursor(created->cellAt(0, 0).firstCursorPosition());
        Modified();
        return;
    }
    if (!table)
        return;
    const QTextTableCell cell = table->cellAt(cursor);
    switch (static_cast<TEditCommand>(command)) {
    case TEditCommand::DeleteTable:
        table->removeRows(0, table->rows());
        break;
    case TEditCommand::AddRow: {
        const int position = cursor.position();
        table->insertRows(cell.row() + 1, 1);
        cursor.setPosition(std::min(position, FEditor.document()->characterCount() - 1));
        FEditor.setTextCursor(cursor);
        break;
    }
    case TEditCommand::DeleteRow:
        table->removeRows(cell.row(), 1);
        break;
    case TEditCommand::AddColumn: {
        table->insertColumns(cell.column() + 1, 1);
        QTextTableFormat format = table->format();
        reports::ToPointLengths(format);
        QList<QTextLength> widths = format.columnWidthConstraints();
        if (!widths.isEmpty()) {
            qreal total = 0;
            for (const QTextLength& w : widths)
                total += w.rawValue();
            widths.clear();
            for (int i = 0; i < table->columns(); ++i)
                widths.append(QTextLength(QTextLength::FixedLength, total / table->columns()));
            format.setColumnWidthConstraints(widths);
            table->setFormat(format);
        }
        break;
    }
    case TEditCommand::DeleteColumn:
        table->removeColumns(cell.column(), 1);
        break;
    default:
        return;
    }
    Modified();
}

void TReportEditingCommands::PageBreak()
{
    ReadOnlyOff();
    QTextCursor cursor = FEditor.textCursor();
    cursor.beginEditBlock();
    cursor.insertBlock();
    QTextBlockFormat format = cursor.blockFormat();
    format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
    cursor.setBlockFormat(format);
    cursor.endEditBlock();
    FEditor.setTextCursor(cursor);
    Modified();
    Repaint();
}

void TReportEditingCommands::ToggleRevealCodes()
{
    FRevealCodes = !FRevealCodes;
    QTextOption option = FEditor.document()->defaultTextOption();
    QTextOption::Flags flags = option.flags();
    flags.setFlag(QTextOption::ShowTabsAndSpaces, FRevealCodes);
    flags.setFlag(QTextOption::ShowLineAndParagraphSeparators, FRevealCodes);
    option.setFlags(flags);
    FEditor.document()->setDefaultTextOption(option);
    Repaint();
}

void TReportEditingCommands::RemoveTrailingEmptyLines()
{
    ReadOnlyOff();
    QTextDocument& document = *FEditor.document();
    QTextCursor cursor(&document);
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    while (!cursor.currentTable()) {
        QString text;
        for (const QChar c : cursor.block().text())
            if (c.unicode() >= 32 && c.unicode() <= 127)
                text.append(c);
        if (!TrimmedRight(text).isEmpty())
            break;
        const QTextBlock block = cursor.block();
        if (block.previous().isValid()) {
            // Delete the paragraph together with the paragraph mark before it.
            cursor.setPosition(block.previous().position() + block.previous().length() - 1);
            cursor.setPosition(block.position() + block.length() - 1, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
        } else {
            cursor.select(QTextCursor::BlockUnderCursor);
            cursor.removeSelectedText();
        }
        cursor.movePosition(QTextCursor::End);
        if (cursor.atStart())
            break;
    }
    cursor.endEditBlock();
}

bool TReportEditingCommands::EnforceOrphanControl()
{
    ReadOnlyOff();
    RemoveTrailingEmptyLines();
    QTextDocument& document = *FEditor.document();
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next())
        if (block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            return true;
    reports::TLayoutOptions options;
    options.LeaveOutHidden = false;
    options.PageMeasure
        = [this](int page, reports::TPageMargins& margins) { FRules.MeasurePage(Report(), page, margins); };
    reports::TPaginator pages(Report(), options);
    if (pages.PageCount() <= 1)
        return true;
    const QTextCursor marker = document.find(StartMarker, document.characterCount() - 1,
        QTextDocument::FindBackward | QTextDocument::FindCaseSensitively);
    if (marker.isNull())
        return false;
    // Lines of the print layout; positions are the same as the document's.
    const std::vector<TTextLine> lines = LinesOf(*pages.Page(1).Body());
    auto lineOf = [&lines](int position) {
        size_t index = 0;
        while (index + 1 < lines.size() && lines[index + 1].Start <= position)
            ++index;
        return index;
    };
    size_t line = std::min(lineOf(marker.selectionStart()) + 1, lines.size() - 1);
    const int p1 = PageOf(pages, lines[line].Start);
    if (FRules.FOrphanLines == 0)
        FRules.FOrphanLines = 2;
    const int p2 = PageOf(pages, document.characterCount() - 1);
    int count = 0;
    while (count <= FRules.FOrphanLines && line > 0) {
        --line;
        if (!lines[line].Text.trimmed().isEmpty())
            ++count;
    }
    const int p3 = PageOf(pages, lines[line].Start);
    QTextCursor cursor(&document);
    cursor.setPosition(lines[line].Start);
    if ((p1 != p2 || p1 != p3) && !cursor.block().textList()) {
        cursor.beginEditBlock();
        cursor.insertBlock();
        QTextBlockFormat format = cursor.blockFormat();
        format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        cursor.setBlockFormat(format);
        const int tabs
            = static_cast<int>(std::lround(std::abs(FirstOf(cursor.block())) / double(DefaultTab())));
        if (tabs > 0)
            cursor.insertText(QString(tabs, Tab), VisibleFormat(cursor.charFormat()));
        cursor.endEditBlock();
        RemoveMarkers();
        Modified();
    }
    return true;
}

bool TReportEditingCommands::ExecuteCommand(int command)
{
    QTextCursor cursor = FEditor.textCursor();
    const TEditCommand which = static_cast<TEditCommand>(command);
    switch (which) {
    case TEditCommand::Cut:
        if (FEditor.isReadOnly())
            break;
        QApplication::clipboard()->clear();
        FEditor.cut();
        Modified();
        break;
    case TEditCommand::Copy:
        try {
            FEditor.copy();
            cursor.clearSelection();
            FEditor.setTextCursor(cursor);
            Repaint();
        } catch (const std::exception& error) {
            common::ShowMsg(QString::fromLocal8Bit(error.what()), common::TMsgKind::Error);
        }
        break;
    case TEditCommand::Paste:
        if (FEditor.isReadOnly())
            break;
        SetTypingVisible();
        FEditor.paste();
        Modified();
        break;
    case TEditCommand::Undo:
        FEditor.undo();
        break;
    case TEditCommand::SelectAll:
        cursor.movePosition(QTextCursor::Start);
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        FEditor.setTextCursor(cursor);
        break;
    case TEditCommand::NextPlaceholder:
        NextPlaceholder(false);
        break;
    case TEditCommand::Find:
    case TEditCommand::Replace:
        FFindStarted = false;
        TDlgFindReplace::Execute(FEditor, which == TEditCommand::Replace);
        break;
    case TEditCommand::Protect:
    case TEditCommand::Unprotect: {
        ReadOnlyOff();
        QTextCharFormat format;
        format.setProperty(Prop::Protected, which == TEditCommand::Protect);
        FEditor.mergeCurrentCharFormat(format);
        Modified();
        break;
    }
    case TEditCommand::BoldLabels:
        BoldLabels();
        break;
    case TEditCommand::UpperCase:
    case TEditCommand::LowerCase:
        ChangeCase(which == TEditCommand::UpperCase);
        break;
    case TEditCommand::PageProperties:
        if (TDlgPageProperties::Execute(DialogParent(), Report().Header)) {
            Modified();
            FEditor.ReformatAll();
        }
        break;
    case TEditCommand::TabStops:
    case TEditCommand::ParagraphTabStops:
        ReadOnlyOff();
        if (TDlgTabStops::Execute(FEditor, DefaultTab()))
            Modified();
        break;
    case TEditCommand::Redo:
        FEditor.redo();
        break;
    case TEditCommand::PriorPlaceholder:
        PriorPlaceholder();
        break;
    case TEditCommand::ShowInvisibleText:
        FEditor.SetShowInvisibleText(!FEditor.ShowInvisibleText());
        break;
    case TEditCommand::RemoveMarkers:
        RemoveMarkers();
        break;
    case TEditCommand::PageBreak:
        PageBreak();
        break;
    case TEditCommand::Placeholder:
        InsertMarker(QString(Placeholder));
        break;
    case TEditCommand::Symbol: {
        ReadOnlyOff();
        const QTextCharFormat typing = FEditor.currentCharFormat();
        SetTypingVisible();
        try {
            QString family = typing.fontFamilies().toStringList().value(0);
            QChar symbol;
            if (TDlgSymbol::Execute(DialogParent(), family, symbol)) {
                QTextCharFormat format = FEditor.currentCharFormat();
                format.setFontFamilies({family});
                FEditor.textCursor().insertText(QString(symbol), format);
                Modified();
            }
        } catch (...) {
            FEditor.setCurrentCharFormat(VisibleFormat(typing));
            throw;
        }
        FEditor.setCurrentCharFormat(VisibleFormat(typing));
        break;
    }
    case TEditCommand::LinkedPicture:
    case TEditCommand::EmbeddedPicture:
        InsertPicture(which == TEditCommand::LinkedPicture);
        break;
    case TEditCommand::NonBreakingSpace:
        ReadOnlyOff();
        FEditor.insertPlainText(QString(QChar(0x00A0)));
        Modified();
        break;
    case TEditCommand::StartMarker:
        InsertMarker(StartMarker);
        break;
    case TEditCommand::EndMarker:
        InsertMarker(EndMarker);
        break;
    case TEditCommand::TextBox:
        InsertTextBox(0, 0, 0, 0);
        break;
    case TEditCommand::Bold:
        ToggleCharacter(QTextFormat::FontWeight);
        break;
    case TEditCommand::Underline:
        ToggleCharacter(QTextFormat::FontUnderline);
        break;
    case TEditCommand::Italic:
        ToggleCharacter(QTextFormat::FontItalic);
        break;
    case TEditCommand::Normal:
        Normal();
        break;
    case TEditCommand::FontDialog: {
        ReadOnlyOff();
        bool ok = false;
        const QFont font
            = QFontDialog::getFont(&ok, FEditor.currentFont(), DialogParent(), QStringLiteral("Font"));
        if (ok) {
            QTextCharFormat format;
            format.setFont(font, QTextCharFormat::FontPropertiesSpecifiedOnly);
            FEditor.mergeCurrentCharFormat(format);
            Modified();
        }
        break;
    }
    case TEditCommand::TypingAttributes:
        SetTypingVisible();
        break;
    case TEditCommand::AlignLeft:
    case TEditCommand::Centre:
    case TEditCommand::AlignRight:
    case TEditCommand::Justify: {
        static const Qt::Alignment alignments[]
            = {Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight, Qt::AlignJustify};
        ReadOnlyOff();
        FEditor.setAlignment(alignments[command - static_cast<int>(TEditCommand::AlignLeft)]);
        Modified();
        break;
    }
    case TEditCommand::HangingIndentMore:
        ForEachSelectedParagraph([this](QTextCursor& c) { HangingIndentPlus(c); });
        break;
    case TEditCommand::HangingIndentLess:
        ForEachSelectedParagraph([this](QTextCursor& c) { HangingIndentMinus(c); });
        break;
    case TEditCommand::IndentMore:
        ForEachSelectedParagraph([this](QTextCursor& c) { IndentPlus(c); });
        break;
    case TEditCommand::IndentLess:
        ForEachSelectedParagraph([this](QTextCursor& c) { IndentMinus(c); });
        break;
    case TEditCommand::ResetParagraphs:
        ForEachSelectedParagraph([this](QTextCursor& c) { ResetParagraph(c); });
        break;
    case TEditCommand::ParagraphProperties:
        ReadOnlyOff();
        if (TDlgParagraph::Execute(FEditor))
            Modified();
        if (FEditor.textCursor().hasSelection()) {
            FEditor.setTextCursor(QTextCursor(FEditor.document()));
            Repaint();
        }
        break;
    case TEditCommand::Borders:
        ReadOnlyOff();
        if (TDlgBorders::Execute(FEditor))
            Modified();
        Repaint();
        break;
    case TEditCommand::KeepTogether:
    case TEditCommand::KeepTogetherOff:
        SetKeepTogether(which == TEditCommand::KeepTogether);
        break;
    case TEditCommand::NumberedParagraph:
        NumberedParagraph(false);
        break;
    case TEditCommand::NoAction:
        break;
    case TEditCommand::NumberedLevel:
        NumberedParagraph(true);
        break;
    case TEditCommand::TabStopAtCursor: {
        ReadOnlyOff();
        QTextBlockFormat format = cursor.blockFormat();
        QList<QTextOption::Tab> tabs = reports::BlockFormatInPoints(format).tabPositions();
        tabs.append(QTextOption::Tab(TwipsToPoints(CursorX(cursor)), QTextOption::LeftTab));
        std::sort(tabs.begin(), tabs.end(),
            [](const QTextOption::Tab& a, const QTextOption::Tab& b) { return a.position < b.position; });
        format.setTabPositions(tabs);
        cursor.setBlockFormat(format);
        Modified();
        break;
    }
    case TEditCommand::TabColumn: {
        ReadOnlyOff();
        FTabColumn = CursorX(cursor);
        SetTabStopsAndIndent(FTabColumn);
        QTextCursor end = FEditor.textCursor();
        end.movePosition(QTextCursor::EndOfLine);
        while (end.position() > 0 && CharAt(end.position()) == Tab && CharAt(end.position() - 1) == Tab)
            end.deletePreviousChar();
        FEditor.setTextCursor(end);
        Modified();
        Repaint();
        common::UI().ProcessEvents();
        break;
    }
    case TEditCommand::TabAtColumn:
        if (FTabColumn != 0) {
            ReadOnlyOff();
            SetTabStopsAndIndent(FTabColumn);
            FEditor.insertPlainText(QString(Tab));
            Modified();
        }
        break;
    case TEditCommand::CreateTable:
    case TEditCommand::DeleteTable:
    case TEditCommand::AddRow:
    case TEditCommand::DeleteRow:
    case TEditCommand::AddColumn:
    case TEditCommand::DeleteColumn:
        TableCommand(command);
        break;
    case TEditCommand::TableIcons:
        FAllTableIcons = !FAllTableIcons;
        if (OnAllTableIcons)
            OnAllTableIcons(FAllTableIcons);
        break;
    case TEditCommand::RevealCodes:
        ToggleRevealCodes();
        break;
    case TEditCommand::Preview:
        if (OnPreview)
            OnPreview();
        break;
    case TEditCommand::Outline:
        OutlineLevel(0, true);
        break;
    case TEditCommand::OutlineDeeper:
        OutlineLevel(+1, false);
        break;
    case TEditCommand::OutlineHigher:
        OutlineLevel(-1, false);
        break;
    default:
        return false;
    }
    return true;
}

} // namespace vmr::ui
