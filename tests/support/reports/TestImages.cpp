#include "TestImages.h"

#include <QImage>

namespace vmr::testing {

bool SaveSolidImage(const QString& path, QSize size, const QColor& color, const char* format)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(color);
    return image.save(path, format);
}

} // namespace vmr::testing
