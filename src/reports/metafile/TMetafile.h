#pragma once

#include <QByteArray>
#include <QImage>
#include <QRectF>

class QPainter;

namespace vmr::reports {

// A Windows metafile picture (WMF, with or without its placeable header, or EMF) kept as
// its bytes and drawn onto any painter. The bytes are outside input: damaged files draw
// what they can.
class TMetafile {
public:
    enum class EKind { Invalid, Wmf, Emf };

    explicit TMetafile(QByteArray data);

    EKind Kind() const { return FKind; }
    bool IsValid() const { return FKind != EKind::Invalid; }
    const QByteArray& Data() const { return FData; }
    // Where the records start.
    qsizetype FirstRecord() const { return FFirstRecord; }
    // WMF: the placeable header's box in logical units (empty without it). EMF: the frame
    // in the reference device's pixels.
    const QRectF& Frame() const { return FFrame; }
    // EMF: reference device pixels per millimetre.
    const QSizeF& DeviceUnitsPerMm() const { return FUnitsPerMm; }
    int ObjectCount() const { return FObjectCount; }
    // The picture's size in points when the file gives it, else an empty size.
    QSizeF NaturalSize() const { return FNaturalSize; }

    // Draws the picture scaled into target (painter units).
    void Play(QPainter& painter, const QRectF& target) const;
    // The picture drawn on a white image of that size.
    QImage ToImage(const QSize& size) const;

private:
    void ReadWmfHeader();
    void ReadEmfHeader();

    QByteArray FData;
    EKind FKind = EKind::Invalid;
    qsizetype FFirstRecord = 0;
    QRectF FFrame;
    QSizeF FUnitsPerMm{96 / 25.4, 96 / 25.4};
    int FObjectCount = 0;
    QSizeF FNaturalSize;
};

} // namespace vmr::reports
