#pragma once

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QRectF>
#include <QSizeF>
#include <QTextFrame>

class QKeyEvent;
class QMouseEvent;
class QPainter;

namespace vmr::ui {

class TWPRichText;

// Pictures and text boxes of the editor's text as objects: selected with a click, moved by
// dragging or with the arrow keys, resized with the handles (a corner handle or Shift keeps
// the ratio) or with Shift and the arrow keys, deleted with Delete or Backspace. A double
// click on a text box opens its text for editing.
class TTextObjectEditor : public QObject {
    Q_OBJECT

public:
    enum class TKind { None, Picture, TextBox };
    enum class THandle { None, Body, Left, Top, Right, Bottom, TopLeft, TopRight, BottomLeft, BottomRight };

    explicit TTextObjectEditor(TWPRichText& editor);

    bool Enabled() const { return FEnabled; }
    void SetEnabled(bool on);

    TKind SelectedKind() const { return FKind; }
    bool HasSelection() const { return FKind != TKind::None; }
    // A picture: the position of its character; a text box: its first position inside.
    int SelectedPosition() const;
    QTextFrame* SelectedFrame() const { return FFrame; }
    // In layout points.
    QRectF SelectedRect() const;
    QSizeF SelectedSize() const;
    // The handle under a viewport point of the selected object.
    THandle HandleAt(const QPointF& viewportPosition) const;

    // Selects the object under a viewport point; false (and nothing selected) when none.
    bool SelectAt(const QPointF& viewportPosition);
    void ClearSelection();
    // Points; the selected object.
    void Resize(const QSizeF& size);
    // Moves the selected object to a text position.
    void MoveTo(int position);
    void DeleteSelected();

    // The editor's events; true when the object took them.
    bool MousePress(QMouseEvent& event);
    bool MouseMove(QMouseEvent& event);
    bool MouseRelease(QMouseEvent& event);
    bool MouseDoubleClick(QMouseEvent& event);
    bool KeyPress(QKeyEvent& event);
    // Draws the selection frame and handles; the painter is in viewport pixels.
    void Paint(QPainter& painter) const;

signals:
    void SelectionChanged();

private:
    bool FindAt(const QPointF& layoutPosition, TKind& kind, int& position, QTextFrame*& frame) const;
    QRectF PictureRect(int position) const;
    QRectF HandleRect(THandle handle) const;
    QSizeF DraggedSize(const QPointF& viewportPosition, bool keepRatio) const;
    void Changed();

    TWPRichText& FEditor;
    bool FEnabled = false;
    TKind FKind = TKind::None;
    int FPosition = -1;
    QPointer<QTextFrame> FFrame;
    // The text box whose text was opened with a double click.
    QPointer<QTextFrame> FEditedBox;
    THandle FDrag = THandle::None;
    QPointF FDragStart;
    QSizeF FStartSize;
    QPointF FDragNow;
    bool FDragged = false;
};

} // namespace vmr::ui
