#include "ui/Icons.h"

#include <QApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

namespace vmr::ui {

QPixmap ProgramPicture(int size)
{
    QPixmap pixmap(size, size);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(size / 64.0, size / 64.0);

    QLinearGradient tile(0, 0, 0, 64);
    tile.setColorAt(0, QColor(0x3a, 0x7b, 0xc8));
    tile.setColorAt(1, QColor(0x1f, 0x4e, 0x8c));
    painter.setPen(Qt::NoPen);
    painter.setBrush(tile);
    painter.drawRoundedRect(QRectF(2, 2, 60, 60), 12, 12);

    // The report page.
    painter.setBrush(QColor(0xfa, 0xfa, 0xf7));
    painter.drawRect(QRectF(18, 10, 28, 34));
    painter.setPen(QPen(QColor(0x9a, 0xa7, 0xb8), 2));
    for (int y = 17; y <= 31; y += 5)
        painter.drawLine(QLineF(23, y, 41, y));

    // The envelope in front of it.
    painter.setPen(QPen(QColor(0x1f, 0x4e, 0x8c), 1.5));
    painter.setBrush(QColor(0xff, 0xd8, 0x6b));
    painter.drawRect(QRectF(12, 30, 40, 24));
    QPainterPath flap;
    flap.moveTo(12, 30);
    flap.lineTo(32, 44);
    flap.lineTo(52, 30);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(flap);
    return pixmap;
}

QIcon ProgramIcon()
{
    QIcon icon;
    for (int size : {16, 24, 32, 48, 64, 128})
        icon.addPixmap(ProgramPicture(size));
    return icon;
}

QIcon ThemeIcon(const QString& name, QStyle::StandardPixmap fallback)
{
    if (QIcon::hasThemeIcon(name))
        return QIcon::fromTheme(name);
    return QApplication::style()->standardIcon(fallback);
}

QIcon GlyphIcon(const QString& glyph, const QFont& font)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setPen(QApplication::palette().color(QPalette::WindowText));
    QFont drawn = font;
    drawn.setPixelSize(glyph.size() > 2 ? 14 : 22);
    painter.setFont(drawn);
    painter.drawText(pixmap.rect(), Qt::AlignCenter, glyph);
    return QIcon(pixmap);
}

} // namespace vmr::ui
