#include "ui/TRuler.h"

#include "reports/layout/TabStops.h"
#include "reports/model/DocumentProperties.h"
#include "ui/TWPRichText.h"

#include <QAbstractTextDocumentLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextBlock>
#include <QToolButton>
#include <cmath>

namespace vmr::ui {

namespace {

constexpr int SelectorWidth = 22;
constexpr int Band = 16;
constexpr double Snap = 4.5; // points: 1/16 inch

QString KindName(QTextOption::TabType kind)
{
    switch (kind) {
    case QTextOption::CenterTab:
        return QStringLiteral("Centre tab");
    case QTextOption::RightTab:
        return QStringLiteral("Right tab");
    case QTextOption::DelimiterTab:
        return QStringLiteral("Decimal tab");
    default:
        return QStringLiteral("Left tab");
    }
}

QString KindGlyph(QTextOption::TabType kind)
{
    switch (kind) {
    case QTextOption::CenterTab:
        return QStringLiteral("\u22a5");
    case QTextOption::RightTab:
        return QStringLiteral("\u2518");
    case QTextOption::DelimiterTab:
        return QStringLiteral("\u2534");
    default:
        return QStringLiteral("\u2514");
    }
}

} // namespace

TRuler::TRuler(TWPRichText& editor, QWidget* parent) : QWidget(parent), FEditor(editor)
{
    setObjectName(QStringLiteral("WPRuler1"));
    setMouseTracking(false);
    btnTabKind = new QToolButton(this);
    btnTabKind->setAutoRaise(true);
    btnTabKind->setGeometry(1, 2, SelectorWidth - 2, SelectorWidth - 2);
    connect(btnTabKind, &QToolButton::clicked, this, [this] {
        static const QTextOption::TabType order[] = {
            QTextOption::LeftTab, QTextOption::CenterTab, QTextOption::RightTab, QTextOption::DelimiterTab};
        const auto at = std::find(std::begin(order), std::end(order), FTabKind) - std::begin(order);
        SetTabKind(order[(at + 1) % 4]);
    });
    SetTabKind(QTextOption::LeftTab);
    connect(&editor, &QTextEdit::cursorPositionChanged, this, [this] { update(); });
    connect(editor.horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { update(); });
    connect(editor.document(), &QTextDocument::contentsChanged, this, [this] { update(); });
}

QSize TRuler::sizeHint() const
{
    return QSize(200, SelectorWidth + 2);
}

void TRuler::SetTabKind(QTextOption::TabType kind)
{
    FTabKind = kind;
    btnTabKind->setText(KindGlyph(kind));
    btnTabKind->setToolTip(KindName(kind) + QStringLiteral(" (click to change)"));
}

double TRuler::PixelsPerTwip() const
{
    return FEditor.PixelsPerPoint() / 20.0;
}

double TRuler::PixelsPerPoint() const
{
    return FEditor.PixelsPerPoint();
}

// The left edge of the text in the ruler's pixels.
double TRuler::TextLeft() const
{
    const QPoint viewport = FEditor.viewport()->mapTo(window(), QPoint(0, 0));
    return viewport.x() - mapTo(window(), QPoint(0, 0)).x()
        + FEditor.MapToViewport(QPointF(FEditor.document()->documentMargin(), 0)).x();
}

double TRuler::TextWidthPoints() const
{
    const reports::TPageHeader& header = FEditor.Report().Header;
    const int width = header.LaidWidth();
    return reports::TwipsToPoints(width - header.LeftMargin - header.RightMargin);
}

double TRuler::XOfPoints(double points) const
{
    return TextLeft() + points * PixelsPerPoint();
}

double TRuler::PointsOfX(double x) const
{
    return (x - TextLeft()) / PixelsPerPoint();
}

void TRuler::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillRect(rect(), palette().color(QPalette::Window));
    const double perTwip = PixelsPerTwip();
    const reports::TPageHeader& header = FEditor.Report().Header;
    const double left = TextLeft();
    const double pageLeft
        = left - FEditor.document()->documentMargin() * PixelsPerPoint() - header.LeftMargin * perTwip;
    const int pageWidth = header.LaidWidth();
    const double pageRight = pageLeft + pageWidth * perTwip;
    const double textRight = pageRight - header.RightMargin * perTwip;
    const int top = (height() - Band) / 2;
    const QRectF band(pageLeft, top, pageRight - pageLeft, Band);
    painter.fillRect(band, palette().color(QPalette::Midlight));
    painter.fillRect(QRectF(left, top, textRight - left, Band), palette().color(QPalette::Base));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(band);

    // Marks every eighth of an inch, numbers every inch, from the left margin.
    painter.setPen(palette().color(QPalette::Text));
    QFont small = font();
    small.setPointSizeF(std::max(6.0, small.pointSizeF() * 0.75));
    painter.setFont(small);
    const double inch = 1440 * perTwip;
    const int firstEighth = static_cast<int>(std::floor((pageLeft - left) / inch * 8));
    const int lastEighth = static_cast<int>(std::ceil((pageRight - left) / inch * 8));
    for (int eighth = firstEighth; eighth <= lastEighth; ++eighth) {
        const double x = left + eighth * inch / 8;
        if (x < pageLeft || x > pageRight)
            continue;
        if (eighth % 8 == 0) {
            if (eighth != 0)
                painter.drawText(
                    QRectF(x - 10, top, 20, Band), Qt::AlignCenter, QString::number(std::abs(eighth / 8)));
        } else {
            const double length = eighth % 4 == 0 ? 5 : eighth % 2 == 0 ? 3 : 2;
            painter.drawLine(
                QPointF(x, top + Band / 2.0 - length / 2), QPointF(x, top + Band / 2.0 + length / 2));
        }
    }

    // Indent markers and tab stops of the cursor's paragraph.
    const QTextBlockFormat format = reports::BlockFormatInPoints(FEditor.textCursor().blockFormat());
    const QColor marker = palette().color(QPalette::Highlight);
    painter.setPen(QPen(marker.darker(150), 1));
    painter.setBrush(marker);
    const double firstX = XOfPoints(format.leftMargin() + format.textIndent());
    const double leftX = XOfPoints(format.leftMargin());
    const double rightX = XOfPoints(TextWidthPoints() - format.rightMargin());
    QPainterPath first;
    first.moveTo(firstX - 5, top);
    first.lineTo(firstX + 5, top);
    first.lineTo(firstX, top + 6);
    first.closeSubpath();
    painter.drawPath(first);
    for (double x : {leftX, rightX}) {
        QPainterPath up;
        up.moveTo(x, top + Band - 6);
        up.lineTo(x + 5, top + Band);
        up.lineTo(x - 5, top + Band);
        up.closeSubpath();
        painter.drawPath(up);
    }
    painter.setPen(QPen(palette().color(QPalette::Text), 1.5));
    for (const QTextOption::Tab& tab : format.tabPositions()) {
        const double x = XOfPoints(tab.position);
        const double y = top + Band - 3;
        switch (tab.type) {
        case QTextOption::RightTab:
            painter.drawLine(QPointF(x, y - 6), QPointF(x, y));
            painter.drawLine(QPointF(x - 5, y), QPointF(x, y));
            break;
        case QTextOption::CenterTab:
            painter.drawLine(QPointF(x, y - 6), QPointF(x, y));
            painter.drawLine(QPointF(x - 4, y), QPointF(x + 4, y));
            break;
        case QTextOption::DelimiterTab:
            painter.drawLine(QPointF(x, y - 6), QPointF(x, y));
            painter.drawLine(QPointF(x - 4, y), QPointF(x + 4, y));
            painter.drawPoint(QPointF(x + 3, y - 3));
            break;
        default:
            painter.drawLine(QPointF(x, y - 6), QPointF(x, y));
            painter.drawLine(QPointF(x, y), QPointF(x + 5, y));
            break;
        }
    }
}

void TRuler::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || event->position().x() < SelectorWidth)
        return;
    const QTextBlockFormat format = reports::BlockFormatInPoints(FEditor.textCursor().blockFormat());
    const double x = event->position().x();
    const double y = event->position().y();
    const int top = (height() - Band) / 2;
    auto near = [x](double at) { return std::abs(x - at) <= 5; };
    FDrag = TDrag::None;
    if (y < top + Band / 2.0 && near(XOfPoints(format.leftMargin() + format.textIndent())))
        FDrag = TDrag::First;
    else if (near(XOfPoints(format.leftMargin())))
        FDrag = TDrag::Left;
    else if (near(XOfPoints(TextWidthPoints() - format.rightMargin())))
        FDrag = TDrag::Right;
    if (FDrag != TDrag::None)
        return;
    const QList<QTextOption::Tab> tabs = format.tabPositions();
    for (int i = 0; i < tabs.size(); ++i) {
        if (near(XOfPoints(tabs.at(i).position))) {
            FDrag = TDrag::Tab;
            FDragTab = i;
            return;
        }
    }
    // A click on free space sets a tab stop there.
    QList<QTextOption::Tab> more = tabs;
    const double position = std::max(0.0, std::round(PointsOfX(x) / Snap) * Snap);
    more.append(QTextOption::Tab(
        position, FTabKind, FTabKind == QTextOption::DelimiterTab ? QLatin1Char('.') : QChar()));
    std::sort(more.begin(), more.end(),
        [](const QTextOption::Tab& a, const QTextOption::Tab& b) { return a.position < b.position; });
    QTextBlockFormat change;
    change.setTabPositions(more);
    FEditor.textCursor().mergeBlockFormat(change);
    FDrag = TDrag::Tab;
    FDragTab = static_cast<int>(std::find_if(more.begin(), more.end(), [position](const QTextOption::Tab& t) {
        return t.position == position;
    }) - more.begin());
    update();
}

void TRuler::mouseMoveEvent(QMouseEvent* event)
{
    if (FDrag == TDrag::None)
        return;
    const bool off
        = FDrag == TDrag::Tab && (event->position().y() < -10 || event->position().y() > height() + 10);
    Apply(event->position().x(), off);
}

void TRuler::mouseReleaseEvent(QMouseEvent* event)
{
    if (FDrag == TDrag::Tab) {
        const bool off = event->position().y() < -10 || event->position().y() > height() + 10;
        if (off)
            Apply(event->position().x(), true);
    }
    FDrag = TDrag::None;
    FDragTab = -1;
}

void TRuler::Apply(double x, bool remove)
{
    const double points = std::round(PointsOfX(x) / Snap) * Snap;
    QTextCursor cursor = FEditor.textCursor();
    const QTextBlockFormat format = reports::BlockFormatInPoints(cursor.blockFormat());
    QTextBlockFormat change;
    switch (FDrag) {
    case TDrag::First:
        change.setTextIndent(points - format.leftMargin());
        break;
    case TDrag::Left: {
        // The first line stays where it is.
        const double left = std::max(0.0, points);
        change.setLeftMargin(left);
        change.setTextIndent(format.leftMargin() + format.textIndent() - left);
        break;
    }
    case TDrag::Right:
        change.setRightMargin(std::max(0.0, TextWidthPoints() - points));
        break;
    case TDrag::Tab: {
        QList<QTextOption::Tab> tabs = format.tabPositions();
        if (FDragTab < 0 || FDragTab >= tabs.size())
            return;
        if (remove) {
            tabs.removeAt(FDragTab);
            FDrag = TDrag::None;
        } else {
            tabs[FDragTab].position = std::max(0.0, points);
        }
        change.setTabPositions(tabs);
        break;
    }
    case TDrag::None:
        return;
    }
    cursor.mergeBlockFormat(change);
    FEditor.document()->setModified(true);
    update();
}

} // namespace vmr::ui
