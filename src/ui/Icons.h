#pragma once

#include <QIcon>
#include <QPixmap>
#include <QStyle>

namespace vmr::ui {

// The program's own picture: an envelope over a page, drawn so it needs no image file.
QPixmap ProgramPicture(int size);
QIcon ProgramIcon();

// An icon of the desktop's theme, else the style's own.
QIcon ThemeIcon(const QString& name, QStyle::StandardPixmap fallback);

} // namespace vmr::ui
