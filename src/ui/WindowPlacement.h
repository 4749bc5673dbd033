#pragma once

#include <QRect>
#include <QSize>
#include <QString>

class QWidget;

// A window's position and size kept in a section of an ini file ("top", "left", "width",
// "height", "maximized").
namespace vmr::ui {

// The stored bounds made to fit the screen: a top or left off the screen (beyond the
// last 40 pixels or negative) becomes 0; for a sizeable window a height or width larger
// than the screen less 40 becomes the screen's, one below a sixth of its height or an
// eighth of its width becomes that.
QRect FitPlacement(const QRect& stored, const QSize& screen, bool sizeable);

// Nothing without a form or without the section. Width and height are taken only for a
// sizeable window and only when stored above 0.
void RestorePlacement(const QString& iniFile, const QString& section, QWidget* form);
// Writes the form's bounds inside its frame (those it returns to when it is maximized) and
// whether it is maximized. Raises common::Exception when the file cannot be written.
void SavePlacement(const QString& iniFile, const QString& section, QWidget* form);

} // namespace vmr::ui
