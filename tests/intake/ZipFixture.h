#pragma once

// Builds ZIP archives for the extraction tests, including the malformed kinds a sender
// should never make (names leaving the folder, links, repeated names, lying sizes).

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QTemporaryDir>
#include <zip.h>

namespace vmr::testing {

struct TZipEntry {
    QByteArray Name;
    QByteArray Data;
    bool Encrypted = false;
    bool SymbolicLink = false;
    bool Stored = false;
};

inline QByteArray MakeZip(const QList<TZipEntry>& entries)
{
    QTemporaryDir dir;
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("fixture.zip")));
    int error = 0;
    zip_t* archive = zip_open(path.constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        return QByteArray();
    // libzip refuses a repeated name: such an entry is added under a stand-in of the same
    // length and renamed in the bytes afterwards.
    QList<QPair<QByteArray, QByteArray>> renames;
    QList<QByteArray> used;
    for (const TZipEntry& entry : entries) {
        QByteArray name = entry.Name;
        if (used.contains(name)) {
            name[name.size() - 1] = char('0' + renames.size());
            renames.append({name, entry.Name});
        }
        used.append(name);
        zip_source_t* source
            = zip_source_buffer(archive, entry.Data.constData(), zip_uint64_t(entry.Data.size()), 0);
        const zip_int64_t index = zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8);
        if (index < 0) {
            zip_source_free(source);
            zip_discard(archive);
            return QByteArray();
        }
        const zip_uint64_t at = zip_uint64_t(index);
        zip_file_set_mtime(archive, at, 1767323040, 0);
        if (entry.Stored)
            zip_set_file_compression(archive, at, ZIP_CM_STORE, 0);
        if (entry.Encrypted)
            zip_file_set_encryption(archive, at, ZIP_EM_TRAD_PKWARE, "secret");
        if (entry.SymbolicLink)
            zip_file_set_external_attributes(archive, at, 0, ZIP_OPSYS_UNIX, 0120777u << 16);
    }
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        return QByteArray();
    }
    QFile file(dir.filePath(QStringLiteral("fixture.zip")));
    QByteArray bytes = file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    for (const auto& [from, to] : renames)
        bytes.replace(from, to);
    return bytes;
}

// Sets the uncompressed size an entry declares, in its local header and in the directory.
inline void SetDeclaredSize(QByteArray& zip, const QByteArray& name, quint32 size)
{
    const auto patch = [&](const QByteArray& signature, int nameAt, int sizeAt) {
        for (qsizetype at = zip.indexOf(signature); at >= 0; at = zip.indexOf(signature, at + 1))
            if (zip.mid(at + nameAt, name.size()) == name)
                for (int i = 0; i < 4; ++i)
                    zip[at + sizeAt + i] = char(size >> (8 * i));
    };
    patch(QByteArrayLiteral("PK\x03\x04"), 30, 22);
    patch(QByteArrayLiteral("PK\x01\x02"), 46, 24);
}

} // namespace vmr::testing
