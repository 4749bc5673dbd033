#pragma once

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPainterPath>
#include <QPen>
#include <QTransform>
#include <vector>

class QPainter;

namespace vmr::reports {

class TMetafile;

// One playing of a metafile's records onto a painter: the device context's state, its
// object table and the record decoders of both formats.
class TMetafilePlayer {
public:
    TMetafilePlayer(const TMetafile& file, QPainter& painter, const QRectF& target);
    void Play();

private:
    struct TPenDef {
        bool Null = false;
        int Style = 0;
        qreal Width = 0;
        QColor Color = Qt::black;
    };
    struct TBrushDef {
        bool Null = false;
        int Hatch = -1;
        QColor Color = Qt::white;
        QImage Pattern;
    };
    struct TFontDef {
        qreal Height = 0;
        qreal Escapement = 0;
        int Weight = 400;
        bool Italic = false;
        bool Underline = false;
        bool StrikeOut = false;
        int Charset = 0;
        QString Face;
    };
    enum class EObject { Empty, Pen, Brush, Font, Other };
    struct TObject {
        EObject Type = EObject::Empty;
        TPenDef Pen;
        TBrushDef Brush;
        TFontDef Font;
    };
    struct TState {
        TPenDef Pen;
        TBrushDef Brush;
        TFontDef Font;
        QColor TextColor = Qt::black;
        QColor BackColor = Qt::white;
        bool Opaque = true;
        int TextAlign = 0;
        int MapMode = 1;
        bool Winding = false;
        bool Clockwise = false;
        QPointF WindowOrg, ViewportOrg;
        QPointF WindowExt{1, 1}, ViewportExt{1, 1};
        QTransform World;
        QPointF Current;
        bool Clipped = false;
        QPainterPath Clip;
    };

    void PlayWmf();
    void PlayEmf();
    // p: the record's first parameter; r: the record's start.
    void WmfRecord(int function, qsizetype p);
    void EmfRecord(quint32 type, qsizetype r);

    // Readers of the current record: bytes past its end read as zero.

    quint32 U32(qsizetype at) const;
    quint16 U16(qsizetype at) const;
    qint32 I32(qsizetype at) const { return static_cast<qint32>(U32(at)); }
    qint16 I16(qsizetype at) const { return static_cast<qint16>(U16(at)); }
    float F32(qsizetype at) const;
    QColor ColorAt(qsizetype at) const;
    QByteArrayView Slice(qsizetype at, qsizetype length) const;
    QRectF WmfRect(qsizetype at) const;
    QRectF EmfRect(qsizetype at) const;
    QPolygonF Points(qsizetype at, qsizetype count, bool small) const;
    QTransform ReadXform(qsizetype at) const;

    // Logical to page units and page to the painter's own coordinates.
    QTransform PageTransform() const;
    // Logical units to the painter's coordinates before and after its own transform.
    QTransform LocalTransform() const;
    QTransform FullTransform() const;
    QPen MakePen(const QTransform& full) const;
    QBrush MakeBrush() const;
    void DrawShape(const QPainterPath& path, bool fill, bool stroke);
    void DrawPolyline(const QPolygonF& points, bool continueFigure);
    void DrawPolygons(const std::vector<QPolygonF>& polygons);
    void DrawArc(int kind, const QRectF& box, const QPointF& start, const QPointF& end);
    void DrawBezier(const QPolygonF& points, bool continueFigure);
    void DrawText(const QPointF& at, const QString& text, const std::vector<qreal>& advances, int options,
        const QRectF& box);
    void DrawBitmap(const QRectF& dest, const QImage& image, const QRectF& source, quint32 rop);
    void FillRect(const QRectF& logical, const QBrush& brush);
    // A block transfer without a source bitmap.
    void PatternBlt(const QRectF& logical, quint32 rop);
    void SetClip(const QPainterPath& area, int mode);
    void ApplyClip();
    void StrokeAndFillPath(bool fill, bool stroke);
    void SaveDc();
    void RestoreDc(int which);
    void CreateObject(TObject object, int index);
    void SelectObject(quint32 index);
    void DeleteObject(quint32 index);
    QString DecodeAnsi(QByteArrayView bytes) const;
    TFontDef ReadLogFont(qsizetype at, bool wide) const;
    bool Spend(qsizetype points);

    const TMetafile& FFile;
    const QByteArray& FData;
    qsizetype FLimit = 0;
    QPainter& FPainter;
    QRectF FTarget;
    QTransform FBase;
    QTransform FDeviceToTarget;
    bool FWmf = false;
    TState FState;
    std::vector<TState> FSaved;
    std::vector<TObject> FObjects;
    bool FInPath = false;
    QPainterPath FPath;
    qint64 FBudget;
};

} // namespace vmr::reports
