#pragma once

#include <QString>
#include <QTextCursor>

namespace vmr::reports {

// Inserts the picture file at the cursor at its own resolution (96 dpi when it has none):
// linked, the file name is kept; embedded, its bytes (PNG and JPEG as they are, other
// formats as PNG). Raises common::Exception when the file is not a readable picture.
void InsertPictureFile(QTextCursor& cursor, const QString& path, bool linked);

} // namespace vmr::reports
