#include "TMetafilePlayer.h"

#include "MetafileRecords.h"

#include "MetafileBitmaps.h"
#include "TMetafile.h"
#include "reports/text/CodePages.h"

#include <QFontMetricsF>
#include <QPaintEngine>
#include <QPainter>
#include <QtEndian>
#include <QtMath>
#include <cmath>
#include <cstring>

namespace vmr::reports {

namespace {

// Caps against hostile files: objects in the table, saved states, points of one figure and
// the drawing work of one picture.
constexpr int MaxObjects = 16384;
constexpr size_t MaxSavedStates = 1024;
constexpr qsizetype MaxPoints = 200000;
constexpr qint64 PlayBudget = 4000000;
constexpr qreal MaxCoordinate = 1e7;
constexpr int FontPixels = 256;

constexpr quint32 StockObject = 0x80000000;
constexpr quint32 SrcCopy = 0x00CC0020;
constexpr quint32 SrcAnd = 0x008800C6;
constexpr quint32 SrcPaint = 0x00EE0086;
constexpr quint32 SrcInvert = 0x00660046;
constexpr quint32 PatCopy = 0x00F00021;
constexpr quint32 Blackness = 0x00000042;
constexpr quint32 Whiteness = 0x00FF0062;

// Text options and alignment of ExtTextOut and SetTextAlign.
constexpr int EtoOpaque = 0x2;
constexpr int EtoClipped = 0x4;
constexpr int EtoGlyphIndex = 0x10;
constexpr int EtoPdy = 0x2000;
constexpr int TaUpdateCp = 0x1;
constexpr int TaHorizontal = 0x6;
constexpr int TaRight = 0x2;
constexpr int TaCenter = 0x6;
constexpr int TaVertical = 0x18;
constexpr int TaBottom = 0x8;
constexpr int TaBaseline = 0x18;

enum class EArc { Arc, Chord, Pie };

bool Finite(const QRectF& rect)
{
    return std::isfinite(rect.left()) && std::isfinite(rect.top()) && std::isfinite(rect.width())
        && std::isfinite(rect.height()) && qAbs(rect.left()) < MaxCoordinate
        && qAbs(rect.top()) < MaxCoordinate && qAbs(rect.width()) < MaxCoordinate
        && qAbs(rect.height()) < MaxCoordinate;
}

bool Usable(const QTransform& transform)
{
    const qreal values[] = {
        transform.m11(), transform.m12(), transform.m21(), transform.m22(), transform.dx(), transform.dy()};
    for (const qreal value : values)
        if (!std::isfinite(value) || qAbs(value) > MaxCoordinate)
            return false;
    return transform.isInvertible();
}

} // namespace

TMetafilePlayer::TMetafilePlayer(const TMetafile& file, QPainter& painter, const QRectF& target)
    : FFile(file), FData(file.Data()), FPainter(painter), FTarget(target), FBudget(PlayBudget)
{
    FWmf = file.Kind() == TMetafile::EKind::Wmf;
    const QRectF frame = file.Frame();
    if (FWmf) {
        FState.ViewportOrg = target.topLeft();
        FState.ViewportExt = QPointF(target.width(), target.height());
        const QRectF window = frame.isEmpty() ? QRectF(QPointF(0, 0), target.size()) : frame;
        FState.WindowOrg = window.topLeft();
        FState.WindowExt = QPointF(window.width(), window.height());
    } else if (frame.width() > 0 && frame.height() > 0) {
        FDeviceToTarget = QTransform::fromTranslate(-frame.left(), -frame.top())
            * QTransform::fromScale(target.width() / frame.width(), target.height() / frame.height())
            * QTransform::fromTranslate(target.left(), target.top());
    } else {
        FDeviceToTarget = QTransform::fromTranslate(target.left(), target.top());
    }
    FObjects.resize(static_cast<size_t>(std::clamp(file.ObjectCount(), 0, MaxObjects)));
}

void TMetafilePlayer::Play()
{
    FBase = FPainter.transform();
    FPainter.save();
    FPainter.setClipRect(FTarget, Qt::IntersectClip);
    FPainter.save();
    if (FWmf)
        PlayWmf();
    else
        PlayEmf();
    FPainter.restore();
    FPainter.restore();
}

bool TMetafilePlayer::Spend(qsizetype points)
{
    FBudget -= 1 + points;
    return FBudget > 0;
}

quint32 TMetafilePlayer::U32(qsizetype at) const
{
    return at >= 0 && at + 4 <= FLimit ? qFromLittleEndian<quint32>(FData.constData() + at) : 0;
}

quint16 TMetafilePlayer::U16(qsizetype at) const
{
    return at >= 0 && at + 2 <= FLimit ? qFromLittleEndian<quint16>(FData.constData() + at) : 0;
}

float TMetafilePlayer::F32(qsizetype at) const
{
    const quint32 bits = U32(at);
    float value = 0;
    std::memcpy(&value, &bits, sizeof value);
    return std::isfinite(value) ? value : 0;
}

QColor TMetafilePlayer::ColorAt(qsizetype at) const
{
    const quint32 value = U32(at);
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

QByteArrayView TMetafilePlayer::Slice(qsizetype at, qsizetype length) const
{
    if (at < 0 || length <= 0 || at > FLimit || length > FLimit - at)
        return QByteArrayView();
    return QByteArrayView(FData.constData() + at, length);
}

QRectF TMetafilePlayer::WmfRect(qsizetype at) const
{
    // bottom, right, top, left
    return QRectF(QPointF(I16(at + 6), I16(at + 4)), QPointF(I16(at + 2), I16(at)));
}

QRectF TMetafilePlayer::EmfRect(qsizetype at) const
{
    return QRectF(QPointF(I32(at), I32(at + 4)), QPointF(I32(at + 8), I32(at + 12)));
}

QPolygonF TMetafilePlayer::Points(qsizetype at, qsizetype count, bool small) const
{
    QPolygonF points;
    const qsizetype size = small ? 4 : 8;
    if (count <= 0 || count > MaxPoints || at < 0 || at > FLimit || count > (FLimit - at) / size)
        return points;
    points.reserve(count);
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype p = at + i * size;
        points.append(small ? QPointF(I16(p), I16(p + 2)) : QPointF(I32(p), I32(p + 4)));
    }
    return points;
}

QTransform TMetafilePlayer::ReadXform(qsizetype at) const
{
    return QTransform(F32(at), F32(at + 4), F32(at + 8), F32(at + 12), F32(at + 16), F32(at + 20));
}

QTransform TMetafilePlayer::PageTransform() const
{
    const TState& s = FState;
    const auto ratio = [](qreal viewport, qreal window) { return window != 0 ? viewport / window : 1.0; };
    qreal sx = 1, sy = 1;
    if (FWmf) {
        sx = ratio(s.ViewportExt.x(), s.WindowExt.x());
        sy = ratio(s.ViewportExt.y(), s.WindowExt.y());
    } else {
        const QSizeF perMm = FFile.DeviceUnitsPerMm();
        qreal mm = 0;
        switch (s.MapMode) {
        case 2:
            mm = 0.1;
            break;
        case 3:
            mm = 0.01;
            break;
        case 4:
            mm = 0.254;
            break;
        case 5:
            mm = 0.0254;
            break;
        case 6:
            mm = 25.4 / 1440;
            break;
        case 7:
        case 8:
            sx = ratio(s.ViewportExt.x(), s.WindowExt.x());
            sy = ratio(s.ViewportExt.y(), s.WindowExt.y());
            if (s.MapMode == 7) {
                const qreal m = std::min(qAbs(sx), qAbs(sy));
                sx = sx < 0 ? -m : m;
                sy = sy < 0 ? -m : m;
            }
            break;
        default:
            break;
        }
        if (mm > 0) {
            sx = perMm.width() * mm;
            sy = -perMm.height() * mm;
        }
    }
    return QTransform(
        sx, 0, 0, sy, s.ViewportOrg.x() - s.WindowOrg.x() * sx, s.ViewportOrg.y() - s.WindowOrg.y() * sy);
}

QTransform TMetafilePlayer::LocalTransform() const
{
    return FState.World * PageTransform() * FDeviceToTarget;
}

QTransform TMetafilePlayer::FullTransform() const
{
    return LocalTransform() * FBase;
}

QPen TMetafilePlayer::MakePen(const QTransform& full) const
{
    const TPenDef& def = FState.Pen;
    if (def.Null || (def.Style & 0x0F) == 5)
        return QPen(Qt::NoPen);
    QPen pen(def.Color);
    if (def.Width <= 1 && (def.Style & 0x0F0000) == 0) {
        // A cosmetic pen: one pixel of the reference device.
        const qreal pixel = FWmf ? 0 : std::sqrt(qAbs(FDeviceToTarget.determinant()));
        if (pixel > 0 && full.determinant() != 0) {
            pen.setWidthF(
                pixel / std::sqrt(qAbs((FState.World * PageTransform() * FDeviceToTarget).determinant())));
        } else {
            pen.setWidth(0);
        }
    } else {
        pen.setWidthF(def.Width);
    }
    switch (def.Style & 0x0F) {
    case 1:
        pen.setStyle(Qt::DashLine);
        break;
    case 2:
        pen.setStyle(Qt::DotLine);
        break;
    case 3:
        pen.setStyle(Qt::DashDotLine);
        break;
    case 4:
        pen.setStyle(Qt::DashDotDotLine);
        break;
    default:
        break;
    }
    switch (def.Style & 0x0F00) {
    case 0x100:
        pen.setCapStyle(Qt::SquareCap);
        break;
    case 0x200:
        pen.setCapStyle(Qt::FlatCap);
        break;
    default:
        pen.setCapStyle(Qt::RoundCap);
        break;
    }
    switch (def.Style & 0xF000) {
    case 0x1000:
        pen.setJoinStyle(Qt::BevelJoin);
        break;
    case 0x2000:
        pen.setJoinStyle(Qt::MiterJoin);
        break;
    default:
        pen.setJoinStyle(Qt::RoundJoin);
        break;
    }
    return pen;
}

QBrush TMetafilePlayer::MakeBrush() const
{
    const TBrushDef& def = FState.Brush;
    if (def.Null)
        return QBrush(Qt::NoBrush);
    if (!def.Pattern.isNull())
        return QBrush(def.Pattern);
    switch (def.Hatch) {
    case 0:
        return QBrush(def.Color, Qt::HorPattern);
    case 1:
        return QBrush(def.Color, Qt::VerPattern);
    case 2:
        return QBrush(def.Color, Qt::FDiagPattern);
    case 3:
        return QBrush(def.Color, Qt::BDiagPattern);
    case 4:
        return QBrush(def.Color, Qt::CrossPattern);
    case 5:
        return QBrush(def.Color, Qt::DiagCrossPattern);
    default:
        return QBrush(def.Color);
    }
}

void TMetafilePlayer::DrawShape(const QPainterPath& path, bool fill, bool stroke)
{
    if (FInPath) {
        if (FPath.elementCount() + path.elementCount() <= MaxPoints)
            FPath.addPath(path);
        return;
    }
    if (!Spend(path.elementCount()))
        return;
    const QTransform full = FullTransform();
    if (!Usable(full) || !Finite(full.mapRect(path.boundingRect())))
        return;
    FPainter.setTransform(full);
    QPainterPath shape = path;
    shape.setFillRule(FState.Winding ? Qt::WindingFill : Qt::OddEvenFill);
    if (fill) {
        const QBrush brush = MakeBrush();
        if (brush.style() != Qt::SolidPattern && brush.style() != Qt::NoBrush
            && brush.style() != Qt::TexturePattern && FState.Opaque)
            FPainter.fillPath(shape, FState.BackColor);
        if (brush.style() != Qt::NoBrush)
            FPainter.fillPath(shape, brush);
    }
    if (stroke) {
        QPen pen = MakePen(full);
        if (pen.style() != Qt::NoPen) {
            // Dashes along a huge path would take forever; such lines are drawn whole.
            if (full.mapRect(path.boundingRect()).width() + full.mapRect(path.boundingRect()).height()
                > 100 * (FTarget.width() + FTarget.height()))
                pen.setStyle(Qt::SolidLine);
            FPainter.strokePath(shape, pen);
        }
    }
}

void TMetafilePlayer::DrawPolyline(const QPolygonF& points, bool continueFigure)
{
    if (points.isEmpty())
        return;
    if (FInPath) {
        if (FPath.elementCount() + points.size() > MaxPoints)
            return;
        if (!continueFigure)
            FPath.moveTo(points.first());
        else if (FPath.elementCount() == 0)
            FPath.moveTo(FState.Current);
        for (qsizetype i = continueFigure ? 0 : 1; i < points.size(); ++i)
            FPath.lineTo(points[i]);
        FState.Current = points.last();
        return;
    }
    QPainterPath path(continueFigure ? FState.Current : points.first());
    for (qsizetype i = continueFigure ? 0 : 1; i < points.size(); ++i)
        path.lineTo(points[i]);
    if (continueFigure)
        FState.Current = points.last();
    DrawShape(path, false, true);
}

void TMetafilePlayer::DrawBezier(const QPolygonF& points, bool continueFigure)
{
    QPolygonF all = points;
    if (continueFigure)
        all.prepend(FState.Current);
    if (all.size() < 4)
        return;
    QPainterPath path(all.first());
    for (qsizetype i = 1; i + 2 < all.size(); i += 3)
        path.cubicTo(all[i], all[i + 1], all[i + 2]);
    if (continueFigure)
        FState.Current = path.currentPosition();
    if (FInPath) {
        if (FPath.elementCount() + path.elementCount() > MaxPoints)
            return;
        if (continueFigure && FPath.elementCount() > 0) {
            for (qsizetype i = 1; i + 2 < all.size(); i += 3)
                FPath.cubicTo(all[i], all[i + 1], all[i + 2]);
        } else {
            FPath.addPath(path);
        }
        return;
    }
    DrawShape(path, false, true);
}

void TMetafilePlayer::DrawPolygons(const std::vector<QPolygonF>& polygons)
{
    QPainterPath path;
    for (const QPolygonF& polygon : polygons)
        if (polygon.size() >= 2)
            path.addPolygon(polygon), path.closeSubpath();
    if (!path.isEmpty())
        DrawShape(path, true, true);
}

void TMetafilePlayer::DrawArc(int kind, const QRectF& box, const QPointF& start, const QPointF& end)
{
    const QRectF rect = box.normalized();
    if (rect.width() <= 0 || rect.height() <= 0 || !Finite(rect))
        return;
    const QPointF center = rect.center();
    const auto angle = [&](const QPointF& point) {
        return qRadiansToDegrees(
            std::atan2(-(point.y() - center.y()) / rect.height(), (point.x() - center.x()) / rect.width()));
    };
    const qreal from = angle(start);
    qreal sweep = angle(end) - from;
    // Arcs run counter-clockwise as the device shows them; a y-up mapping turns that round.
    bool clockwise = FState.Clockwise;
    if ((FState.World * PageTransform()).determinant() < 0)
        clockwise = !clockwise;
    if (clockwise) {
        while (sweep >= 0)
            sweep -= 360;
    } else {
        while (sweep <= 0)
            sweep += 360;
    }
    QPainterPath path;
    const auto type = static_cast<EArc>(kind);
    if (type == EArc::Pie)
        path.moveTo(center);
    else
        path.arcMoveTo(rect, from);
    path.arcTo(rect, from, sweep);
    if (type != EArc::Arc)
        path.closeSubpath();
    DrawShape(path, type != EArc::Arc, true);
}

void TMetafilePlayer::PatternBlt(const QRectF& logical, quint32 rop)
{
    // Only the operations that paint without the destination; the others (0x00AA0029 leaves
    // it as it is) would hide the picture under a rectangle of the brush.
    if (rop == Blackness)
        FillRect(logical, Qt::black);
    else if (rop == Whiteness)
        FillRect(logical, Qt::white);
    else if (rop == PatCopy && !FState.Brush.Null)
        FillRect(logical, MakeBrush());
}

void TMetafilePlayer::FillRect(const QRectF& logical, const QBrush& brush)
{
    const QTransform full = FullTransform();
    if (!Usable(full) || !Finite(logical) || !Spend(4))
        return;
    FPainter.setTransform(full);
    FPainter.fillRect(logical, brush);
}

QString TMetafilePlayer::DecodeAnsi(QByteArrayView bytes) const
{
    int codePage = CodePageOfCharset(FState.Font.Charset);
    if (FState.Font.Charset == 2)
        codePage = 1252;
    return DecodeCodePage(codePage > 0 ? codePage : 1252, bytes);
}

void TMetafilePlayer::DrawText(const QPointF& at, const QString& text, const std::vector<qreal>& advances,
    int options, const QRectF& box)
{
    const QTransform full = FullTransform();
    const QTransform local = LocalTransform();
    if (!Usable(full) || !Spend(text.size()))
        return;
    const bool hasBox = (options & (EtoOpaque | EtoClipped)) && Finite(box) && !box.isEmpty();
    if ((options & EtoOpaque) && hasBox)
        FillRect(box, FState.BackColor);
    if (text.isEmpty() || (options & EtoGlyphIndex))
        return;

    const TFontDef& def = FState.Font;
    const QPointF anchor = (FState.TextAlign & TaUpdateCp) ? FState.Current : at;
    const QPointF origin = local.map(anchor);
    const qreal scaleX = std::hypot(local.m11(), local.m12());
    const qreal scaleY = std::hypot(local.m21(), local.m22());
    if (scaleX <= 0 || scaleY <= 0 || !std::isfinite(origin.x()) || !std::isfinite(origin.y()))
        return;

    QFont font(def.Face.isEmpty() ? QStringLiteral("Arial") : def.Face);
    font.setWeight(QFont::Weight(std::clamp(def.Weight > 0 ? def.Weight : 400, 1, 1000)));
    font.setItalic(def.Italic);
    font.setUnderline(def.Underline);
    font.setStrikeOut(def.StrikeOut);
    // Fonts are sized in pixels of the painter's own units (points would follow the device's
    // resolution) and scaled there, so fractional sizes stay exact.
    font.setPixelSize(FontPixels);
    const QFontMetricsF metrics(font);
    // No height asks for the device's default font.
    qreal em = def.Height != 0 ? qAbs(def.Height) * scaleY : (FWmf ? 12 : 16 * qAbs(FDeviceToTarget.m22()));
    // A positive height is the character cell; the em is that less the internal leading.
    if (def.Height > 0 && metrics.ascent() + metrics.descent() > 0)
        em = em * FontPixels / (metrics.ascent() + metrics.descent());
    if (em <= 0 || !std::isfinite(em) || em > 100000)
        return;
    const qreal size = em / FontPixels;

    const qreal natural = metrics.horizontalAdvance(text) * size;
    qreal width = natural;
    qreal stretch = 1;
    if (!advances.empty()) {
        qreal total = 0;
        for (const qreal advance : advances)
            total += advance;
        total *= scaleX;
        if (total > 0 && natural > 0) {
            stretch = std::clamp(total / natural, 0.5, 2.0);
            width = natural * stretch;
        }
    }
    qreal x = 0;
    switch (FState.TextAlign & TaHorizontal) {
    case TaRight:
        x = -width;
        break;
    case TaCenter:
        x = -width / 2;
        break;
    default:
        break;
    }
    const qreal ascent = metrics.ascent() * size;
    qreal y = ascent;
    if ((FState.TextAlign & TaVertical) == TaBaseline)
        y = 0;
    else if ((FState.TextAlign & TaVertical) == TaBottom)
        y = -metrics.descent() * size;

    qreal angle = qRadiansToDegrees(std::atan2(local.m12(), local.m11()));
    const bool upsideDown = local.m22() < 0 && local.m11() > 0;
    if (def.Escapement != 0)
        angle += (upsideDown ? 1 : -1) * def.Escapement / 10;

    if (hasBox && (options & EtoClipped)) {
        FPainter.save();
        FPainter.setTransform(full);
        FPainter.setClipRect(box, Qt::IntersectClip);
    }
    QTransform place = QTransform::fromTranslate(origin.x(), origin.y()) * FBase;
    place.rotate(angle);
    FPainter.setTransform(place);
    if (FState.Opaque && !(options & EtoOpaque))
        FPainter.fillRect(QRectF(x, y - ascent, width, metrics.height() * size), FState.BackColor);
    FPainter.translate(x, y);
    FPainter.scale(stretch * size, size);
    FPainter.setFont(font);
    FPainter.setPen(FState.TextColor);
    FPainter.drawText(QPointF(0, 0), text);
    if (hasBox && (options & EtoClipped))
        FPainter.restore();
    if (FState.TextAlign & TaUpdateCp) {
        FState.Current = local.inverted().map((place * FBase.inverted()).map(QPointF(x + width, 0)));
    }
}

void TMetafilePlayer::DrawBitmap(const QRectF& dest, const QImage& image, const QRectF& source, quint32 rop)
{
    if (image.isNull() || !Finite(dest))
        return;
    const QTransform full = FullTransform();
    if (!Usable(full) || !Spend(image.width() / 16 + image.height() / 16))
        return;
    QRectF from = source.isEmpty() ? QRectF(image.rect()) : source.normalized();
    from = from.intersected(QRectF(image.rect()));
    if (from.isEmpty())
        from = QRectF(image.rect());
    const QPointF a = LocalTransform().map(dest.topLeft());
    const QPointF b = LocalTransform().map(dest.bottomRight());
    QImage picture = image.copy(from.toAlignedRect());
    if (picture.isNull())
        return;
    picture = picture.mirrored(b.x() < a.x(), b.y() < a.y());
    FPainter.save();
    FPainter.setTransform(FBase);
    const bool rasterOps
        = FPainter.paintEngine() && FPainter.paintEngine()->hasFeature(QPaintEngine::RasterOpModes);
    if (rop == SrcAnd) {
        if (!rasterOps) {
            FPainter.restore();
            return;
        }
        FPainter.setCompositionMode(QPainter::RasterOp_SourceAndDestination);
    } else if (rop == SrcPaint && rasterOps) {
        FPainter.setCompositionMode(QPainter::RasterOp_SourceOrDestination);
    } else if (rop == SrcInvert && rasterOps) {
        FPainter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
    }
    FPainter.drawImage(QRectF(a, b).normalized(), picture);
    FPainter.restore();
}

void TMetafilePlayer::SetClip(const QPainterPath& area, int mode)
{
    // Modes of CombineRgn: and, or, xor, diff, copy.
    QPainterPath current = FState.Clipped ? FState.Clip : QPainterPath();
    if (!FState.Clipped)
        current.addRect(FTarget);
    switch (mode) {
    case 2:
        FState.Clip = current.united(area);
        break;
    case 3:
        FState.Clip = current.united(area).subtracted(current.intersected(area));
        break;
    case 4:
        FState.Clip = current.subtracted(area);
        break;
    case 5:
        FState.Clip = area;
        break;
    default:
        FState.Clip = current.intersected(area);
        break;
    }
    FState.Clipped = true;
    ApplyClip();
}

void TMetafilePlayer::ApplyClip()
{
    FPainter.restore();
    FPainter.save();
    if (FState.Clipped) {
        FPainter.setTransform(FBase);
        FPainter.setClipPath(FState.Clip, Qt::IntersectClip);
    }
}

void TMetafilePlayer::StrokeAndFillPath(bool fill, bool stroke)
{
    FInPath = false;
    QPainterPath path = FPath;
    FPath = QPainterPath();
    if (!path.isEmpty())
        DrawShape(path, fill, stroke);
}

void TMetafilePlayer::SaveDc()
{
    if (FSaved.size() < MaxSavedStates)
        FSaved.push_back(FState);
}

void TMetafilePlayer::RestoreDc(int which)
{
    const qsizetype count = static_cast<qsizetype>(FSaved.size());
    qsizetype index = which < 0 ? count + which : which - 1;
    if (index < 0 || index >= count)
        return;
    const bool clipChanged = FState.Clipped || FSaved[static_cast<size_t>(index)].Clipped;
    FState = FSaved[static_cast<size_t>(index)];
    FSaved.resize(static_cast<size_t>(index));
    if (clipChanged)
        ApplyClip();
}

void TMetafilePlayer::CreateObject(TObject object, int index)
{
    if (index < 0) {
        // A WMF object takes the lowest free slot.
        for (size_t i = 0; i < FObjects.size(); ++i)
            if (FObjects[i].Type == EObject::Empty) {
                FObjects[i] = std::move(object);
                return;
            }
        if (FObjects.size() < static_cast<size_t>(MaxObjects))
            FObjects.push_back(std::move(object));
        return;
    }
    if (index >= MaxObjects)
        return;
    if (static_cast<size_t>(index) >= FObjects.size())
        FObjects.resize(static_cast<size_t>(index) + 1);
    FObjects[static_cast<size_t>(index)] = std::move(object);
}

void TMetafilePlayer::SelectObject(quint32 index)
{
    if (!FWmf && (index & StockObject)) {
        const quint32 stock = index & ~StockObject;
        if (stock <= 5) {
            static const int greys[] = {255, 192, 128, 64, 0};
            FState.Brush = TBrushDef();
            if (stock == 5)
                FState.Brush.Null = true;
            else
                FState.Brush.Color = QColor(greys[stock], greys[stock], greys[stock]);
        } else if (stock >= 6 && stock <= 8) {
            FState.Pen = TPenDef();
            FState.Pen.Null = stock == 8;
            FState.Pen.Color = stock == 6 ? Qt::white : Qt::black;
        } else if (stock >= 10 && stock <= 17 && stock != 15) {
            FState.Font = TFontDef();
        }
        return;
    }
    if (index >= FObjects.size())
        return;
    const TObject& object = FObjects[index];
    switch (object.Type) {
    case EObject::Pen:
        FState.Pen = object.Pen;
        break;
    case EObject::Brush:
        FState.Brush = object.Brush;
        break;
    case EObject::Font:
        FState.Font = object.Font;
        break;
    default:
        break;
    }
}

void TMetafilePlayer::DeleteObject(quint32 index)
{
    if (index < FObjects.size())
        FObjects[index] = TObject();
}

TMetafilePlayer::TFontDef TMetafilePlayer::ReadLogFont(qsizetype at, bool wide) const
{
    TFontDef font;
    if (wide) {
        font.Height = I32(at);
        font.Escapement = I32(at + 8);
        font.Weight = I32(at + 16);
        at += 20;
    } else {
        font.Height = I16(at);
        font.Escapement = I16(at + 4);
        font.Weight = I16(at + 8);
        at += 10;
    }
    font.Italic = U16(at) & 0xFF;
    font.Underline = (U16(at) >> 8) & 0xFF;
    font.StrikeOut = U16(at + 2) & 0xFF;
    font.Charset = (U16(at + 2) >> 8) & 0xFF;
    const qsizetype face = at + 8;
    if (wide) {
        for (int i = 0; i < 32; ++i) {
            const quint16 c = U16(face + 2 * i);
            if (c == 0)
                break;
            font.Face.append(QChar(c));
        }
    } else {
        QByteArray name;
        for (int i = 0; i < 32 && face + i < FLimit; ++i) {
            const char c = FData[face + i];
            if (c == 0)
                break;
            name.append(c);
        }
        font.Face = DecodeAnsi(name);
    }
    return font;
}

void TMetafilePlayer::PlayWmf()
{
    const qsizetype end = FData.size();
    qsizetype at = FFile.FirstRecord();
    while (at + 6 <= end) {
        FLimit = end;
        const qsizetype size = qsizetype(U32(at)) * 2;
        const int function = U16(at + 4);
        if (size < 6 || size > end - at || function == static_cast<int>(TWmfRecord::Eof))
            break;
        FLimit = at + size;
        WmfRecord(function, at + 6);
        at += size;
        if (!Spend(0))
            break;
    }
}

void TMetafilePlayer::WmfRecord(int function, qsizetype p)
{
    const auto P = [&](int i) { return I16(p + 2 * i); };
    const auto point = [&](int i) { return QPointF(P(i + 1), P(i)); };
    const TWmfRecord record = static_cast<TWmfRecord>(function);
    switch (record) {
    case TWmfRecord::SetBkColor:
        FState.BackColor = ColorAt(p);
        break;
    case TWmfRecord::SetBkMode:
        FState.Opaque = P(0) != 1;
        break;
    case TWmfRecord::SetMapMode:
        FState.MapMode = P(0);
        break;
    case TWmfRecord::SetPolyFillMode:
        FState.Winding = P(0) == 2;
        break;
    case TWmfRecord::SetTextColor:
        FState.TextColor = ColorAt(p);
        break;
    case TWmfRecord::SetTextAlign:
        FState.TextAlign = U16(p);
        break;
    case TWmfRecord::SetWindowOrg:
        FState.WindowOrg = point(0);
        break;
    case TWmfRecord::SetWindowExt:
        FState.WindowExt = point(0);
        break;
    case TWmfRecord::OffsetWindowOrg:
        FState.WindowOrg += point(0);
        break;
    case TWmfRecord::ScaleWindowExt:
        if (P(0) != 0 && P(2) != 0)
            FState.WindowExt
                = QPointF(FState.WindowExt.x() * P(3) / P(2), FState.WindowExt.y() * P(1) / P(0));
        break;
    case TWmfRecord::LineTo:
        DrawPolyline(QPolygonF({point(0)}), true);
        break;
    case TWmfRecord::MoveTo:
        FState.Current = point(0);
        if (FInPath)
            FPath.moveTo(FState.Current);
        break;
    case TWmfRecord::ExcludeClipRect: {
        QPainterPath area;
        area.addRect(WmfRect(p).normalized());
        SetClip(LocalTransform().map(area), 4);
        break;
    }
    case TWmfRecord::IntersectClipRect: {
        QPainterPath area;
        area.addRect(WmfRect(p).normalized());
        SetClip(LocalTransform().map(area), 1);
        break;
    }
    case TWmfRecord::Arc:
    case TWmfRecord::Pie:
    case TWmfRecord::Chord: {
        const int kind = record == TWmfRecord::Arc ? 0 : record == TWmfRecord::Chord ? 1 : 2;
        const QRectF box(QPointF(P(7), P(6)), QPointF(P(5), P(4)));
        DrawArc(kind, box, point(2), point(0));
        break;
    }
    case TWmfRecord::Ellipse: {
        QPainterPath path;
        path.addEllipse(WmfRect(p).normalized());
        DrawShape(path, true, true);
        break;
    }
    case TWmfRecord::Rectangle: {
        QPainterPath path;
        path.addRect(WmfRect(p).normalized());
        DrawShape(path, true, true);
        break;
    }
    case TWmfRecord::RoundRect: {
        QPainterPath path;
        path.addRoundedRect(WmfRect(p + 4).normalized(), qAbs(P(1)) / 2.0, qAbs(P(0)) / 2.0);
        DrawShape(path, true, true);
        break;
    }
    case TWmfRecord::SetPixel:
        FillRect(QRectF(point(2), QSizeF(1, 1)), ColorAt(p));
        break;
    case TWmfRecord::PatBlt: {
        const quint32 rop = U32(p);
        PatternBlt(QRectF(point(4), QSizeF(P(3), P(2))), rop);
        break;
    }
    case TWmfRecord::TextOut: {
        const qsizetype count = U16(p);
        const QByteArrayView bytes = Slice(p + 2, count);
        const qsizetype after = p + 2 + (count + 1) / 2 * 2;
        DrawText(QPointF(I16(after + 2), I16(after)), DecodeAnsi(bytes), {}, 0, QRectF());
        break;
    }
    case TWmfRecord::ExtTextOut: {
        const qsizetype count = U16(p + 4);
        const int options = U16(p + 6);
        qsizetype at = p + 8;
        QRectF box;
        if (options & (EtoOpaque | EtoClipped)) {
            box = QRectF(QPointF(I16(at), I16(at + 2)), QPointF(I16(at + 4), I16(at + 6))).normalized();
            at += 8;
        }
        const QByteArrayView bytes = Slice(at, count);
        at += (count + 1) / 2 * 2;
        std::vector<qreal> advances;
        if (count > 0 && at + count * 2 <= FLimit)
            for (qsizetype i = 0; i < count; ++i)
                advances.push_back(I16(at + 2 * i));
        const QString text = DecodeAnsi(bytes);
        // Double-byte text has one advance per byte; the sum is what matters.
        DrawText(point(0), text, advances, options, box);
        break;
    }
    case TWmfRecord::Polygon:
    case TWmfRecord::Polyline: {
        const QPolygonF points = Points(p + 2, U16(p), true);
        if (record == TWmfRecord::Polyline)
            DrawPolyline(points, false);
        else
            DrawPolygons({points});
        break;
    }
    case TWmfRecord::PolyPolygon: {
        const int polygons = U16(p);
        std::vector<QPolygonF> shapes;
        qsizetype at = p + 2 + qsizetype(polygons) * 2;
        for (int i = 0; i < polygons && at < FLimit; ++i) {
            const int count = U16(p + 2 + 2 * i);
            shapes.push_back(Points(at, count, true));
            at += qsizetype(count) * 4;
        }
        DrawPolygons(shapes);
        break;
    }
    case TWmfRecord::SaveDc:
        SaveDc();
        break;
    case TWmfRecord::RestoreDc:
        RestoreDc(P(0));
        break;
    case TWmfRecord::SelectObject:
        SelectObject(U16(p));
        break;
    case TWmfRecord::DeleteObject:
        DeleteObject(U16(p));
        break;
    case TWmfRecord::CreatePenIndirect: {
        TObject object;
        object.Type = EObject::Pen;
        object.Pen.Style = U16(p);
        object.Pen.Width = P(1);
        object.Pen.Color = ColorAt(p + 6);
        CreateObject(object, -1);
        break;
    }
    case TWmfRecord::CreateBrushIndirect: {
        TObject object;
        object.Type = EObject::Brush;
        const int style = U16(p);
        object.Brush.Null = style == 1;
        object.Brush.Color = ColorAt(p + 2);
        if (style == 2)
            object.Brush.Hatch = U16(p + 6);
        CreateObject(object, -1);
        break;
    }
    case TWmfRecord::CreateFontIndirect: {
        TObject object;
        object.Type = EObject::Font;
        object.Font = ReadLogFont(p, false);
        CreateObject(object, -1);
        break;
    }
    case TWmfRecord::DibCreatePatternBrush: {
        TObject object;
        object.Type = EObject::Brush;
        object.Brush.Color = Qt::gray;
        object.Brush.Pattern = DecodePackedDib(Slice(p + 4, FLimit - p - 4));
        CreateObject(object, -1);
        break;
    }
    case TWmfRecord::CreatePatternBrush: {
        TObject object;
        object.Type = EObject::Brush;
        object.Brush.Color = Qt::gray;
        CreateObject(object, -1);
        break;
    }
    case TWmfRecord::CreatePalette:
    case TWmfRecord::CreateRegion: {
        TObject object;
        object.Type = EObject::Other;
        CreateObject(object, -1);
        break;
    }
    case TWmfRecord::BitBlt:
    case TWmfRecord::DibBitBlt:
    case TWmfRecord::StretchBlt:
    case TWmfRecord::DibStretchBlt: {
        const bool stretch = record == TWmfRecord::StretchBlt || record == TWmfRecord::DibStretchBlt;
        const quint32 rop = U32(p);
        const qsizetype params = FLimit - p;
        const bool bitmap = params > (stretch ? 22 : 18);
        const int skip = bitmap ? 0 : 1;
        QRectF source, dest;
        qsizetype dib = 0;
        if (stretch) {
            const QSizeF sourceSize(P(3), P(2));
            source = QRectF(QPointF(P(5), P(4)), sourceSize);
            dest = QRectF(point(8 + skip), QSizeF(P(7 + skip), P(6 + skip)));
            dib = p + 20;
        } else {
            source = QRectF(QPointF(P(3), P(2)), QSizeF(P(5 + skip), P(4 + skip)));
            dest = QRectF(point(6 + skip), source.size());
            dib = p + 16;
        }
        if (!bitmap) {
            PatternBlt(dest, rop);
            break;
        }
        const QImage image = DecodePackedDib(Slice(dib, FLimit - dib));
        source.moveTop(image.height() - source.top() - source.height());
        DrawBitmap(dest, image, source, rop);
        break;
    }
    case TWmfRecord::StretchDib: {
        const quint32 rop = U32(p);
        QRectF source(QPointF(P(6), P(5)), QSizeF(P(4), P(3)));
        const QRectF dest(point(9), QSizeF(P(8), P(7)));
        const QImage image = DecodePackedDib(Slice(p + 22, FLimit - p - 22));
        source.moveTop(image.height() - source.top() - source.height());
        DrawBitmap(dest, image, source, rop);
        break;
    }
    case TWmfRecord::SetDibToDev: {
        QRectF source(QPointF(P(4), P(3)), QSizeF(P(6), P(5)));
        const QRectF dest(point(7), source.size());
        const QImage image = DecodePackedDib(Slice(p + 18, FLimit - p - 18));
        source.moveTop(image.height() - source.top() - source.height());
        DrawBitmap(dest, image, source, SrcCopy);
        break;
    }
    default:
        break;
    }
}

void TMetafilePlayer::PlayEmf()
{
    const qsizetype end = FData.size();
    qsizetype at = FFile.FirstRecord();
    while (at + 8 <= end) {
        FLimit = end;
        const quint32 type = U32(at);
        const qsizetype size = U32(at + 4);
        if (size < 8 || size > end - at)
            break;
        FLimit = at + size;
        if (type == static_cast<quint32>(TEmfRecord::Eof))
            break;
        EmfRecord(type, at);
        at += size;
        if (!Spend(0))
            break;
    }
}

void TMetafilePlayer::EmfRecord(quint32 type, qsizetype r)
{
    const auto point = [&](qsizetype at) { return QPointF(I32(at), I32(at + 4)); };
    const TEmfRecord record = static_cast<TEmfRecord>(type);
    switch (record) {
    case TEmfRecord::PolyBezier:
    case TEmfRecord::Polygon:
    case TEmfRecord::Polyline:
    case TEmfRecord::PolyBezierTo:
    case TEmfRecord::PolylineTo:
    case TEmfRecord::PolyBezier16:
    case TEmfRecord::Polygon16:
    case TEmfRecord::Polyline16:
    case TEmfRecord::PolyBezierTo16:
    case TEmfRecord::PolylineTo16: {
        const bool small = type >= 85;
        const quint32 kind = small ? type - 83 : type;
        const QPolygonF points = Points(r + 28, U32(r + 24), small);
        if (kind == 2 || kind == 5)
            DrawBezier(points, kind == 5);
        else if (kind == 3)
            DrawPolygons({points});
        else
            DrawPolyline(points, kind == 6);
        break;
    }
    case TEmfRecord::PolyPolyline:
    case TEmfRecord::PolyPolygon:
    case TEmfRecord::PolyPolyline16:
    case TEmfRecord::PolyPolygon16: {
        const bool small = type >= 90;
        const qsizetype polygons = U32(r + 24);
        if (polygons <= 0 || polygons > MaxPoints)
            break;
        std::vector<QPolygonF> shapes;
        qsizetype at = r + 32 + polygons * 4;
        for (qsizetype i = 0; i < polygons && at < FLimit; ++i) {
            const qsizetype count = U32(r + 32 + 4 * i);
            shapes.push_back(Points(at, count, small));
            if (shapes.back().isEmpty())
                break;
            at += count * (small ? 4 : 8);
        }
        if (record == TEmfRecord::PolyPolygon || record == TEmfRecord::PolyPolygon16) {
            DrawPolygons(shapes);
        } else {
            for (const QPolygonF& shape : shapes)
                DrawPolyline(shape, false);
        }
        break;
    }
    case TEmfRecord::SetWindowExtEx:
        FState.WindowExt = point(r + 8);
        break;
    case TEmfRecord::SetWindowOrgEx:
        FState.WindowOrg = point(r + 8);
        break;
    case TEmfRecord::SetViewportExtEx:
        FState.ViewportExt = point(r + 8);
        break;
    case TEmfRecord::SetViewportOrgEx:
        FState.ViewportOrg = point(r + 8);
        break;
    case TEmfRecord::SetMapMode:
        FState.MapMode = I32(r + 8);
        break;
    case TEmfRecord::SetBkMode:
        FState.Opaque = U32(r + 8) != 1;
        break;
    case TEmfRecord::SetPolyFillMode:
        FState.Winding = U32(r + 8) == 2;
        break;
    case TEmfRecord::SetTextAlign:
        FState.TextAlign = I32(r + 8);
        break;
    case TEmfRecord::SetTextColor:
        FState.TextColor = ColorAt(r + 8);
        break;
    case TEmfRecord::SetBkColor:
        FState.BackColor = ColorAt(r + 8);
        break;
    case TEmfRecord::OffsetClipRgn:
        if (FState.Clipped) {
            const QTransform local = LocalTransform();
            const QPointF shift = local.map(point(r + 8)) - local.map(QPointF());
            FState.Clip.translate(shift);
            ApplyClip();
        }
        break;
    case TEmfRecord::MoveToEx:
        FState.Current = point(r + 8);
        if (FInPath)
            FPath.moveTo(FState.Current);
        break;
    case TEmfRecord::ExcludeClipRect:
    case TEmfRecord::IntersectClipRect: {
        QPainterPath area;
        area.addRect(EmfRect(r + 8).normalized());
        SetClip(LocalTransform().map(area), record == TEmfRecord::ExcludeClipRect ? 4 : 1);
        break;
    }
    case TEmfRecord::ScaleViewportExtEx:
    case TEmfRecord::ScaleWindowExtEx: {
        const qint32 xNum = I32(r + 8), xDenom = I32(r + 12), yNum = I32(r + 16), yDenom = I32(r + 20);
        if (xDenom == 0 || yDenom == 0)
            break;
        QPointF& ext = record == TEmfRecord::ScaleViewportExtEx ? FState.ViewportExt : FState.WindowExt;
        ext = QPointF(ext.x() * xNum / xDenom, ext.y() * yNum / yDenom);
        break;
    }
    case TEmfRecord::SaveDc:
        SaveDc();
        break;
    case TEmfRecord::RestoreDc:
        RestoreDc(I32(r + 8));
        break;
    case TEmfRecord::SetWorldTransform:
        FState.World = ReadXform(r + 8);
        break;
    case TEmfRecord::ModifyWorldTransform: {
        const QTransform xform = ReadXform(r + 8);
        switch (U32(r + 32)) {
        case 1:
            FState.World = QTransform();
            break;
        case 2:
            FState.World = xform * FState.World;
            break;
        case 3:
            FState.World = FState.World * xform;
            break;
        case 4:
            FState.World = xform;
            break;
        default:
            break;
        }
        break;
    }
    case TEmfRecord::SelectObject:
        SelectObject(U32(r + 8));
        break;
    case TEmfRecord::DeleteObject:
        DeleteObject(U32(r + 8));
        break;
    case TEmfRecord::CreatePen: {
        TObject object;
        object.Type = EObject::Pen;
        object.Pen.Style = static_cast<int>(U32(r + 12));
        object.Pen.Width = I32(r + 16);
        object.Pen.Color = ColorAt(r + 24);
        CreateObject(object, static_cast<int>(std::min<quint32>(U32(r + 8), MaxObjects)));
        break;
    }
    case TEmfRecord::ExtCreatePen: {
        TObject object;
        object.Type = EObject::Pen;
        object.Pen.Style = static_cast<int>(U32(r + 28));
        object.Pen.Width = U32(r + 32);
        object.Pen.Null = U32(r + 36) == 1;
        object.Pen.Color = ColorAt(r + 40);
        CreateObject(object, static_cast<int>(std::min<quint32>(U32(r + 8), MaxObjects)));
        break;
    }
    case TEmfRecord::CreateBrushIndirect: {
        TObject object;
        object.Type = EObject::Brush;
        const quint32 style = U32(r + 12);
        object.Brush.Null = style == 1;
        object.Brush.Color = ColorAt(r + 16);
        if (style == 2)
            object.Brush.Hatch = static_cast<int>(U32(r + 20));
        CreateObject(object, static_cast<int>(std::min<quint32>(U32(r + 8), MaxObjects)));
        break;
    }
    case TEmfRecord::CreateMonoBrush:
    case TEmfRecord::CreateDibPatternBrushPt: {
        TObject object;
        object.Type = EObject::Brush;
        object.Brush.Color = Qt::gray;
        object.Brush.Pattern
            = DecodeDib(Slice(r + U32(r + 16), U32(r + 20)), Slice(r + U32(r + 24), U32(r + 28)));
        CreateObject(object, static_cast<int>(std::min<quint32>(U32(r + 8), MaxObjects)));
        break;
    }
    case TEmfRecord::ExtCreateFontIndirectW: {
        TObject object;
        object.Type = EObject::Font;
        object.Font = ReadLogFont(r + 12, true);
        CreateObject(object, static_cast<int>(std::min<quint32>(U32(r + 8), MaxObjects)));
        break;
    }
    case TEmfRecord::CreatePalette: {
        TObject object;
        object.Type = EObject::Other;
        CreateObject(object, static_cast<int>(std::min<quint32>(U32(r + 8), MaxObjects)));
        break;
    }
    case TEmfRecord::Ellipse:
    case TEmfRecord::Rectangle:
    case TEmfRecord::RoundRect: {
        QPainterPath path;
        const QRectF rect = EmfRect(r + 8).normalized();
        if (record == TEmfRecord::Ellipse)
            path.addEllipse(rect);
        else if (record == TEmfRecord::Rectangle)
            path.addRect(rect);
        else
            path.addRoundedRect(rect, qAbs(I32(r + 24)) / 2.0, qAbs(I32(r + 28)) / 2.0);
        DrawShape(path, true, true);
        break;
    }
    case TEmfRecord::Arc:
    case TEmfRecord::Chord:
    case TEmfRecord::Pie:
    case TEmfRecord::ArcTo:
        DrawArc(record == TEmfRecord::Chord ? 1
                : record == TEmfRecord::Pie ? 2
                                            : 0,
            EmfRect(r + 8), point(r + 24), point(r + 32));
        break;
    case TEmfRecord::AngleArc: {
        const QPointF center = point(r + 8);
        const qreal radius = U32(r + 16);
        const qreal start = F32(r + 20);
        const qreal sweep = F32(r + 24);
        if (radius <= 0 || radius > MaxCoordinate)
            break;
        const QRectF box(center - QPointF(radius, radius), QSizeF(2 * radius, 2 * radius));
        QPainterPath path(FState.Current);
        path.arcTo(box, start, sweep);
        FState.Current = path.currentPosition();
        DrawShape(path, false, true);
        break;
    }
    case TEmfRecord::LineTo:
        DrawPolyline(QPolygonF({point(r + 8)}), true);
        break;
    case TEmfRecord::SetArcDirection:
        FState.Clockwise = U32(r + 8) == 2;
        break;
    case TEmfRecord::BeginPath:
        FInPath = true;
        FPath = QPainterPath();
        break;
    case TEmfRecord::EndPath:
        FInPath = false;
        break;
    case TEmfRecord::CloseFigure:
        if (FInPath)
            FPath.closeSubpath();
        break;
    case TEmfRecord::FillPath:
    case TEmfRecord::StrokeAndFillPath:
    case TEmfRecord::StrokePath:
        StrokeAndFillPath(type != 64, type != 62);
        break;
    case TEmfRecord::SelectClipPath: {
        FInPath = false;
        const QPainterPath path = LocalTransform().map(FPath);
        FPath = QPainterPath();
        SetClip(path, static_cast<int>(U32(r + 8)));
        break;
    }
    case TEmfRecord::AbortPath:
        FInPath = false;
        FPath = QPainterPath();
        break;
    case TEmfRecord::ExtSelectClipRgn: {
        const qsizetype length = U32(r + 8);
        const int mode = static_cast<int>(U32(r + 12));
        if (length < 32) {
            if (mode == 5) {
                FState.Clipped = false;
                FState.Clip = QPainterPath();
                ApplyClip();
            }
            break;
        }
        const qsizetype count = U32(r + 24);
        QPainterPath area;
        for (qsizetype i = 0; i < count && r + 48 + i * 16 + 16 <= FLimit && i < 4096; ++i)
            area.addRect(EmfRect(r + 48 + i * 16).normalized());
        SetClip(FDeviceToTarget.map(area), mode);
        break;
    }
    case TEmfRecord::BitBlt:
    case TEmfRecord::StretchBlt:
    case TEmfRecord::AlphaBlend: {
        const QRectF dest(point(r + 24), QSizeF(I32(r + 32), I32(r + 36)));
        const quint32 rop = record == TEmfRecord::AlphaBlend ? SrcCopy : U32(r + 40);
        const qsizetype infoSize = U32(r + 88);
        if (infoSize == 0) {
            PatternBlt(dest, rop);
            break;
        }
        const QImage image = DecodeDib(Slice(r + U32(r + 84), infoSize), Slice(r + U32(r + 92), U32(r + 96)));
        QSizeF size = record == TEmfRecord::BitBlt ? dest.size() : QSizeF(I32(r + 100), I32(r + 104));
        QRectF source(point(r + 44), size);
        DrawBitmap(dest, image, source, rop);
        break;
    }
    case TEmfRecord::SetDiBitsToDevice:
    case TEmfRecord::StretchDiBits: {
        const QImage image
            = DecodeDib(Slice(r + U32(r + 48), U32(r + 52)), Slice(r + U32(r + 56), U32(r + 60)));
        QRectF source(point(r + 32), QSizeF(I32(r + 40), I32(r + 44)));
        const QRectF dest(point(r + 24),
            record == TEmfRecord::StretchDiBits ? QSizeF(I32(r + 72), I32(r + 76)) : source.size());
        source.moveTop(image.height() - source.top() - source.height());
        DrawBitmap(dest, image, source, record == TEmfRecord::StretchDiBits ? U32(r + 68) : SrcCopy);
        break;
    }
    case TEmfRecord::ExtTextOutA:
    case TEmfRecord::ExtTextOutW: {
        const qsizetype count = U32(r + 44);
        const qsizetype offset = U32(r + 48);
        const int options = static_cast<int>(U32(r + 52));
        const QRectF box = EmfRect(r + 56).normalized();
        const qsizetype offDx = U32(r + 72);
        if (count <= 0 || count > MaxPoints)
            break;
        QString text;
        if (record == TEmfRecord::ExtTextOutW) {
            const QByteArrayView bytes = Slice(r + offset, count * 2);
            if (bytes.isEmpty())
                break;
            text = QString(reinterpret_cast<const QChar*>(bytes.data()), count);
            for (QChar& c : text)
                c = QChar(qFromLittleEndian(c.unicode()));
        } else {
            const QByteArrayView bytes = Slice(r + offset, count);
            if (bytes.isEmpty())
                break;
            text = DecodeAnsi(bytes);
        }
        std::vector<qreal> advances;
        const int step = (options & EtoPdy) ? 2 : 1;
        if (offDx > 0 && !Slice(r + offDx, count * 4 * step).isEmpty())
            for (qsizetype i = 0; i < count; ++i)
                advances.push_back(I32(r + offDx + 4 * step * i));
        DrawText(point(r + 36), text, advances, options, box);
        break;
    }
    default:
        break;
    }
}

} // namespace vmr::reports
