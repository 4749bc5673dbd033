#pragma once

#include <QByteArrayView>
#include <QImage>

// Device-independent bitmaps as Windows metafiles carry them.
namespace vmr::reports {

// Bitmaps larger than this many pixels are not decoded.
inline constexpr qint64 MaxDibPixels = 32 * 1024 * 1024;

// A bitmap from its BITMAPINFO (header and colour table) and its pixel bytes; a null image
// when the header is not understood or the bytes are short.
QImage DecodeDib(QByteArrayView info, QByteArrayView bits);

// A packed bitmap: BITMAPINFO directly followed by the pixels.
QImage DecodePackedDib(QByteArrayView packed);

} // namespace vmr::reports
