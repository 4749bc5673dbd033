#pragma once

#include <QAbstractTextDocumentLayout>

namespace vmr::ui {

// A text layout that lays nothing out: a text holds it while its lengths are briefly not the
// ones it is shown with, which Qt would otherwise lay out at once, however tall.
class TNoLayout : public QAbstractTextDocumentLayout {
    Q_OBJECT

public:
    using QAbstractTextDocumentLayout::QAbstractTextDocumentLayout;

    void draw(QPainter*, const PaintContext&) override { }
    int hitTest(const QPointF&, Qt::HitTestAccuracy) const override { return -1; }
    int pageCount() const override { return 0; }
    QSizeF documentSize() const override { return {}; }
    QRectF frameBoundingRect(QTextFrame*) const override { return {}; }
    QRectF blockBoundingRect(const QTextBlock&) const override { return {}; }

protected:
    void documentChanged(int, int, int) override { }
};

} // namespace vmr::ui
