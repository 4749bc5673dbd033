#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace vmr::testing {

// The whole file, or the empty array when it cannot be read.
QByteArray ReadAll(const QString& path);

// Writes data to path; a failure is recorded on the running test.
void WriteAll(const QString& path, const QByteArray& data);

// Every file and folder below folder, hidden ones too, sorted, folders ending in "/" (a
// link to a folder does not).
QStringList FileTree(const QString& folder);

// The permission bits of path (with set-id and sticky bits), -1 when it does not exist.
int FileMode(const QString& path);

} // namespace vmr::testing
