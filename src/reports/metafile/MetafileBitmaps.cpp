#include "MetafileBitmaps.h"

#include <QBuffer>
#include <QImageReader>
#include <QtEndian>
#include <array>
#include <bit>

namespace vmr::reports {

namespace {

enum class ECompression : quint32 { Rgb = 0, Rle8 = 1, Rle4 = 2, BitFields = 3, Jpeg = 4, Png = 5 };

struct TDibHeader {
    qint64 Width = 0;
    qint64 Height = 0;
    bool TopDown = false;
    int BitCount = 0;
    quint32 Compression = 0;
    qsizetype HeaderSize = 0;
    qsizetype TableOffset = 0;
    qsizetype TableEntries = 0;
    int EntrySize = 4;
    std::array<quint32, 3> Masks{};
};

quint32 U32(QByteArrayView bytes, qsizetype at)
{
    if (at < 0 || at + 4 > bytes.size())
        return 0;
    return qFromLittleEndian<quint32>(bytes.data() + at);
}

quint16 U16(QByteArrayView bytes, qsizetype at)
{
    if (at < 0 || at + 2 > bytes.size())
        return 0;
    return qFromLittleEndian<quint16>(bytes.data() + at);
}

bool ReadHeader(QByteArrayView info, TDibHeader& header)
{
    const quint32 size = U32(info, 0);
    if (size == 12 && info.size() >= 12) {
        header.Width = U16(info, 4);
        header.Height = U16(info, 6);
        header.BitCount = U16(info, 10);
        header.HeaderSize = 12;
        header.EntrySize = 3;
    } else if (size >= 40 && size <= 1024 && info.size() >= 40) {
        header.Width = static_cast<qint32>(U32(info, 4));
        header.Height = static_cast<qint32>(U32(info, 8));
        header.BitCount = U16(info, 14);
        header.Compression = U32(info, 16);
        header.HeaderSize = size;
        header.TableEntries = U32(info, 32);
    } else {
        return false;
    }
    if (header.Height < 0) {
        header.TopDown = true;
        header.Height = -header.Height;
    }
    if (header.Width <= 0 || header.Height <= 0 || header.Width * header.Height > MaxDibPixels)
        return false;
    header.TableOffset = header.HeaderSize;
    if (header.Compression == static_cast<quint32>(ECompression::BitFields)) {
        // A plain 40-byte header keeps its three masks just after it.
        for (int i = 0; i < 3; ++i)
            header.Masks[static_cast<size_t>(i)] = U32(info, 40 + 4 * i);
        if (header.HeaderSize == 40)
            header.TableOffset += 12;
    }
    if (header.BitCount <= 8) {
        const qsizetype full = qsizetype(1) << std::clamp(header.BitCount, 1, 8);
        if (header.TableEntries <= 0 || header.TableEntries > full)
            header.TableEntries = full;
    } else if (header.TableEntries > 4096) {
        header.TableEntries = 0;
    }
    return true;
}

std::array<QRgb, 256> ReadTable(QByteArrayView info, const TDibHeader& header)
{
    std::array<QRgb, 256> table{};
    const qsizetype count = std::min<qsizetype>(header.TableEntries, 256);
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype at = header.TableOffset + i * header.EntrySize;
        if (at + 3 > info.size())
            break;
        const auto* p = reinterpret_cast<const uchar*>(info.data() + at);
        table[static_cast<size_t>(i)] = qRgb(p[2], p[1], p[0]);
    }
    // A bitmap without a usable table is drawn in greys rather than all black.
    if (header.BitCount <= 8 && info.size() < header.TableOffset + 3) {
        const int levels = 1 << std::clamp(header.BitCount, 1, 8);
        for (int i = 0; i < levels; ++i) {
            const int grey = i * 255 / std::max(1, levels - 1);
            table[static_cast<size_t>(i)] = qRgb(grey, grey, grey);
        }
    }
    return table;
}

int MaskShift(quint32 mask)
{
    return mask ? std::countr_zero(mask) : 0;
}

int MaskValue(quint32 pixel, quint32 mask)
{
    if (!mask)
        return 0;
    const quint32 value = (pixel & mask) >> MaskShift(mask);
    const quint32 max = mask >> MaskShift(mask);
    return static_cast<int>(value * 255 / max);
}

QImage DecodeRle(QByteArrayView bits, const TDibHeader& header, const std::array<QRgb, 256>& table)
{
    QImage image(static_cast<int>(header.Width), static_cast<int>(header.Height), QImage::Format_RGB32);
    if (image.isNull())
        return image;
    image.fill(table[0]);
    const bool four = header.Compression == static_cast<quint32>(ECompression::Rle4);
    qint64 x = 0, y = 0;
    qsizetype at = 0;
    const auto put = [&](int index) {
        if (x < header.Width && y < header.Height) {
            const int row = static_cast<int>(header.Height - 1 - y);
            reinterpret_cast<QRgb*>(image.scanLine(row))[x] = table[static_cast<size_t>(index & 0xFF)];
        }
        ++x;
    };
    while (at + 1 < bits.size() && y < header.Height) {
        const int count = static_cast<uchar>(bits[at]);
        const int value = static_cast<uchar>(bits[at + 1]);
        at += 2;
        if (count > 0) {
            for (int i = 0; i < count && x < header.Width; ++i)
                put(four ? ((i % 2) ? value & 0x0F : value >> 4) : value);
        } else if (value == 0) {
            x = 0;
            ++y;
        } else if (value == 1) {
            break;
        } else if (value == 2) {
            if (at + 1 >= bits.size())
                break;
            x += static_cast<uchar>(bits[at]);
            y += static_cast<uchar>(bits[at + 1]);
            at += 2;
        } else {
            const qsizetype bytes = four ? (value + 1) / 2 : value;
            if (at + bytes > bits.size())
                break;
            for (int i = 0; i < value; ++i) {
                const int byte = static_cast<uchar>(bits[at + (four ? i / 2 : i)]);
                put(four ? ((i % 2) ? byte & 0x0F : byte >> 4) : byte);
            }
            at += (bytes + 1) / 2 * 2;
        }
    }
    return image;
}

QImage DecodeEmbedded(QByteArrayView bits)
{
    QByteArray data = bits.toByteArray();
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAllocationLimit(128);
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() > MaxDibPixels)
        return QImage();
    return reader.read();
}

} // namespace

QImage DecodeDib(QByteArrayView info, QByteArrayView bits)
{
    TDibHeader header;
    if (!ReadHeader(info, header))
        return QImage();
    const auto compression = static_cast<ECompression>(header.Compression);
    if (compression == ECompression::Jpeg || compression == ECompression::Png)
        return DecodeEmbedded(bits);
    const std::array<QRgb, 256> table = ReadTable(info, header);
    if (compression == ECompression::Rle8 || compression == ECompression::Rle4)
        return (header.BitCount == 8 || header.BitCount == 4) ? DecodeRle(bits, header, table) : QImage();
    if (compression != ECompression::Rgb && compression != ECompression::BitFields)
        return QImage();
    const int bitCount = header.BitCount;
    if (bitCount != 1 && bitCount != 4 && bitCount != 8 && bitCount != 16 && bitCount != 24 && bitCount != 32)
        return QImage();
    const qint64 stride = (header.Width * bitCount + 31) / 32 * 4;
    // Short pixel data is common in damaged files: the missing rows stay white.
    const qint64 rows = std::min<qint64>(header.Height, stride > 0 ? bits.size() / stride : 0);
    QImage image(static_cast<int>(header.Width), static_cast<int>(header.Height), QImage::Format_RGB32);
    if (image.isNull())
        return image;
    image.fill(Qt::white);
    std::array<quint32, 3> masks = header.Masks;
    if (compression == ECompression::Rgb || (!masks[0] && !masks[1] && !masks[2]))
        masks = bitCount == 16 ? std::array<quint32, 3>{0x7C00, 0x03E0, 0x001F}
                               : std::array<quint32, 3>{0xFF0000, 0x00FF00, 0x0000FF};
    for (qint64 row = 0; row < rows; ++row) {
        const auto* source = reinterpret_cast<const uchar*>(bits.data() + row * stride);
        const int line = static_cast<int>(header.TopDown ? row : header.Height - 1 - row);
        auto* target = reinterpret_cast<QRgb*>(image.scanLine(line));
        for (qint64 x = 0; x < header.Width; ++x) {
            QRgb pixel = 0;
            switch (bitCount) {
            case 1:
                pixel = table[(source[x / 8] >> (7 - x % 8)) & 1];
                break;
            case 4:
                pixel = table[(source[x / 2] >> (x % 2 ? 0 : 4)) & 0x0F];
                break;
            case 8:
                pixel = table[source[x]];
                break;
            case 16: {
                const quint32 value = source[2 * x] | (source[2 * x + 1] << 8);
                pixel = qRgb(
                    MaskValue(value, masks[0]), MaskValue(value, masks[1]), MaskValue(value, masks[2]));
                break;
            }
            case 24:
                pixel = qRgb(source[3 * x + 2], source[3 * x + 1], source[3 * x]);
                break;
            default: {
                const quint32 value = qFromLittleEndian<quint32>(source + 4 * x);
                pixel = qRgb(
                    MaskValue(value, masks[0]), MaskValue(value, masks[1]), MaskValue(value, masks[2]));
                break;
            }
            }
            target[x] = pixel;
        }
    }
    return image;
}

QImage DecodePackedDib(QByteArrayView packed)
{
    TDibHeader header;
    if (!ReadHeader(packed, header))
        return QImage();
    const qsizetype offset = header.TableOffset + header.TableEntries * header.EntrySize;
    if (offset > packed.size())
        return QImage();
    return DecodeDib(packed.first(offset), packed.sliced(offset));
}

} // namespace vmr::reports
