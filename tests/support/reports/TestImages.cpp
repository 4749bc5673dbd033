#include "TestImages.h"

#include <QBuffer>
#include <QImage>

namespace vmr::testing {

bool SaveSolidImage(const QString& path, QSize size, const QColor& color, const char* format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image.save(path, format);
}

QByteArray RtfPicture(int widthTwips, int heightTwips)
{
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    QImage(1, 1, QImage::Format_RGB32).save(&buffer, "PNG");
    return "{\\pict\\pngblip\\picwgoal" + QByteArray::number(widthTwips) + "\\pichgoal"
        + QByteArray::number(heightTwips) + ' ' + png.toHex() + '}';
}

} // namespace vmr::testing
