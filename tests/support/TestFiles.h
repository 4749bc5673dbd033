#pragma once

#include <QByteArray>
#include <QString>

namespace vmr::testing {

// The whole file, or the empty array when it cannot be read.
QByteArray ReadAll(const QString& path);

// Writes data to path; a failure is recorded on the running test.
void WriteAll(const QString& path, const QByteArray& data);

// The permission bits of path (with set-id and sticky bits), -1 when it does not exist.
int FileMode(const QString& path);

} // namespace vmr::testing
