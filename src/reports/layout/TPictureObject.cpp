#include "TPictureObject.h"

#include "reports/metafile/TMetafile.h"
#include "reports/model/DocumentProperties.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextDocument>

namespace vmr::reports {

namespace {

bool IsMetafile(const QTextFormat& format)
{
    const QString blip = format.stringProperty(Prop::ImageBlipType);
    return blip.startsWith(QLatin1String("wmetafile")) || blip == QLatin1String("emfblip");
}

QImage ResourceImage(const QTextDocument* doc, const QTextImageFormat& format)
{
    if (!doc)
        return QImage();
    const QVariant resource = doc->resource(QTextDocument::ImageResource, QUrl(format.name()));
    if (resource.canConvert<QImage>())
        return resource.value<QImage>();
    return QImage();
}

} // namespace

void TPictureObject::Install(QTextDocument& text)
{
    QAbstractTextDocumentLayout* layout = text.documentLayout();
    layout->registerHandler(QTextFormat::ImageObject, new TPictureObject(layout));
}

QSizeF TPictureObject::intrinsicSize(QTextDocument* doc, int, const QTextFormat& format)
{
    QSizeF size = SizeInPoints(doc, format.toImageFormat());
    // Widths and heights are points; the layout device may count other units.
    QPaintDevice* device = doc && doc->documentLayout() ? doc->documentLayout()->paintDevice() : nullptr;
    if (device)
        size *= device->logicalDpiY() / 72.0;
    return size;
}

QSizeF TPictureObject::SizeInPoints(const QTextDocument* doc, const QTextImageFormat& image)
{
    QSizeF size(image.width(), image.height());
    if (size.width() <= 0 || size.height() <= 0) {
        const QImage resource = ResourceImage(doc, image);
        const QSizeF natural = resource.isNull() ? QSizeF(72, 72) : QSizeF(resource.size());
        if (size.width() <= 0 && size.height() > 0 && natural.height() > 0)
            size.setWidth(size.height() * natural.width() / natural.height());
        else if (size.height() <= 0 && size.width() > 0 && natural.width() > 0)
            size.setHeight(size.width() * natural.height() / natural.width());
        else if (size.width() <= 0 || size.height() <= 0)
            size = natural;
    }
    return size;
}

void TPictureObject::drawObject(
    QPainter* painter, const QRectF& rect, QTextDocument* doc, int, const QTextFormat& format)
{
    if (!painter || rect.isEmpty())
        return;
    if (IsMetafile(format)) {
        const TMetafile metafile(format.property(Prop::ImageData).toByteArray());
        if (metafile.IsValid()) {
            metafile.Play(*painter, rect);
            return;
        }
    }
    const QImage image = ResourceImage(doc, format.toImageFormat());
    if (!image.isNull())
        painter->drawImage(rect, image);
}

} // namespace vmr::reports
