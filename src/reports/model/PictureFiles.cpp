#include "reports/model/PictureFiles.h"

#include "common/Exception.h"
#include "reports/model/DocumentProperties.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QTextDocument>

namespace vmr::reports {

void InsertPictureFile(QTextCursor& cursor, const QString& path, bool linked)
{
    QImageReader reader(path);
    const QImage image = reader.read();
    if (image.isNull())
        throw common::Exception(
            QStringLiteral("Cannot read the picture ") + path + QStringLiteral(": ") + reader.errorString());
    QTextImageFormat format;
    format.setName(AddImageResource(*cursor.document(), image));
    const qreal dpiX = image.dotsPerMeterX() > 0 ? image.dotsPerMeterX() * 0.0254 : 96.0;
    const qreal dpiY = image.dotsPerMeterY() > 0 ? image.dotsPerMeterY() * 0.0254 : 96.0;
    format.setWidth(image.width() * 72.0 / dpiX);
    format.setHeight(image.height() * 72.0 / dpiY);
    if (linked) {
        format.setProperty(Prop::ImageLinkFile, path);
    } else {
        QFile file(path);
        const QByteArray suffix = QFileInfo(path).suffix().toLower().toLatin1();
        if (file.open(QIODevice::ReadOnly) && (suffix == "png" || suffix == "jpg" || suffix == "jpeg")) {
            format.setProperty(Prop::ImageData, file.readAll());
            format.setProperty(Prop::ImageBlipType,
                suffix == "png" ? QStringLiteral("pngblip") : QStringLiteral("jpegblip"));
        } else {
            QByteArray png;
            QBuffer buffer(&png);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            format.setProperty(Prop::ImageData, png);
            format.setProperty(Prop::ImageBlipType, QStringLiteral("pngblip"));
        }
    }
    cursor.insertImage(format);
}

} // namespace vmr::reports
