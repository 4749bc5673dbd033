#include "TWPRichText.h"

#include "reports/layout/ReportFonts.h"
#include "reports/layout/TPaginator.h"
#include "reports/layout/TPictureObject.h"
#include "reports/layout/TabStops.h"
#include "reports/model/DocumentProperties.h"
#include "reports/model/TSectionSetup.h"
#include "ui/TTextObjectEditor.h"
#include <QTextFrame>

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <cmath>

namespace vmr::ui {

namespace {

// The body is laid out as the printed pages are, in their units.
constexpr qreal LayoutDpi = reports::TPaginator::LayoutDpi;
constexpr qreal Units = reports::TPaginator::UnitsPerPoint;
constexpr int PlainMargin = 4; // pixels around the text when no page margins are shown
constexpr qreal MinimumWidth = 36; // points of text width at the least
// Points of space above and below paragraphs the editor shows in all, at the most: about half
// of what one layout holds, the rest is for the lines.
constexpr qreal SpacingBudget = 400000;

// The format of a paragraph, table or frame of the main flow.
QTextFormat FormatOf(const QTextFrame::iterator& item)
{
    if (const QTextFrame* frame = item.currentFrame())
        return frame->frameFormat();
    return item.currentBlock().blockFormat();
}

} // namespace

TWPRichText::TWPRichText(QWidget* parent) : QTextEdit(parent)
{
    // The fonts that print, also on screen.
    reports::InstallFontSubstitutes();
    FObjects = new TTextObjectEditor(*this);
    FPictures = new reports::TPictureObject(this);
    setAcceptRichText(true);
    AttachBody();
    connect(this, &QTextEdit::textChanged, this, &TWPRichText::UpdateTextMarks);
    connect(this, &QTextEdit::cursorPositionChanged, this, [this] {
        RestartBlink();
        // After the component's own scrolling, which does not know the scale.
        QMetaObject::invokeMethod(this, &TWPRichText::ensureCursorVisible, Qt::QueuedConnection);
    });
    connect(this, &QTextEdit::selectionChanged, viewport(), qOverload<>(&QWidget::update));
    FBlink.setInterval(std::max(100, QApplication::cursorFlashTime() / 2));
    connect(&FBlink, &QTimer::timeout, this, [this] {
        FCaretOn = !FCaretOn;
        viewport()->update();
    });
}

TWPRichText::~TWPRichText()
{
    // The editor must let go of the report's body before the report goes.
    setDocument(&FDetached);
}

void TWPRichText::AttachBody()
{
    setDocument(&FReport.Body());
    QTextDocument& body = FReport.Body();
    body.setDocumentMargin(0);
    // Measured as the printed page measures it, so that lines break where they print.
    reports::UseLayoutDevice(body);
    QAbstractTextDocumentLayout* layout = body.documentLayout();
    layout->registerHandler(QTextFormat::ImageObject, FPictures);
    connect(layout, &QAbstractTextDocumentLayout::update, viewport(), qOverload<>(&QWidget::update),
        Qt::UniqueConnection);
    connect(layout, &QAbstractTextDocumentLayout::documentSizeChanged, this, &TWPRichText::AdjustScrollBars,
        Qt::UniqueConnection);
    connect(&body, &QTextDocument::contentsChange, this, &TWPRichText::BodyChanged, Qt::UniqueConnection);
    FObjects->ClearSelection();
    ReformatAll();
}

void TWPRichText::BodyChanged(int position, int /*removed*/, int added)
{
    if (FConverting)
        return;
    const bool queued = FChangedFrom >= 0;
    FChangedFrom = queued ? std::min(FChangedFrom, position) : position;
    FChangedTo = std::max(FChangedTo, position + added);
    // After the change is complete: a command may set several formats one after another.
    if (!queued)
        QMetaObject::invokeMethod(this, &TWPRichText::ShowChangesInQtMeasure, Qt::QueuedConnection);
}

void TWPRichText::ShowChangesInQtMeasure()
{
    const int from = FChangedFrom;
    const int to = FChangedTo;
    FChangedFrom = FChangedTo = -1;
    // A change that leaves steps to redo came from undo: it brings back formats that were
    // shown before, and converting them would throw the redo steps away.
    if (from >= 0 && FReport.Body().availableRedoSteps() == 0)
        ShowInQtMeasure(from, to);
}

// The conversion joins the edit that called for it, so that one undo step takes back both.
void TWPRichText::ShowInQtMeasure(int from, int to)
{
    QTextDocument& body = FReport.Body();
    if (document() != &body)
        return;
    const bool pristine = body.availableUndoSteps() == 0 && !body.isModified();
    const reports::TPageHeader& page = FReport.Header;
    const int width = page.LaidWidth();
    FConverting = true;
    QTextCursor edit(&body);
    edit.joinPreviousEditBlock();
    const bool whole = from == 0 && to < 0;
    reports::TQtMeasureShow show;
    // Edits start no section: only a text shown whole is looked through for one.
    if (whole || FSectionsNarrower)
        show.Narrowing = SectionNarrowing();
    if (whole)
        FSectionsNarrower = static_cast<bool>(show.Narrowing);
    // Qt's layout of a text never ends once the text is about 800,000 points tall (a thousand
    // pages): no paragraph shows more space or a taller fixed line than a page holds, and a
    // report asking for more space than SpacingBudget in all shows less of it.
    const int height = page.Landscape ? std::min(page.PageWidth, page.PageHeight) : page.PageHeight;
    const qreal pageHeight
        = std::max(reports::TwipsToPoints(height - page.TopMargin - page.BottomMargin), MinimumWidth);
    if (whole)
        FMostSpacing = MostSpacing(pageHeight);
    show.MostLineHeight = pageHeight;
    show.MostSpacing = std::min(FMostSpacing, pageHeight);
    reports::ToQtLengths(body, from, to, show);
    reports::ApplyLayoutTabStops(body, reports::TwipsToPoints(page.DefaultTabstop),
        reports::TwipsToPoints(width - page.LeftMargin - page.RightMargin), from, to);
    edit.endEditBlock();
    FConverting = false;
    // A text just loaded is not changed by being shown.
    if (pristine && body.availableUndoSteps() > 0) {
        body.clearUndoRedoStacks();
        body.setModified(false);
    }
}

qreal TWPRichText::MostSpacing(qreal pageHeight) const
{
    const QTextDocument& body = FReport.Body();
    qreal asked = 0;
    for (QTextBlock block = body.begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = reports::BlockFormatInPoints(block.blockFormat());
        asked += std::clamp<qreal>(format.topMargin(), 0, pageHeight)
            + std::clamp<qreal>(format.bottomMargin(), 0, pageHeight);
    }
    return asked <= SpacingBudget ? pageHeight : SpacingBudget / (2.0 * body.blockCount());
}

std::function<qreal(const QTextBlock&)> TWPRichText::SectionNarrowing() const
{
    const QTextDocument& body = FReport.Body();
    if (FLayoutMode == TLayoutMode::wpWordWrapView || body.isEmpty())
        return {};
    // The first section's page is the report's, its columns are on the body's first item.
    reports::TSectionSetup section;
    section.Page = FReport.Header;
    const QTextFrame::iterator first = body.rootFrame()->begin();
    section.ReadColumns(FormatOf(first));
    const qreal shown = TextWidthUnits() / Units;
    std::vector<std::pair<int, qreal>> starts{{0, shown - reports::SectionTextWidth(section)}};
    bool narrower = std::abs(starts.front().second) > 0.01;
    for (QTextFrame::iterator it = first; !it.atEnd(); ++it) {
        const QTextFrame* frame = it.currentFrame();
        if (const auto next = reports::TSectionSetup::Of(FormatOf(it))) {
            const qreal narrowing = shown - reports::SectionTextWidth(*next);
            starts.emplace_back(frame ? frame->firstPosition() : it.currentBlock().position(), narrowing);
            narrower = narrower || std::abs(narrowing) > 0.01;
        }
    }
    if (!narrower)
        return {};
    return [starts = std::move(starts), &body](const QTextBlock& block) -> qreal {
        // Tables keep the widths of their columns.
        if (body.frameAt(block.position()) != body.rootFrame())
            return 0;
        const auto after = std::upper_bound(starts.begin(), starts.end(), block.position(),
            [](int position, const std::pair<int, qreal>& start) { return position < start.first; });
        return std::prev(after)->second;
    };
}

void TWPRichText::UseReportInPoints(const std::function<void(reports::TReportDocument&)>& use)
{
    QTextDocument& body = FReport.Body();
    const bool bodyModified = body.isModified();
    const int steps = body.availableUndoSteps();
    // No layout meanwhile, as for any text without a page size: in points a report may ask for
    // more room than one layout holds (the editor shows it less).
    const QSizeF pageSize = body.pageSize();
    body.setPageSize(QSizeF(0, 0));
    FConverting = true;
    QTextCursor edit(&body);
    edit.beginEditBlock();
    reports::ToPointTabStops(body);
    reports::ToPointLengths(body);
    edit.endEditBlock();
    // The report is as modified as before, also to the code that writes it.
    body.setModified(bodyModified);
    const auto restore = [&] {
        if (body.availableUndoSteps() > steps) {
            body.undo();
            body.clearUndoRedoStacks(QTextDocument::RedoStack);
        }
        FConverting = false;
        ShowInQtMeasure(0, -1);
        body.setPageSize(pageSize);
        body.setModified(bodyModified);
    };
    try {
        use(FReport);
    } catch (...) {
        restore();
        throw;
    }
    restore();
}

void TWPRichText::ChangeReport(const std::function<void(reports::TReportDocument&)>& change)
{
    FObjects->ClearSelection();
    setDocument(&FDetached);
    try {
        change(FReport);
    } catch (...) {
        AttachBody();
        throw;
    }
    AttachBody();
}

void TWPRichText::SetLayoutMode(TLayoutMode mode)
{
    FLayoutMode = mode;
    ReformatAll();
}

void TWPRichText::SetShowInvisibleText(bool show)
{
    FShowInvisibleText = show;
    UpdateTextMarks();
}

void TWPRichText::SetProtectedTextColor(const QColor& color)
{
    FProtectedTextColor = color;
    UpdateTextMarks();
}

void TWPRichText::SetHiddenTextColor(const QColor& color)
{
    FHiddenTextColor = color;
    UpdateTextMarks();
}

void TWPRichText::SetCaretShown(bool shown)
{
    FCaretShown = shown;
    UpdateCaretWidth();
    viewport()->update();
}

// The caret is a pixel wide at any zoom; its width is in layout units.
void TWPRichText::UpdateCaretWidth()
{
    setCursorWidth(FCaretShown ? std::max(1, qRound(1 / Scale())) : 0);
}

void TWPRichText::SetSelectionEnabled(bool enabled)
{
    FSelectionEnabled = enabled;
    UpdateInteraction();
}

bool TWPRichText::ObjectEditing() const
{
    return FObjects->Enabled();
}

void TWPRichText::SetObjectEditing(bool on)
{
    FObjects->SetEnabled(on);
}

void TWPRichText::UpdateInteraction()
{
    Qt::TextInteractionFlags flags = isReadOnly() ? Qt::NoTextInteraction : Qt::TextEditorInteraction;
    if (FSelectionEnabled)
        flags |= Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard;
    else
        flags &= ~(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    if (CaretShown() && isReadOnly())
        flags |= Qt::TextSelectableByKeyboard;
    setTextInteractionFlags(flags);
}

void TWPRichText::SetZoom(int percent)
{
    FZoom = std::clamp(percent, 10, 500);
    ReformatAll();
}

qreal TWPRichText::Scale() const
{
    return FZoom / 100.0 * logicalDpiX() / LayoutDpi;
}

qreal TWPRichText::PixelsPerPoint() const
{
    return Scale() * Units;
}

QPointF TWPRichText::MapToLayout(const QPointF& viewportPosition) const
{
    return viewportPosition / Scale() + ScrollOffset();
}

QPointF TWPRichText::MapToViewport(const QPointF& layoutPosition) const
{
    return (layoutPosition - ScrollOffset()) * Scale();
}

QPointF TWPRichText::ScrollOffset() const
{
    return QPointF(horizontalScrollBar()->value() - FGutter, verticalScrollBar()->value() - FTopGutter);
}

QRectF TWPRichText::MapToViewport(const QRectF& layoutRect) const
{
    return QRectF(MapToViewport(layoutRect.topLeft()), layoutRect.size() * Scale());
}

QTextCursor TWPRichText::CursorAt(const QPointF& viewportPosition) const
{
    QTextCursor cursor(document());
    const int position = document()->documentLayout()->hitTest(MapToLayout(viewportPosition), Qt::FuzzyHit);
    if (position >= 0)
        cursor.setPosition(position);
    return cursor;
}

// The caret's line in layout points, from the block's layout.
QRect TWPRichText::CaretRect() const
{
    const QTextCursor cursor = textCursor();
    const QTextBlock block = cursor.block();
    const QTextLayout* layout = block.layout();
    if (!layout)
        return QRect();
    const int inBlock = cursor.position() - block.position();
    const QTextLine line = layout->lineForTextPosition(inBlock);
    const QRectF blockRect = document()->documentLayout()->blockBoundingRect(block);
    QRectF rect;
    if (line.isValid())
        rect = QRectF(blockRect.x() + line.cursorToX(inBlock), blockRect.y() + line.y(), 1, line.height());
    else
        rect = QRectF(blockRect.topLeft(), QSizeF(1, std::max<qreal>(blockRect.height(), 10)));
    return MapToViewport(rect).toAlignedRect();
}

void TWPRichText::ensureCursorVisible()
{
    // The component may have set its unscaled ranges again.
    AdjustScrollBars();
    const QRect caret = CaretRect();
    if (caret.isNull())
        return;
    const qreal scale = Scale();
    QScrollBar* vertical = verticalScrollBar();
    if (caret.top() < 0)
        vertical->setValue(vertical->value() + static_cast<int>(std::floor(caret.top() / scale)));
    else if (caret.bottom() > viewport()->height())
        vertical->setValue(
            vertical->value() + static_cast<int>(std::ceil((caret.bottom() - viewport()->height()) / scale)));
    QScrollBar* horizontal = horizontalScrollBar();
    if (caret.left() < 0)
        horizontal->setValue(horizontal->value() + static_cast<int>(std::floor(caret.left() / scale)));
    else if (caret.right() > viewport()->width())
        horizontal->setValue(
            horizontal->value() + static_cast<int>(std::ceil((caret.right() - viewport()->width()) / scale)));
}

// The text is as wide as it prints.
int TWPRichText::TextWidthUnits() const
{
    const reports::TPageHeader& page = FReport.Header;
    return qRound(
        std::max(reports::TwipsToPoints(page.LaidWidth() - page.LeftMargin - page.RightMargin), MinimumWidth)
        * Units);
}

void TWPRichText::ReformatAll()
{
    // First: any change below lays the text out at once, and a text not yet in Qt's measure may
    // ask for more room than one layout holds.
    ShowInQtMeasure(0, -1);
    const reports::TPageHeader& page = FReport.Header;
    const int textUnits = TextWidthUnits();
    setLineWrapMode(QTextEdit::FixedPixelWidth);
    if (FLayoutMode == TLayoutMode::wplayFullLayout) {
        FGutter = reports::TwipsToPoints(std::max(0, page.LeftMargin)) * Units;
        FTopGutter = reports::TwipsToPoints(std::max(0, page.TopMargin)) * Units;
        FBottomGutter = reports::TwipsToPoints(std::max(0, page.BottomMargin)) * Units;
        FRightGutter = reports::TwipsToPoints(std::max(0, page.RightMargin)) * Units;
        setViewportMargins(0, 0, 0, 0);
    } else {
        FGutter = 0;
        FTopGutter = 0;
        FBottomGutter = 0;
        FRightGutter = 0;
        setViewportMargins(PlainMargin, PlainMargin, PlainMargin, 0);
    }
    if (FLayoutMode == TLayoutMode::wpWordWrapView)
        UpdateWrapWidth();
    else
        setLineWrapColumnOrWidth(textUnits);
    // Tabs without a stop of their own go to the report's default stops.
    QTextOption option = document()->defaultTextOption();
    const qreal tab = std::max(1.0, reports::TwipsToPoints(page.DefaultTabstop))
        / reports::PointsPerQtLength(*document());
    if (option.tabStopDistance() != tab) {
        option.setTabStopDistance(tab);
        document()->setDefaultTextOption(option);
        document()->markContentsDirty(0, document()->characterCount());
    }
    UpdateCaretWidth();
    UpdateInteraction();
    UpdateTextMarks();
    AdjustScrollBars();
    viewport()->update();
}

// The word-wrap view wraps at the window's width, which in layout units depends on the scale.
void TWPRichText::UpdateWrapWidth()
{
    if (FLayoutMode == TLayoutMode::wpWordWrapView)
        setLineWrapColumnOrWidth(
            static_cast<int>(std::max(MinimumWidth * Units, viewport()->width() / Scale())));
}

void TWPRichText::AdjustScrollBars()
{
    const QSizeF size = document()->documentLayout()->documentSize();
    const qreal scale = Scale();
    const int visibleWidth = std::max(1, static_cast<int>(viewport()->width() / scale - FGutter));
    const int visibleHeight = std::max(1, static_cast<int>(viewport()->height() / scale));
    QScrollBar* horizontal = horizontalScrollBar();
    horizontal->setRange(
        0, std::max(0, static_cast<int>(std::ceil(size.width() + FRightGutter)) - visibleWidth));
    horizontal->setPageStep(visibleWidth);
    QScrollBar* vertical = verticalScrollBar();
    vertical->setRange(0,
        std::max(0, static_cast<int>(std::ceil(size.height() + FTopGutter + FBottomGutter)) - visibleHeight));
    vertical->setPageStep(visibleHeight);
    vertical->setSingleStep(std::max(1, static_cast<int>(16 / scale)));
}

void TWPRichText::resizeEvent(QResizeEvent* event)
{
    QTextEdit::resizeEvent(event);
    UpdateWrapWidth();
    AdjustScrollBars();
}

void TWPRichText::showEvent(QShowEvent* event)
{
    QTextEdit::showEvent(event);
    AdjustScrollBars();
}

void TWPRichText::scrollContentsBy(int, int)
{
    // Scroll steps are layout points, not pixels: paint everything again.
    viewport()->update();
}

void TWPRichText::paintEvent(QPaintEvent* event)
{
    QPainter painter(viewport());
    const qreal scale = Scale();
    const QPointF offset = ScrollOffset();
    const QRectF dirty(
        QPointF(event->rect().topLeft()) / scale + offset, QSizeF(event->rect().size()) / scale);
    painter.save();
    painter.scale(scale, scale);
    painter.translate(-offset);

    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = dirty.adjusted(-1, -1, 1, 1);
    context.palette = palette();
    for (const ExtraSelection& mark : extraSelections())
        context.selections.append({mark.cursor, mark.format});
    const QTextCursor cursor = textCursor();
    if (cursor.hasSelection()) {
        QAbstractTextDocumentLayout::Selection selection;
        selection.cursor = cursor;
        const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
        selection.format.setBackground(palette().brush(group, QPalette::Highlight));
        selection.format.setForeground(palette().brush(group, QPalette::HighlightedText));
        context.selections.append(selection);
    }
    const bool caret = CaretShown() && hasFocus() && FCaretOn && !FObjects->HasSelection()
        && (textInteractionFlags() & (Qt::TextEditable | Qt::TextSelectableByKeyboard));
    context.cursorPosition = caret ? cursor.position() : -1;
    painter.setClipRect(context.clip);
    document()->documentLayout()->draw(&painter, context);
    reports::PaintTabLeaders(painter, *document(), context.clip);
    painter.restore();
    FObjects->Paint(painter);
}

QMouseEvent TWPRichText::Unscaled(const QMouseEvent& event) const
{
    // The component adds the scroll offset itself.
    const QPointF offset(horizontalScrollBar()->value(), verticalScrollBar()->value());
    return QMouseEvent(event.type(), MapToLayout(event.position()) - offset, event.scenePosition(),
        event.globalPosition(), event.button(), event.buttons(), event.modifiers(), event.pointingDevice());
}

void TWPRichText::mousePressEvent(QMouseEvent* event)
{
    if (FObjects->MousePress(*event))
        return;
    QMouseEvent unscaled = Unscaled(*event);
    QTextEdit::mousePressEvent(&unscaled);
    event->setAccepted(unscaled.isAccepted());
}

void TWPRichText::mouseMoveEvent(QMouseEvent* event)
{
    if (FObjects->MouseMove(*event))
        return;
    QMouseEvent unscaled = Unscaled(*event);
    QTextEdit::mouseMoveEvent(&unscaled);
    event->setAccepted(unscaled.isAccepted());
}

void TWPRichText::mouseReleaseEvent(QMouseEvent* event)
{
    if (FObjects->MouseRelease(*event))
        return;
    QMouseEvent unscaled = Unscaled(*event);
    QTextEdit::mouseReleaseEvent(&unscaled);
    event->setAccepted(unscaled.isAccepted());
}

void TWPRichText::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (FObjects->MouseDoubleClick(*event))
        return;
    QMouseEvent unscaled = Unscaled(*event);
    QTextEdit::mouseDoubleClickEvent(&unscaled);
    event->setAccepted(unscaled.isAccepted());
}

void TWPRichText::dragEnterEvent(QDragEnterEvent* event)
{
    QDragEnterEvent unscaled((MapToLayout(event->position())
                                 - QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value()))
                                 .toPoint(),
        event->possibleActions(), event->mimeData(), event->buttons(), event->modifiers());
    QTextEdit::dragEnterEvent(&unscaled);
    event->setDropAction(unscaled.dropAction());
    event->setAccepted(unscaled.isAccepted());
}

void TWPRichText::dragMoveEvent(QDragMoveEvent* event)
{
    QDragMoveEvent unscaled((MapToLayout(event->position())
                                - QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value()))
                                .toPoint(),
        event->possibleActions(), event->mimeData(), event->buttons(), event->modifiers());
    QTextEdit::dragMoveEvent(&unscaled);
    event->setDropAction(unscaled.dropAction());
    event->setAccepted(unscaled.isAccepted());
    viewport()->update();
}

void TWPRichText::dropEvent(QDropEvent* event)
{
    QDropEvent unscaled(MapToLayout(event->position())
            - QPointF(horizontalScrollBar()->value(), verticalScrollBar()->value()),
        event->possibleActions(), event->mimeData(), event->buttons(), event->modifiers());
    QTextEdit::dropEvent(&unscaled);
    event->setDropAction(unscaled.dropAction());
    event->setAccepted(unscaled.isAccepted());
}

void TWPRichText::keyPressEvent(QKeyEvent* event)
{
    if (FObjects->KeyPress(*event))
        return;
    if (event->text() == QLatin1String("\t") && !isReadOnly()) {
        // A typed character is no edit block of its own, and a conversion cannot join it: the
        // tab and the stops it needs become one step to undo here.
        QTextCursor step(document());
        step.beginEditBlock();
        QTextEdit::keyPressEvent(event);
        const QTextBlock block = textCursor().block();
        ShowInQtMeasure(block.position(), block.position() + block.length());
        step.endEditBlock();
    } else if (event == QKeySequence::MoveToNextPage || event == QKeySequence::MoveToPreviousPage
        || event == QKeySequence::SelectNextPage || event == QKeySequence::SelectPreviousPage) {
        // The component's own paging moves by the viewport's height in pixels, which is
        // far less than a screen of the layout.
        const bool down = event == QKeySequence::MoveToNextPage || event == QKeySequence::SelectNextPage;
        const bool select
            = event == QKeySequence::SelectNextPage || event == QKeySequence::SelectPreviousPage;
        MovePage(down ? 1 : -1, select ? QTextCursor::KeepAnchor : QTextCursor::MoveAnchor);
    } else if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && !isReadOnly()) {
        // The new paragraph takes the format of the one it splits from; a section, column or
        // page that starts there must not start again.
        QTextCursor step(document());
        step.beginEditBlock();
        QTextEdit::keyPressEvent(event);
        const QTextBlock block = textCursor().block();
        QTextBlockFormat format = block.blockFormat();
        if (block.previous().isValid() && block.previous().blockFormat() == format) {
            reports::TSectionSetup::Clear(format);
            format.setPageBreakPolicy(format.pageBreakPolicy() & ~QTextFormat::PageBreak_AlwaysBefore);
            if (format != block.blockFormat())
                QTextCursor(block).setBlockFormat(format);
        }
        step.endEditBlock();
    } else {
        QTextEdit::keyPressEvent(event);
    }
    // The component has scrolled by its own unscaled reckoning.
    ensureCursorVisible();
}

void TWPRichText::MovePage(int direction, QTextCursor::MoveMode mode)
{
    QScrollBar* vertical = verticalScrollBar();
    const int step = vertical->pageStep();
    const QRect caret = CaretRect();
    vertical->setValue(vertical->value() + direction * step);
    if (!CaretShown() || caret.isNull())
        return;
    // The caret keeps its place in the viewport, a screen further on.
    const QPointF target = MapToLayout(QPointF(caret.center()));
    const int position = document()->documentLayout()->hitTest(target, Qt::FuzzyHit);
    QTextCursor cursor = textCursor();
    if (position >= 0)
        cursor.setPosition(position, mode);
    else
        cursor.movePosition(direction > 0 ? QTextCursor::End : QTextCursor::Start, mode);
    setTextCursor(cursor);
}

void TWPRichText::focusInEvent(QFocusEvent* event)
{
    QTextEdit::focusInEvent(event);
    RestartBlink();
}

void TWPRichText::focusOutEvent(QFocusEvent* event)
{
    QTextEdit::focusOutEvent(event);
    FBlink.stop();
    viewport()->update();
}

void TWPRichText::RestartBlink()
{
    FCaretOn = true;
    if (hasFocus() && QApplication::cursorFlashTime() > 0)
        FBlink.start();
    viewport()->update();
}

QVariant TWPRichText::inputMethodQuery(Qt::InputMethodQuery query) const
{
    if (query == Qt::ImCursorRectangle)
        return QRectF(CaretRect());
    return QTextEdit::inputMethodQuery(query);
}

// Hidden and protected text get their display colours without changing the report.
void TWPRichText::UpdateTextMarks()
{
    QList<ExtraSelection> marks;
    QTextDocument* text = document();
    for (QTextBlock block = text->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            const bool hidden = format.boolProperty(reports::Prop::Hidden);
            const bool protectedText = format.boolProperty(reports::Prop::Protected);
            if (!hidden && !protectedText)
                continue;
            ExtraSelection mark;
            mark.cursor = QTextCursor(text);
            mark.cursor.setPosition(fragment.position());
            mark.cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            if (hidden)
                mark.format.setForeground(FShowInvisibleText ? FHiddenTextColor : QColor(Qt::lightGray));
            else
                mark.format.setForeground(FProtectedTextColor);
            marks.append(mark);
        }
    setExtraSelections(marks);
    viewport()->update();
}

void TWPRichText::insertFromMimeData(const QMimeData* source)
{
    if (source->hasImage() && OnBeforePasteImage && !OnBeforePasteImage())
        return;
    QTextEdit::insertFromMimeData(source);
}

// Copied text carries its lengths in points, as any text that comes in is taken to.
QMimeData* TWPRichText::createMimeDataFromSelection() const
{
    const QTextCursor cursor = textCursor();
    if (!cursor.hasSelection())
        return QTextEdit::createMimeDataFromSelection();
    QTextDocument copy;
    copy.setDefaultFont(document()->defaultFont());
    QTextCursor(&copy).insertFragment(cursor.selection());
    QTextCursor edit(&copy);
    edit.beginEditBlock();
    reports::ToPointTabStops(copy);
    reports::ToPointLengths(copy);
    edit.endEditBlock();
    auto* data = new QMimeData;
    const QString html = copy.toHtml();
    data->setHtml(html);
    data->setText(cursor.selection().toPlainText());
    return data;
}

void TWPRichText::changeEvent(QEvent* event)
{
    // The editor's font must not become the report's default font.
    if (event->type() == QEvent::FontChange) {
        QAbstractScrollArea::changeEvent(event);
        return;
    }
    QTextEdit::changeEvent(event);
}

} // namespace vmr::ui
