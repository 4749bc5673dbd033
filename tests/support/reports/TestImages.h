#pragma once

#include <QByteArray>
#include <QColor>
#include <QSize>
#include <QString>

namespace vmr::testing {

// Saves a picture of one colour to path; format as QImage::save takes it (none: from the suffix).
bool SaveSolidImage(const QString& path, QSize size, const QColor& color, const char* format = nullptr);

// An RTF picture group of a one-pixel PNG shown widthTwips by heightTwips.
QByteArray RtfPicture(int widthTwips, int heightTwips);

} // namespace vmr::testing
