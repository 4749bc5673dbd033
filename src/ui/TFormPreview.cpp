#include "TFormPreview.h"

#include "common/Exception.h"
#include "common/MachineInfo.h"
#include "ui/Icons.h"
#include "ui/WindowPlacement.h"

#include <QComboBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace vmr::ui {

const QString TFormPreview::Section = QStringLiteral("preview");

TFormPreview::TFormPreview(const reports::TPaginator& pages, const reports::TPageRenderer& renderer,
    std::function<QString(const reports::TPaginator&)> printPages, QWidget* parent)
    : QDialog(parent), FPages(pages), FRenderer(renderer), FPrint(std::move(printPages))
{
    setObjectName(QStringLiteral("FormPreview"));
    setWindowTitle(QStringLiteral("Print Preview"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    setSizeGripEnabled(true);

    auto* bar = new QHBoxLayout;
    const auto button = [&](const QString& glyph, const QString& tip, auto action) {
        auto* b = new QToolButton(this);
        b->setIcon(GlyphIcon(glyph));
        b->setToolTip(tip);
        b->setAutoRaise(true);
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QToolButton::clicked, this, action);
        bar->addWidget(b);
        return b;
    };
    button(QStringLiteral("\u21e4"), QStringLiteral("First page (Home)"), [this] { ShowPage(1); });
    button(QStringLiteral("\u25c0"), QStringLiteral("Previous page"), [this] { ShowPage(FPage - 1); });
    FPageBox = new QSpinBox(this);
    FPageBox->setObjectName(QStringLiteral("edtPage"));
    FPageBox->setRange(1, std::max(1, FPages.PageCount()));
    FPageBox->setToolTip(QStringLiteral("Page to show: type its number and press Enter"));
    // A typed number goes to its page when it is complete, not at every digit.
    FPageBox->setKeyboardTracking(false);
    FPageBox->installEventFilter(this);
    connect(FPageBox, &QSpinBox::valueChanged, this, [this](int page) { ShowPage(page); });
    bar->addWidget(FPageBox);
    bar->addWidget(new QLabel(QStringLiteral("of %1").arg(FPages.PageCount()), this));
    button(QStringLiteral("\u25b6"), QStringLiteral("Next page"), [this] { ShowPage(FPage + 1); });
    button(QStringLiteral("\u21e5"), QStringLiteral("Last page (End)"),
        [this] { ShowPage(FPages.PageCount()); });
    bar->addSpacing(12);

    FZoomBox = new QComboBox(this);
    FZoomBox->setObjectName(QStringLiteral("cboZoom"));
    FZoomBox->setToolTip(QStringLiteral("Zoom"));
    FZoomBox->setFocusPolicy(Qt::ClickFocus);
    FZoomBox->installEventFilter(this);
    FZoomBox->addItem(QStringLiteral("Page width"), PageWidth);
    FZoomBox->addItem(QStringLiteral("Whole page"), WholePage);
    for (int percent : {50, 75, 100, 125, 150, 200, 300})
        FZoomBox->addItem(QStringLiteral("%1%").arg(percent), percent);
    connect(FZoomBox, &QComboBox::activated, this,
        [this](int index) { SetZoom(FZoomBox->itemData(index).toInt()); });
    bar->addWidget(FZoomBox);
    button(QStringLiteral("\u2212"), QStringLiteral("Zoom out"),
        [this] { SetZoom(std::max(25, (FZoom > 0 ? FZoom : 100) - 25)); });
    button(QStringLiteral("+"), QStringLiteral("Zoom in"),
        [this] { SetZoom(std::min(400, (FZoom > 0 ? FZoom : 100) + 25)); });
    bar->addSpacing(12);
    FSent = new QLabel(this);
    FSent->setObjectName(QStringLiteral("lblSent"));
    bar->addWidget(FSent, 1);
    // No default button: Enter in the page box must not print.
    if (FPrint) {
        auto* print
            = new QPushButton(ThemeIcon(QStringLiteral("document-print"), QStyle::SP_DialogApplyButton),
                QStringLiteral("&Print"), this);
        print->setObjectName(QStringLiteral("btnPrint"));
        print->setAutoDefault(false);
        connect(print, &QPushButton::clicked, this, &TFormPreview::PrintNow);
        bar->addWidget(print);
    }
    auto* close = new QPushButton(QStringLiteral("&Close"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    close->setAutoDefault(false);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    bar->addWidget(close);

    FImage = new QLabel;
    FImage->setAlignment(Qt::AlignCenter);
    FScroll = new QScrollArea(this);
    FScroll->setWidget(FImage);
    FScroll->setWidgetResizable(false);
    FScroll->setAlignment(Qt::AlignHCenter);
    FScroll->setBackgroundRole(QPalette::Dark);
    FScroll->viewport()->installEventFilter(this);
    FScroll->installEventFilter(this);
    FScroll->setFocusPolicy(Qt::StrongFocus);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(FScroll);
    PlaceOnScreen();
    Redraw();
}

// Fits the available screen the first time; afterwards where the user left it.
void TFormPreview::PlaceOnScreen()
{
    const QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    const QRect room = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QSize size(std::min(900, room.width() - 40), std::min(1000, room.height() - 60));
    resize(size);
    move(room.center() - QPoint(size.width() / 2, size.height() / 2));
    try {
        RestorePlacement(common::UserIniFileName(), Section, this);
    } catch (const common::Exception&) {
        // Without a settings folder the window opens as it fits.
    }
    // A placement kept from a larger screen must not put the foot off this one.
    resize(std::min(width(), room.width()), std::min(height(), room.height() - 30));
}

void TFormPreview::done(int result)
{
    try {
        SavePlacement(common::UserIniFileName(), Section, this);
    } catch (const common::Exception&) {
        // The placement is a convenience; closing must not fail on it.
    }
    QDialog::done(result);
}

void TFormPreview::PrintNow()
{
    FSent->clear();
    const QString sent = FPrint(FPages);
    FSent->setText(sent);
    FSent->setToolTip(sent);
}

QString TFormPreview::SentText() const
{
    return FSent->text();
}

void TFormPreview::ShowPage(int page)
{
    page = std::clamp(page, 1, std::max(1, FPages.PageCount()));
    if (page == FPage && !FImage->pixmap().isNull())
        return;
    FPage = page;
    {
        const QSignalBlocker quiet(FPageBox);
        FPageBox->setValue(page);
    }
    Redraw();
    FScroll->verticalScrollBar()->setValue(0);
}

void TFormPreview::SetZoom(int percent)
{
    FZoom = std::max(WholePage, percent);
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
    if (FZoom <= 0) {
        // One scale for all pages, so that each shows at its own size: the largest fits.
        QSizeF largest;
        for (int page = 1; page <= FPages.PageCount(); ++page)
            largest = largest.expandedTo(FPages.Page(page).Size);
        const QSize room = FScroll->viewport()->size() - QSize(20, 20);
        dpi = std::max(100, room.width()) / (largest.width() / 72.0); // page sizes are points
        if (FZoom == WholePage)
            dpi = std::min(dpi, std::max(100, room.height()) / (largest.height() / 72.0));
    }
    const qreal ratio = devicePixelRatioF();
    QImage image = FRenderer.PageImage(FPage, dpi * ratio);
    image.setDevicePixelRatio(ratio);
    FImage->setPixmap(QPixmap::fromImage(image));
    FImage->resize(FImage->sizeHint());
}

void TFormPreview::ScrollBy(int step)
{
    QScrollBar* bar = FScroll->verticalScrollBar();
    if (step > 0 && bar->value() >= bar->maximum()) {
        if (FPage < FPages.PageCount())
            ShowPage(FPage + 1);
    } else if (step < 0 && bar->value() <= bar->minimum()) {
        if (FPage > 1) {
            ShowPage(FPage - 1);
            bar->setValue(bar->maximum());
        }
    } else {
        bar->setValue(bar->value() + step);
    }
}

void TFormPreview::keyPressEvent(QKeyEvent* event)
{
    const int page = FScroll->verticalScrollBar()->pageStep();
    switch (event->key()) {
    case Qt::Key_PageDown:
        ScrollBy(page);
        return;
    case Qt::Key_PageUp:
        ScrollBy(-page);
        return;
    case Qt::Key_Home:
        ShowPage(1);
        return;
    case Qt::Key_End:
        ShowPage(FPages.PageCount());
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Nothing is printed or closed by Enter.
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

bool TFormPreview::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Wheel && (watched == FScroll->viewport() || watched == FZoomBox)) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        const int delta = wheel->angleDelta().y();
        if (delta != 0 && !(wheel->modifiers() & Qt::ControlModifier))
            ScrollBy(delta < 0 ? FScroll->verticalScrollBar()->singleStep() * 3
                               : -FScroll->verticalScrollBar()->singleStep() * 3);
        return true;
    }
    if (event->type() == QEvent::KeyPress
        && (watched == FZoomBox || watched == FPageBox || watched == FScroll
            || watched == FScroll->viewport())) {
        // The page keys move through the pages, whichever control has the focus.
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_PageDown || key == Qt::Key_PageUp) {
            keyPressEvent(static_cast<QKeyEvent*>(event));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormPreview::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    FScroll->setFocus();
    // The room for the page is known only once the layout has sized the scroll area.
    QTimer::singleShot(0, this, [this] {
        if (FZoom <= 0)
            Redraw();
    });
}

void TFormPreview::resizeEvent(QResizeEvent* event)
{
    QDialog::resizeEvent(event);
    if (FZoom <= 0)
        Redraw();
}

} // namespace vmr::ui
