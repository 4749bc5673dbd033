#pragma once

#include <QByteArray>
#include <QString>

// Files that hold a secret (the attachment key, a database password). One policy wherever
// such a file is read: it may carry no permission bits for "others" (0600, or 0640 with a
// group such as velmora), as ssh asks of a private key; otherwise it is refused with how
// to fix it. Nothing here ever puts the secret into a message.
namespace vmr::common {

// Raises Exception when path cannot be examined or others may read, write or run it;
// what names the secret in the message ("the attachment key").
void CheckSecretFileMode(const QString& path, const QString& what);

// The file's first line without surrounding blanks, after CheckSecretFileMode; at most
// maxBytes are read (a secret is one short line).
QByteArray ReadSecretFile(const QString& path, const QString& what, qint64 maxBytes = 4096);

// Writes data under a temporary name with the given mode (0600 or 0640), syncs it and
// renames it over path; the file never exists with a wider mode. Raises Exception.
void WriteSecretFile(const QString& path, const QByteArray& data, int mode);

} // namespace vmr::common
