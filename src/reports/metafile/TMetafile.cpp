#include "TMetafile.h"

#include "TMetafilePlayer.h"

#include <QPainter>
#include <QtEndian>

namespace vmr::reports {

namespace {

constexpr quint32 PlaceableKey = 0x9AC6CDD7;
constexpr quint32 EmfSignature = 0x464D4520;
constexpr qreal PointsPerMm = 72 / 25.4;

quint32 U32(const QByteArray& data, qsizetype at)
{
    return at + 4 <= data.size() ? qFromLittleEndian<quint32>(data.constData() + at) : 0;
}

quint16 U16(const QByteArray& data, qsizetype at)
{
    return at + 2 <= data.size() ? qFromLittleEndian<quint16>(data.constData() + at) : 0;
}

qint32 I32(const QByteArray& data, qsizetype at)
{
    return static_cast<qint32>(U32(data, at));
}

qint16 I16(const QByteArray& data, qsizetype at)
{
    return static_cast<qint16>(U16(data, at));
}

} // namespace

TMetafile::TMetafile(QByteArray data) : FData(std::move(data))
{
    if (U32(FData, 0) == 1 && U32(FData, 40) == EmfSignature)
        ReadEmfHeader();
    else
        ReadWmfHeader();
}

void TMetafile::ReadWmfHeader()
{
    qsizetype at = 0;
    if (U32(FData, 0) == PlaceableKey) {
        if (FData.size() < 22)
            return;
        const QRectF box
            = QRectF(QPointF(I16(FData, 6), I16(FData, 8)), QPointF(I16(FData, 10), I16(FData, 12)));
        const int inch = U16(FData, 14);
        if (box.width() != 0 && box.height() != 0) {
            FFrame = box;
            if (inch > 0)
                FNaturalSize = QSizeF(qAbs(box.width()) * 72 / inch, qAbs(box.height()) * 72 / inch);
        }
        at = 22;
    }
    const int type = U16(FData, at);
    const int headerWords = U16(FData, at + 2);
    if ((type != 1 && type != 2) || headerWords < 9 || at + 18 > FData.size())
        return;
    FObjectCount = U16(FData, at + 10);
    FFirstRecord = at + qsizetype(headerWords) * 2;
    FKind = EKind::Wmf;
}

void TMetafile::ReadEmfHeader()
{
    const qsizetype size = U32(FData, 4);
    if (size < 88 || size > FData.size())
        return;
    const QRectF bounds(QPointF(I32(FData, 8), I32(FData, 12)), QPointF(I32(FData, 16), I32(FData, 20)));
    const QRectF frame(QPointF(I32(FData, 24), I32(FData, 28)), QPointF(I32(FData, 32), I32(FData, 36)));
    const qreal deviceX = I32(FData, 72), deviceY = I32(FData, 76);
    const qreal mmX = I32(FData, 80), mmY = I32(FData, 84);
    if (deviceX > 0 && deviceY > 0 && mmX > 0 && mmY > 0)
        FUnitsPerMm = QSizeF(deviceX / mmX, deviceY / mmY);
    FObjectCount = U16(FData, 56);
    if (frame.width() > 0 && frame.height() > 0) {
        FFrame = QRectF(
            QPointF(frame.left() * FUnitsPerMm.width() / 100, frame.top() * FUnitsPerMm.height() / 100),
            QPointF(frame.right() * FUnitsPerMm.width() / 100, frame.bottom() * FUnitsPerMm.height() / 100));
        FNaturalSize = QSizeF(frame.width() / 100 * PointsPerMm, frame.height() / 100 * PointsPerMm);
    } else if (bounds.width() > 0 && bounds.height() > 0) {
        FFrame = bounds;
        FNaturalSize = QSizeF(bounds.width() / FUnitsPerMm.width() * PointsPerMm,
            bounds.height() / FUnitsPerMm.height() * PointsPerMm);
    }
    FFirstRecord = 0;
    FKind = EKind::Emf;
}

void TMetafile::Play(QPainter& painter, const QRectF& target) const
{
    if (!IsValid() || !target.isValid())
        return;
    TMetafilePlayer(*this, painter, target).Play();
}

QImage TMetafile::ToImage(const QSize& size) const
{
    if (size.isEmpty() || qint64(size.width()) * size.height() > 64 * 1024 * 1024)
        return QImage();
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    if (image.isNull())
        return image;
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    Play(painter, QRectF(QPointF(0, 0), QSizeF(size)));
    return image;
}

} // namespace vmr::reports
