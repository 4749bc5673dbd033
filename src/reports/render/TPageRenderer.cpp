#include "TPageRenderer.h"

#include "PdfInfo.h"
#include "common/Exception.h"
#include "reports/layout/TFootnoteLayout.h"
#include "reports/layout/TParagraphBorders.h"
#include "reports/layout/TTurnedCellText.h"
#include "reports/layout/TabStops.h"
#include "reports/model/DocumentProperties.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextLayout>
#include <algorithm>

namespace vmr::reports {

namespace {

// A line of the neighbouring page touches the slice at its edge; it is left out of the
// drawing, not just clipped, so that the PDF never holds text of another page. Points.
constexpr qreal EdgeSlack = 0.5;

// The paragraph of the text's main flow that a cut at y (in layout units) runs through, with
// lines both above and below it; an invalid block where the cut falls between paragraphs or
// inside a table.
QTextBlock BlockCutAt(const QTextDocument& text, qreal y)
{
    const QTextBlock block = FirstBlockReaching(text, y + 1);
    const QTextLayout* lines = block.layout();
    if (!lines || lines->lineCount() < 2 || QTextCursor(block).currentFrame() != text.rootFrame())
        return {};
    const qreal origin = LinesOrigin(block);
    const qreal first = origin + lines->lineAt(0).y();
    const qreal last = origin + lines->lineAt(lines->lineCount() - 1).y();
    return first < y - 0.01 && last > y - 0.01 ? block : QTextBlock();
}

// Where block's glyphs reach, from the top of its first line to the foot of its last. The
// corner of a block's bounding rectangle is its layout's position, which exact line heights
// leave above the first line's glyphs.
std::pair<qreal, qreal> GlyphExtent(const QTextDocument& text, const QTextBlock& block)
{
    const qreal top = text.documentLayout()->blockBoundingRect(block).top();
    const QRectF lines = block.layout()->boundingRect();
    return {top + lines.top(), top + lines.bottom()};
}

// Draws the lines of block whose room starts inside slice, with the block's background
// behind them.
void DrawLinesIn(QPainter& painter, const QTextDocument& text, const QTextBlock& block, const QRectF& slice)
{
    const QTextLayout& lines = *block.layout();
    const QRectF bounds = text.documentLayout()->blockBoundingRect(block);
    const qreal origin = LinesOrigin(block);
    const QBrush background = block.blockFormat().background();
    if (background.style() != Qt::NoBrush)
        painter.fillRect(bounds & slice, background);
    painter.setPen(Qt::black);
    for (int i = 0; i < lines.lineCount(); ++i) {
        const QTextLine line = lines.lineAt(i);
        const qreal y = origin + line.y();
        if (y >= slice.top() - 0.01 && y < slice.bottom() - 0.01)
            line.draw(&painter, bounds.topLeft());
    }
}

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
    QRectF clip;
    if (!slice.isNull()) {
        painter.setClipRect(slice, Qt::IntersectClip);
        clip = slice.adjusted(0, EdgeSlack * units, 0, -EdgeSlack * units);
        context.clip = clip;
        // Qt draws a paragraph from the last of its lines wholly above the clip, and a line
        // whose glyphs start above the clip's foot. A paragraph cut at the slice's top or
        // foot would bring lines of the neighbouring page into this page's text. The lines
        // of such paragraphs are drawn here one by one, and Qt draws what lies between them.
        const QTextBlock above = BlockCutAt(text, slice.top());
        const QTextBlock below = BlockCutAt(text, slice.bottom());
        if (above.isValid()) {
            DrawLinesIn(painter, text, above, slice);
            context.clip.setTop(std::max(clip.top(), GlyphExtent(text, above).second + 0.01 * units));
        }
        if (below.isValid() && below != above) {
            DrawLinesIn(painter, text, below, slice);
            context.clip.setBottom(std::min(clip.bottom(), GlyphExtent(text, below).first - 0.01 * units));
        }
    }
    // A clip of no height would be taken for none at all.
    if (slice.isNull() || context.clip.height() > 0)
        text.documentLayout()->draw(&painter, context);
    TTurnedCellText::Paint(painter, text, clip);
    PaintTabLeaders(painter, text, clip);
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
