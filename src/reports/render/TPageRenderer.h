#pragma once

#include "reports/layout/TPaginator.h"

#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QString>

namespace vmr::reports {

// The document information a PDF carries.
struct TPdfInfo {
    QString Producer;
    QString Author;
    QString Title;
};

// Paints laid-out pages: onto any painter, a paged device (printer, PDF writer) or images.
class TPageRenderer {
public:
    explicit TPageRenderer(const TPaginator& pages);

    // A picture stretched over every page behind the text. Only ".BMP" and ".JPG" files are
    // painted; the file is read anew for every page.
    void SetWatermark(bool show, const QString& file);

    // Paints the page (from 1) so that it fills target, in the painter's coordinates.
    void PaintPage(QPainter& painter, int page, const QRectF& target) const;

    // Pages from..to (from 1; to 0 = the last) onto the device, one device page each, each
    // with its own page size. The paper's corner is the page's corner.
    void Print(QPagedPaintDevice& device, int from = 1, int to = 0) const;

    // A compressed PDF with the fonts embedded. Raises common::Exception when it cannot be
    // written; the old file stays whole until the new one is complete.
    void WritePdf(const QString& path, const TPdfInfo& info) const;

    // The page on white at dpi dots per inch.
    QImage PageImage(int page, qreal dpi) const;

private:
    void PaintWatermark(QPainter& painter, const QRectF& rect) const;

    const TPaginator& FPages;
    bool FShowWatermark = false;
    QString FWatermarkFile;
};

} // namespace vmr::reports
