#pragma once

#include <QFont>
#include <QIcon>
#include <QPixmap>
#include <QStyle>

namespace vmr::ui {

// The program's own picture: an envelope over a page, drawn so it needs no image file.
QPixmap ProgramPicture(int size);
QIcon ProgramIcon();

// An icon of the desktop's theme, else the style's own.
QIcon ThemeIcon(const QString& name, QStyle::StandardPixmap fallback);
// A glyph drawn in the window's text colour: reads as enabled whatever the icon theme.
QIcon GlyphIcon(const QString& glyph, const QFont& font = QFont());

} // namespace vmr::ui
