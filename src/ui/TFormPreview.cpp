#include "TFormPreview.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace vmr::ui {

TFormPreview::TFormPreview(const reports::TPaginator& pages, const reports::TPageRenderer& renderer,
    std::function<void(const reports::TPaginator&)> printPages, QWidget* parent)
    : QDialog(parent), FPages(pages), FRenderer(renderer), FPrint(std::move(printPages))
{
    setWindowTitle(QStringLiteral("Print Preview"));
    setWindowState(Qt::WindowNoState);
    resize(900, 1000);

    auto* bar = new QHBoxLayout;
    const auto button = [&](const QString& text, const QString& tip, auto action) {
        auto* b = new QToolButton(this);
        b->setText(text);
        b->setToolTip(tip);
        connect(b, &QToolButton::clicked, this, action);
        bar->addWidget(b);
        return b;
    };
    button(QStringLiteral("|<"), QStringLiteral("First page"), [this] { ShowPage(1); });
    button(QStringLiteral("<"), QStringLiteral("Previous page"), [this] { ShowPage(FPage - 1); });
    FPageBox = new QSpinBox(this);
    FPageBox->setRange(1, std::max(1, FPages.PageCount()));
    connect(FPageBox, &QSpinBox::valueChanged, this, [this](int page) { ShowPage(page); });
    bar->addWidget(FPageBox);
    bar->addWidget(new QLabel(QStringLiteral("of %1").arg(FPages.PageCount()), this));
    button(QStringLiteral(">"), QStringLiteral("Next page"), [this] { ShowPage(FPage + 1); });
    button(QStringLiteral(">|"), QStringLiteral("Last page"), [this] { ShowPage(FPages.PageCount()); });

    FZoomBox = new QComboBox(this);
    FZoomBox->addItem(QStringLiteral("Page width"), 0);
    for (int percent : {50, 75, 100, 125, 150, 200, 300})
        FZoomBox->addItem(QStringLiteral("%1%").arg(percent), percent);
    connect(FZoomBox, &QComboBox::activated, this,
        [this](int index) { SetZoom(FZoomBox->itemData(index).toInt()); });
    bar->addWidget(FZoomBox);
    button(QStringLiteral("-"), QStringLiteral("Zoom out"),
        [this] { SetZoom(std::max(25, (FZoom ? FZoom : 100) - 25)); });
    button(QStringLiteral("+"), QStringLiteral("Zoom in"),
        [this] { SetZoom(std::min(400, (FZoom ? FZoom : 100) + 25)); });
    bar->addStretch();
    if (FPrint) {
        auto* print = new QPushButton(QStringLiteral("&Print"), this);
        connect(print, &QPushButton::clicked, this, [this] { FPrint(FPages); });
        bar->addWidget(print);
    }
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    bar->addWidget(close);

    FImage = new QLabel;
    FImage->setAlignment(Qt::AlignCenter);
    FScroll = new QScrollArea(this);
    FScroll->setWidget(FImage);
    FScroll->setWidgetResizable(false);
    FScroll->setAlignment(Qt::AlignHCenter);
    FScroll->setBackgroundRole(QPalette::Dark);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(FScroll);
    Redraw();
}

void TFormPreview::ShowPage(int page)
{
    page = std::clamp(page, 1, std::max(1, FPages.PageCount()));
    if (page == FPage && !FImage->pixmap().isNull())
        return;
    FPage = page;
    FPageBox->setValue(page);
    Redraw();
    FScroll->verticalScrollBar()->setValue(0);
}

void TFormPreview::SetZoom(int percent)
{
    FZoom = std::max(0, percent);
    const int index = FZoomBox->findData(FZoom);
    if (index >= 0)
        FZoomBox->setCurrentIndex(index);
    Redraw();
}

void TFormPreview::Redraw()
{
    if (FPages.PageCount() == 0)
        return;
    const qreal screenDpi = logicalDpiX();
    qreal dpi = screenDpi * FZoom / 100.0;
    if (FZoom == 0) {
        // One scale for all pages, so that each shows at its own size: the widest fits.
        qreal widest = 0;
        for (int page = 1; page <= FPages.PageCount(); ++page)
            widest = std::max(widest, FPages.Page(page).Size.width());
        const int room = std::max(100, FScroll->viewport()->width() - 20);
        dpi = room / (widest / 72.0); // page sizes are points
    }
    const qreal ratio = devicePixelRatioF();
    QImage image = FRenderer.PageImage(FPage, dpi * ratio);
    image.setDevicePixelRatio(ratio);
    FImage->setPixmap(QPixmap::fromImage(image));
    FImage->resize(FImage->sizeHint());
}

void TFormPreview::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_PageDown:
        ShowPage(FPage + 1);
        return;
    case Qt::Key_PageUp:
        ShowPage(FPage - 1);
        return;
    case Qt::Key_Home:
        ShowPage(1);
        return;
    case Qt::Key_End:
        ShowPage(FPages.PageCount());
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void TFormPreview::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // The page width is known only once the layout has sized the scroll area.
    QTimer::singleShot(0, this, [this] {
        if (FZoom == 0)
            Redraw();
    });
}

void TFormPreview::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (FZoom == 0)
        Redraw();
}

} // namespace vmr::ui
