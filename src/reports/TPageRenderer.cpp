#include "TPageRenderer.h"

#include "DocumentProperties.h"
#include "PdfInfo.h"
#include "TFootnoteLayout.h"
#include "TParagraphBorders.h"
#include "TTurnedCellText.h"
#include "TabStops.h"
#include "common/Exception.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>
#include <algorithm>

namespace vmr::reports {

namespace {

// A line of the neighbouring page touches the slice at its edge; it is left out of the
// drawing, not just clipped, so that the PDF never holds text of another page. Points.
constexpr qreal EdgeSlack = 0.5;

// The text's layout, from top down, with its point (0, top) at origin on the page. slice, in
// the layout's units, is the part of it to draw; a null slice is all of it.
void DrawText(
    QPainter& painter, const QTextDocument& text, const QPointF& origin, qreal top, const QRectF& slice)
{
    const qreal units = UnitsPerPoint(text);
    painter.save();
    painter.translate(origin);
    painter.scale(1 / units, 1 / units);
    painter.translate(0, -top);
    QAbstractTextDocumentLayout::PaintContext context;
    context.palette.setColor(QPalette::Text, Qt::black);
    // A paragraph's top and bottom lines lie outside its text and may reach into the margin.
    TParagraphBorders::Paint(painter, text, slice);
    if (!slice.isNull()) {
        painter.setClipRect(slice, Qt::IntersectClip);
        context.clip = slice.adjusted(0, EdgeSlack * units, 0, -EdgeSlack * units);
    }
    text.documentLayout()->draw(&painter, context);
    TTurnedCellText::Paint(painter, text, context.clip);
    PaintTabLeaders(painter, text, context.clip);
    painter.restore();
}

// The part [top, bottom) of a text's layout with its top-left at origin, as wide as the page.
// columnWidth > 0: only as wide as the column of that many layout units.
void DrawSlice(QPainter& painter, const QTextDocument& text, const QPointF& origin, qreal top, qreal bottom,
    qreal pageWidth, qreal columnWidth = 0)
{
    const qreal units = UnitsPerPoint(text);
    // An empty slice still is one, so that nothing of the text is drawn.
    const qreal height = std::max<qreal>((2 * EdgeSlack + 0.01) * units, bottom - top);
    const QRectF slice = columnWidth > 0 ? QRectF(-units, top, columnWidth + 2 * units, height)
                                         : QRectF(-origin.x() * units, top, pageWidth * units, height);
    DrawText(painter, text, origin, top, slice);
}

// The page's footnotes under a short separator line.
void DrawNotes(QPainter& painter, const TLaidOutPage& page, qreal pageWidth)
{
    if (!page.Notes)
        return;
    const qreal line = page.NotesOrigin.y() - TFootnoteLayout::SeparatorSpace / 2;
    painter.save();
    painter.setPen(QPen(Qt::black, 0.5));
    painter.drawLine(QPointF(page.NotesOrigin.x(), line),
        QPointF(page.NotesOrigin.x() + TFootnoteLayout::SeparatorLength, line));
    painter.restore();
    DrawSlice(painter, *page.Notes, page.NotesOrigin, page.NotesTop, page.NotesBottom, pageWidth);
}

} // namespace

TPageRenderer::TPageRenderer(const TPaginator& pages) : FPages(pages)
{
}

void TPageRenderer::SetWatermark(bool show, const QString& file)
{
    FShowWatermark = show;
    FWatermarkFile = file;
}

void TPageRenderer::PaintWatermark(QPainter& painter, const QRectF& rect) const
{
    if (!FShowWatermark)
        return;
    const char* format = nullptr;
    if (FWatermarkFile.endsWith(QLatin1String(".BMP"), Qt::CaseInsensitive))
        format = "BMP";
    else if (FWatermarkFile.endsWith(QLatin1String(".JPG"), Qt::CaseInsensitive))
        format = "JPG";
    if (!format)
        return;
    QImage picture;
    if (picture.load(FWatermarkFile, format))
        painter.drawImage(rect, picture);
}

void TPageRenderer::PaintPage(QPainter& painter, int number, const QRectF& target) const
{
    const TLaidOutPage& page = FPages.Page(number);
    const QSizeF size = page.Size;
    painter.save();
    painter.translate(target.topLeft());
    painter.scale(target.width() / size.width(), target.height() / size.height());
    painter.setClipRect(QRectF(QPointF(0, 0), size), Qt::IntersectClip);
    PaintWatermark(painter, QRectF(QPointF(0, 0), size));
    if (page.HeaderText)
        DrawText(painter, *page.HeaderText, page.HeaderOrigin, 0, QRectF());
    if (page.FooterText)
        DrawText(painter, *page.FooterText, page.FooterOrigin, 0, QRectF());
    for (const TBodySlice& body : page.Slices) {
        if (body.RepeatBottom > body.RepeatTop)
            DrawSlice(
                painter, *body.Text, body.RepeatOrigin, body.RepeatTop, body.RepeatBottom, size.width());
        // Text that reaches into the side margins (wide tables) stays visible; a column's
        // text stays out of its neighbours.
        const bool column
            = std::any_of(page.Slices.begin(), page.Slices.end(), [&body](const TBodySlice& other) {
                  return &other != &body && other.RepeatOrigin.y() == body.RepeatOrigin.y();
              });
        DrawSlice(painter, *body.Text, body.Origin, body.Top, body.Bottom, size.width(),
            column ? body.Text->textWidth() : 0);
    }
    if (!page.ColumnLines.empty()) {
        painter.save();
        painter.setPen(QPen(Qt::black, 0.5));
        for (const QLineF& line : page.ColumnLines)
            painter.drawLine(line);
        painter.restore();
    }
    DrawNotes(painter, page, size.width());
    painter.restore();
}

void TPageRenderer::Print(QPagedPaintDevice& device, int from, int to) const
{
    const int last = to <= 0 ? FPages.PageCount() : std::min(to, FPages.PageCount());
    from = std::max(from, 1);
    // Each page goes out at its own size; a device takes a new layout for the next page.
    const auto setLayout = [&device](const QSizeF& size) {
        const QPageSize pageSize(size, QPageSize::Point, QString(), QPageSize::ExactMatch);
        device.setPageLayout(QPageLayout(pageSize, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0)));
    };
    setLayout(FPages.Page(from).Size);
    QPainter painter;
    if (!painter.begin(&device))
        throw common::Exception(QStringLiteral("Cannot start printing the report"));
    const int resolution = device.logicalDpiX();
    for (int page = from; page <= last; ++page) {
        if (page > from) {
            if (FPages.Page(page).Size != FPages.Page(page - 1).Size)
                setLayout(FPages.Page(page).Size);
            device.newPage();
        }
        const QPageLayout layout = device.pageLayout();
        const QRect full = layout.fullRectPixels(resolution);
        const QRect paint = layout.paintRectPixels(resolution);
        const QRectF target(QPointF(full.topLeft() - paint.topLeft()), QSizeF(full.size()));
        PaintPage(painter, page, target);
    }
    painter.end();
}

void TPageRenderer::WritePdf(const QString& path, const TPdfInfo& info) const
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setCreator(info.Author);
        writer.setTitle(info.Title);
        writer.setResolution(1200);
        Print(writer);
    }
    QByteArray data = buffer.data();
    data += PdfInfoUpdate(data, info.Producer, info.Author, info.Title);
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit())
        throw common::Exception(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
}

QImage TPageRenderer::PageImage(int page, qreal dpi) const
{
    const QSizeF size = FPages.Page(page).Size * dpi / 72;
    QImage image(qMax(1, qRound(size.width())), qMax(1, qRound(size.height())), QImage::Format_RGB32);
    image.fill(Qt::white);
    const int dotsPerMeter = qRound(dpi / 0.0254);
    image.setDotsPerMeterX(dotsPerMeter);
    image.setDotsPerMeterY(dotsPerMeter);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    PaintPage(painter, page, QRectF(QPointF(0, 0), QSizeF(image.size())));
    return image;
}

} // namespace vmr::reports
