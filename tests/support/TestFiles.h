#pragma once

#include <QByteArray>
#include <QString>

namespace vmr::testing {

// The whole file, or the empty array when it cannot be read.
QByteArray ReadAll(const QString& path);

// Writes data to path; a failure is recorded on the running test.
void WriteAll(const QString& path, const QByteArray& data);

} // namespace vmr::testing
