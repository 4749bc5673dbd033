#include "ui/TTextObjectEditor.h"

#include "reports/model/DocumentProperties.h"
#include "ui/TWPRichText.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextObjectInterface>
#include <cmath>

namespace vmr::ui {

namespace {

constexpr qreal MinimumSize = 4.5; // points
constexpr qreal KeyStep = 4.5; // points: 1/16 inch
constexpr qreal HandleSize = 7; // pixels

bool IsPicture(const QTextDocument& text, int position)
{
    if (position < 0 || position >= text.characterCount() - 1)
        return false;
    if (text.characterAt(position) != QChar::ObjectReplacementCharacter)
        return false;
    QTextCursor cursor(const_cast<QTextDocument*>(&text));
    cursor.setPosition(position + 1);
    return cursor.charFormat().isImageFormat();
}

QTextImageFormat PictureFormat(QTextDocument& text, int position)
{
    QTextCursor cursor(&text);
    cursor.setPosition(position + 1);
    return cursor.charFormat().toImageFormat();
}

void CollectTextBoxes(QTextFrame* frame, QList<QTextFrame*>& boxes)
{
    for (QTextFrame* child : frame->childFrames()) {
        if (child->frameFormat().boolProperty(reports::Prop::TextBox))
            boxes.append(child);
        CollectTextBoxes(child, boxes);
    }
}

// The whole of a frame in the text, its start and end marks included.
QTextCursor FrameSpan(QTextFrame& frame)
{
    QTextCursor span(frame.document());
    span.setPosition(frame.firstPosition() - 1);
    span.setPosition(frame.lastPosition() + 1, QTextCursor::KeepAnchor);
    return span;
}

} // namespace

TTextObjectEditor::TTextObjectEditor(TWPRichText& editor) : QObject(&editor), FEditor(editor)
{
}

void TTextObjectEditor::SetEnabled(bool on)
{
    FEnabled = on;
    if (!on)
        ClearSelection();
}

int TTextObjectEditor::SelectedPosition() const
{
    if (FKind == TKind::TextBox && FFrame)
        return FFrame->firstPosition();
    return FKind == TKind::Picture ? FPosition : -1;
}

QRectF TTextObjectEditor::PictureRect(int position) const
{
    QTextDocument& text = *FEditor.document();
    const QTextBlock block = text.findBlock(position);
    const QTextLayout* layout = block.layout();
    if (!block.isValid() || !layout)
        return QRectF();
    const int inBlock = position - block.position();
    const QTextLine line = layout->lineForTextPosition(inBlock);
    if (!line.isValid())
        return QRectF();
    QTextObjectInterface* handler = text.documentLayout()->handlerForObject(QTextFormat::ImageObject);
    const QSizeF size
        = handler ? handler->intrinsicSize(&text, position, PictureFormat(text, position)) : QSizeF();
    const QPointF origin = text.documentLayout()->blockBoundingRect(block).topLeft();
    // Pictures stand on the line's base line.
    return QRectF(origin.x() + line.cursorToX(inBlock), origin.y() + line.y() + line.ascent() - size.height(),
        size.width(), size.height());
}

QRectF TTextObjectEditor::SelectedRect() const
{
    if (FKind == TKind::TextBox && FFrame)
        return FEditor.document()->documentLayout()->frameBoundingRect(FFrame);
    if (FKind == TKind::Picture && IsPicture(*FEditor.document(), FPosition))
        return PictureRect(FPosition);
    return QRectF();
}

QSizeF TTextObjectEditor::SelectedSize() const
{
    const QSizeF laid = SelectedRect().size() / reports::UnitsPerPoint(*FEditor.document());
    if (FKind == TKind::TextBox && FFrame) {
        QTextFrameFormat format = FFrame->frameFormat();
        reports::ToPointLengths(format);
        return QSizeF(
            format.width().type() == QTextLength::FixedLength ? format.width().rawValue() : laid.width(),
            format.height().type() == QTextLength::FixedLength ? format.height().rawValue() : laid.height());
    }
    return laid;
}

bool TTextObjectEditor::FindAt(
    const QPointF& layoutPosition, TKind& kind, int& position, QTextFrame*& frame) const
{
    QTextDocument& text = *FEditor.document();
    QAbstractTextDocumentLayout* layout = text.documentLayout();
    QList<QTextFrame*> boxes;
    CollectTextBoxes(text.rootFrame(), boxes);
    // The innermost box under the point.
    for (auto it = boxes.crbegin(); it != boxes.crend(); ++it)
        if (layout->frameBoundingRect(*it).contains(layoutPosition)) {
            kind = TKind::TextBox;
            frame = *it;
            position = (*it)->firstPosition();
            return true;
        }
    const int hit = layout->hitTest(layoutPosition, Qt::FuzzyHit);
    for (int candidate : {hit, hit - 1})
        if (IsPicture(text, candidate) && PictureRect(candidate).contains(layoutPosition)) {
            kind = TKind::Picture;
            position = candidate;
            frame = nullptr;
            return true;
        }
    return false;
}

bool TTextObjectEditor::SelectAt(const QPointF& viewportPosition)
{
    TKind kind = TKind::None;
    int position = -1;
    QTextFrame* frame = nullptr;
    if (!FEnabled || !FindAt(FEditor.MapToLayout(viewportPosition), kind, position, frame)) {
        ClearSelection();
        return false;
    }
    FKind = kind;
    FPosition = position;
    FFrame = frame;
    QTextCursor caret(FEditor.document());
    caret.setPosition(kind == TKind::TextBox ? frame->firstPosition() - 1 : position);
    FEditor.setTextCursor(caret);
    Changed();
    return true;
}

void TTextObjectEditor::ClearSelection()
{
    const bool had = HasSelection();
    FKind = TKind::None;
    FPosition = -1;
    FFrame = nullptr;
    FDrag = THandle::None;
    if (had)
        Changed();
}

void TTextObjectEditor::Changed()
{
    FEditor.viewport()->update();
    emit SelectionChanged();
}

void TTextObjectEditor::Resize(const QSizeF& size)
{
    const QSizeF fitted(std::max(MinimumSize, size.width()), std::max(MinimumSize, size.height()));
    QTextDocument& text = *FEditor.document();
    if (FKind == TKind::Picture && IsPicture(text, FPosition)) {
        QTextImageFormat format = PictureFormat(text, FPosition);
        format.setWidth(fitted.width());
        format.setHeight(fitted.height());
        QTextCursor cursor(&text);
        cursor.setPosition(FPosition);
        cursor.setPosition(FPosition + 1, QTextCursor::KeepAnchor);
        cursor.setCharFormat(format);
    } else if (FKind == TKind::TextBox && FFrame) {
        QTextFrameFormat format = FFrame->frameFormat();
        format.setWidth(fitted.width());
        format.setHeight(fitted.height());
        FFrame->setFrameFormat(format);
    } else {
        return;
    }
    FEditor.Report().SetModified(true);
    Changed();
}

void TTextObjectEditor::MoveTo(int position)
{
    QTextDocument& text = *FEditor.document();
    position = std::clamp(position, 0, text.characterCount() - 1);
    if (FKind == TKind::Picture && IsPicture(text, FPosition)) {
        if (position == FPosition || position == FPosition + 1)
            return;
        const QTextImageFormat format = PictureFormat(text, FPosition);
        QTextCursor cursor(&text);
        cursor.beginEditBlock();
        cursor.setPosition(FPosition);
        cursor.setPosition(FPosition + 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        const int target = position > FPosition ? position - 1 : position;
        cursor.setPosition(target);
        cursor.insertImage(format);
        cursor.endEditBlock();
        FPosition = target;
    } else if (FKind == TKind::TextBox && FFrame) {
        QTextCursor span = FrameSpan(*FFrame);
        const int first = span.selectionStart();
        const int last = span.selectionEnd();
        if (position >= first && position <= last)
            return;
        QTextCursor inside(&text);
        inside.setPosition(FFrame->firstPosition());
        inside.setPosition(FFrame->lastPosition(), QTextCursor::KeepAnchor);
        const QTextDocumentFragment content = inside.selection();
        const QTextFrameFormat format = FFrame->frameFormat();
        span.beginEditBlock();
        span.removeSelectedText();
        const int target = position > first ? position - (last - first) : position;
        span.setPosition(std::clamp(target, 0, text.characterCount() - 1));
        QTextFrame* moved = span.insertFrame(format);
        QTextCursor into = moved->firstCursorPosition();
        into.insertFragment(content);
        span.endEditBlock();
        FFrame = moved;
    } else {
        return;
    }
    FEditor.Report().SetModified(true);
    Changed();
}

void TTextObjectEditor::DeleteSelected()
{
    QTextDocument& text = *FEditor.document();
    if (FKind == TKind::Picture && IsPicture(text, FPosition)) {
        QTextCursor cursor(&text);
        cursor.setPosition(FPosition);
        cursor.setPosition(FPosition + 1, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
    } else if (FKind == TKind::TextBox && FFrame) {
        QTextCursor span = FrameSpan(*FFrame);
        span.removeSelectedText();
    } else {
        return;
    }
    FEditor.Report().SetModified(true);
    ClearSelection();
}

QRectF TTextObjectEditor::HandleRect(THandle handle) const
{
    const QRectF r = FEditor.MapToViewport(SelectedRect());
    QPointF center;
    switch (handle) {
    case THandle::Left:
        center = QPointF(r.left(), r.center().y());
        break;
    case THandle::Right:
        center = QPointF(r.right(), r.center().y());
        break;
    case THandle::Top:
        center = QPointF(r.center().x(), r.top());
        break;
    case THandle::Bottom:
        center = QPointF(r.center().x(), r.bottom());
        break;
    case THandle::TopLeft:
        center = r.topLeft();
        break;
    case THandle::TopRight:
        center = r.topRight();
        break;
    case THandle::BottomLeft:
        center = r.bottomLeft();
        break;
    case THandle::BottomRight:
        center = r.bottomRight();
        break;
    default:
        return QRectF();
    }
    return QRectF(center - QPointF(HandleSize / 2, HandleSize / 2), QSizeF(HandleSize, HandleSize));
}

TTextObjectEditor::THandle TTextObjectEditor::HandleAt(const QPointF& viewportPosition) const
{
    if (!HasSelection())
        return THandle::None;
    for (THandle handle : {THandle::TopLeft, THandle::TopRight, THandle::BottomLeft, THandle::BottomRight,
             THandle::Left, THandle::Right, THandle::Top, THandle::Bottom})
        if (HandleRect(handle).adjusted(-2, -2, 2, 2).contains(viewportPosition))
            return handle;
    return FEditor.MapToViewport(SelectedRect()).contains(viewportPosition) ? THandle::Body : THandle::None;
}

QSizeF TTextObjectEditor::DraggedSize(const QPointF& viewportPosition, bool keepRatio) const
{
    const QPointF delta = (viewportPosition - FDragStart) / FEditor.PixelsPerPoint();
    int sx = 0;
    int sy = 0;
    switch (FDrag) {
    case THandle::Left:
        sx = -1;
        break;
    case THandle::Right:
        sx = 1;
        break;
    case THandle::Top:
        sy = -1;
        break;
    case THandle::Bottom:
        sy = 1;
        break;
    case THandle::TopLeft:
        sx = sy = -1;
        break;
    case THandle::TopRight:
        sx = 1;
        sy = -1;
        break;
    case THandle::BottomLeft:
        sx = -1;
        sy = 1;
        break;
    case THandle::BottomRight:
        sx = sy = 1;
        break;
    default:
        return FStartSize;
    }
    qreal width = std::max(MinimumSize, FStartSize.width() + sx * delta.x());
    qreal height = std::max(MinimumSize, FStartSize.height() + sy * delta.y());
    const bool corner = sx != 0 && sy != 0;
    if ((keepRatio || corner) && FStartSize.width() > 0 && FStartSize.height() > 0) {
        const qreal ratio = FStartSize.width() / FStartSize.height();
        const qreal byWidth = sx != 0 ? width / FStartSize.width() : 0;
        const qreal byHeight = sy != 0 ? height / FStartSize.height() : 0;
        const bool widthLeads = sy == 0 || (sx != 0 && std::abs(byWidth - 1) >= std::abs(byHeight - 1));
        if (widthLeads)
            height = width / ratio;
        else
            width = height * ratio;
    }
    return QSizeF(std::max(MinimumSize, width), std::max(MinimumSize, height));
}

bool TTextObjectEditor::MousePress(QMouseEvent& event)
{
    if (!FEnabled || event.button() != Qt::LeftButton)
        return false;
    const QPointF at = event.position();
    THandle handle = HandleAt(at);
    if (handle == THandle::None) {
        TKind kind = TKind::None;
        int position = -1;
        QTextFrame* frame = nullptr;
        if (!FindAt(FEditor.MapToLayout(at), kind, position, frame)) {
            FEditedBox = nullptr;
            ClearSelection();
            return false;
        }
        // A text box being edited takes clicks into its text.
        if (kind == TKind::TextBox && frame == FEditedBox)
            return false;
        FEditedBox = nullptr;
        SelectAt(at);
        handle = THandle::Body;
    }
    FDrag = handle;
    FDragStart = at;
    FDragNow = at;
    FStartSize = SelectedSize();
    FDragged = false;
    event.accept();
    return true;
}

bool TTextObjectEditor::MouseMove(QMouseEvent& event)
{
    if (FDrag == THandle::None)
        return false;
    FDragNow = event.position();
    if ((FDragNow - FDragStart).manhattanLength() >= QApplication::startDragDistance())
        FDragged = true;
    FEditor.viewport()->update();
    event.accept();
    return true;
}

bool TTextObjectEditor::MouseRelease(QMouseEvent& event)
{
    if (FDrag == THandle::None)
        return false;
    const THandle drag = FDrag;
    FDrag = THandle::None;
    if (FDragged) {
        if (drag == THandle::Body) {
            const int target = FEditor.CursorAt(event.position()).position();
            if (FKind == TKind::TextBox)
                MoveTo(FEditor.document()->findBlock(target).position());
            else
                MoveTo(target);
        } else {
            FDrag = drag;
            const QSizeF size = DraggedSize(event.position(), event.modifiers() & Qt::ShiftModifier);
            FDrag = THandle::None;
            Resize(size);
        }
    }
    FDragged = false;
    FEditor.viewport()->update();
    event.accept();
    return true;
}

bool TTextObjectEditor::MouseDoubleClick(QMouseEvent& event)
{
    if (!FEnabled || event.button() != Qt::LeftButton)
        return false;
    TKind kind = TKind::None;
    int position = -1;
    QTextFrame* frame = nullptr;
    if (!FindAt(FEditor.MapToLayout(event.position()), kind, position, frame))
        return false;
    if (kind == TKind::TextBox) {
        // The box's own text opens for editing, all of it selected.
        ClearSelection();
        FEditedBox = frame;
        QTextCursor cursor = frame->firstCursorPosition();
        cursor.setPosition(frame->lastPosition(), QTextCursor::KeepAnchor);
        FEditor.setTextCursor(cursor);
        FEditor.setFocus();
    }
    event.accept();
    return true;
}

bool TTextObjectEditor::KeyPress(QKeyEvent& event)
{
    if (!FEnabled || !HasSelection())
        return false;
    const bool shift = event.modifiers() & Qt::ShiftModifier;
    const int key = event.key();
    QTextDocument& text = *FEditor.document();
    switch (key) {
    case Qt::Key_Delete:
    case Qt::Key_Backspace:
        DeleteSelected();
        break;
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Up:
    case Qt::Key_Down:
        if (shift) {
            const QSizeF size = SelectedSize();
            const qreal dx = key == Qt::Key_Right ? KeyStep : key == Qt::Key_Left ? -KeyStep : 0;
            const qreal dy = key == Qt::Key_Down ? KeyStep : key == Qt::Key_Up ? -KeyStep : 0;
            Resize(QSizeF(size.width() + dx, size.height() + dy));
        } else if (FKind == TKind::Picture && key == Qt::Key_Left) {
            MoveTo(FPosition - 1);
        } else if (FKind == TKind::Picture && key == Qt::Key_Right) {
            MoveTo(FPosition + 2);
        } else {
            // By paragraph: before the previous one or after the next one.
            const int first = FKind == TKind::TextBox ? FFrame->firstPosition() - 1 : FPosition;
            const int last = FKind == TKind::TextBox ? FFrame->lastPosition() + 1 : FPosition + 1;
            const bool back = key == Qt::Key_Left || key == Qt::Key_Up;
            if (back) {
                const QTextBlock before = FKind == TKind::TextBox ? text.findBlock(std::max(0, first - 1))
                                                                  : text.findBlock(first).previous();
                MoveTo(before.isValid() ? before.position() : 0);
            } else {
                const QTextBlock after = text.findBlock(last).next();
                MoveTo(after.isValid() ? after.position() : text.characterCount() - 1);
            }
        }
        break;
    case Qt::Key_Shift:
    case Qt::Key_Control:
    case Qt::Key_Alt:
    case Qt::Key_Meta:
        return false;
    default:
        ClearSelection();
        return false;
    }
    event.accept();
    return true;
}

void TTextObjectEditor::Paint(QPainter& painter) const
{
    if (!HasSelection())
        return;
    const QRectF rect = FEditor.MapToViewport(SelectedRect());
    if (rect.isNull())
        return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QColor accent = FEditor.palette().color(QPalette::Highlight);
    painter.setPen(QPen(accent, 1, Qt::DashLine));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(rect);
    painter.setPen(QPen(accent.darker(140), 1));
    painter.setBrush(Qt::white);
    for (THandle handle : {THandle::TopLeft, THandle::TopRight, THandle::BottomLeft, THandle::BottomRight,
             THandle::Left, THandle::Right, THandle::Top, THandle::Bottom})
        painter.drawRect(HandleRect(handle));
    if (FDrag != THandle::None && FDragged) {
        painter.setPen(QPen(accent, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        if (FDrag == THandle::Body) {
            painter.drawRect(rect.translated(FDragNow - FDragStart));
        } else {
            const QSizeF size = DraggedSize(FDragNow, QApplication::keyboardModifiers() & Qt::ShiftModifier)
                * FEditor.PixelsPerPoint();
            QRectF shown(rect.topLeft(), size);
            if (FDrag == THandle::Left || FDrag == THandle::TopLeft || FDrag == THandle::BottomLeft)
                shown.moveRight(rect.right());
            if (FDrag == THandle::Top || FDrag == THandle::TopLeft || FDrag == THandle::TopRight)
                shown.moveBottom(rect.bottom());
            painter.drawRect(shown);
        }
    }
    painter.restore();
}

} // namespace vmr::ui
