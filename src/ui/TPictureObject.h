#pragma once

#include <QObject>
#include <QTextObjectInterface>

namespace vmr::ui {

// Draws the pictures of the editor's text at the size the report gives them, in points of
// the layout. Qt's own picture handler reads that size as 96-dpi pixels.
class TPictureObject : public QObject, public QTextObjectInterface {
    Q_OBJECT
    Q_INTERFACES(QTextObjectInterface)

public:
    explicit TPictureObject(QObject* parent = nullptr);

    QSizeF intrinsicSize(QTextDocument* document, int position, const QTextFormat& format) override;
    void drawObject(QPainter* painter, const QRectF& rect, QTextDocument* document, int position,
        const QTextFormat& format) override;
};

} // namespace vmr::ui
