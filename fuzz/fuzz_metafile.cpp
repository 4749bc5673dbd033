// The metafile player on arbitrary bytes, as a WMF and as an EMF: no crash, no hang.
#include "reports/metafile/TMetafile.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <cstddef>
#include <cstdint>

using namespace vmr::reports;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QImage image(48, 48, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    // Once as it is and once under a scaled, shifted painter as pages draw it.
    TMetafile(input).Play(painter, QRectF(2, 2, 40, 40));
    painter.scale(0.5, 0.5);
    painter.translate(10, 10);
    TMetafile(input).Play(painter, QRectF(0, 0, 60, 60));
    return 0;
}
