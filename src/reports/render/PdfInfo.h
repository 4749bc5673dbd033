#pragma once

#include <QByteArray>
#include <QString>

namespace vmr::reports {

// An incremental update to append to a finished PDF: a new document information dictionary
// with these values. Qt's writer names itself as the producer and has no author; the update
// replaces that without rewriting the file. Empty when pdf has no readable trailer.
QByteArray PdfInfoUpdate(
    const QByteArray& pdf, const QString& producer, const QString& author, const QString& title);

} // namespace vmr::reports
