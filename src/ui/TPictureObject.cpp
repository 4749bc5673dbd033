/*
 * Sizes and draws the inline pictures of a text document. The layout asks intrinsicSize for the
 * room and drawObject fills that rectangle; both fetch the picture from the document's resources
 * by the name in its format.
 */
#include "ui/TPictureObject.h"

#include <QPainter>
#include <QPixmap>
#include <QTextDocument>
#include <QTextImageFormat>

namespace vmr::ui {

namespace {

constexpr qreal QtPixelsPerPoint = 96.0 / 72.0;

QImage PictureOf(QTextDocument& document, const QTextImageFormat& format)
{
    const QVariant resource = document.resource(QTextDocument::ImageResource, QUrl(format.name()));
    if (resource.canConvert<QImage>())
        return resource.value<QImage>();
    if (resource.canConvert<QPixmap>())
        return resource.value<QPixmap>().toImage();
    return QImage();
}

} // namespace

TPictureObject::TPictureObject(QObject* parent) : QObject(parent)
{
}

QSizeF TPictureObject::intrinsicSize(QTextDocument* document, int, const QTextFormat& format)
{
    const QTextImageFormat picture = format.toImageFormat();
    QSizeF size(picture.width(), picture.height());
    if (size.width() > 0 && size.height() > 0)
        return size;
    // Without a size of its own a picture shows its pixels as 96-dpi pixels.
    const QImage image = PictureOf(*document, picture);
    // 400 pixels become 300 points; a picture that cannot be found gets a 16 point square.
    const QSizeF natural = image.isNull() ? QSizeF(16, 16) : QSizeF(image.size()) / QtPixelsPerPoint;
    // The missing side follows the natural proportions: 300 by 150 with a width of 100 gets a
    // height of 50. The lower bound of 1 prevents division by zero.
    if (size.width() > 0)
        return QSizeF(size.width(), natural.height() * size.width() / std::max<qreal>(1, natural.width()));
    if (size.height() > 0)
        return QSizeF(natural.width() * size.height() / std::max<qreal>(1, natural.height()), size.height());
    return natural;
}

void TPictureObject::drawObject(
    QPainter* painter, const QRectF& rect, QTextDocument* document, int, const QTextFormat& format)
{
    const QImage image = PictureOf(*document, format.toImageFormat());
    // Grey marks the place of a picture that could not be loaded.
    if (image.isNull()) {
        painter->fillRect(rect, Qt::lightGray);
        return;
    }
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawImage(rect, image);
    painter->restore();
}

} // namespace vmr::ui
