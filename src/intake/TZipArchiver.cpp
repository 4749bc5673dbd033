#include "intake/TZipArchiver.h"

#include "common/FileUtils.h"
#include "common/TemporaryFiles.h"
#include "intake/IntakeErrors.h"
#include "intake/IntakeSettings.h"
#include "intake/TArchiverEvents.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <unistd.h>
#include <variant>
#include <vector>
#include <zip.h>

namespace vmr::intake {

namespace {

constexpr qint64 ChunkSize = 256 * 1024;
constexpr quint32 UnixTypeMask = 0170000;
constexpr quint32 UnixSymbolicLink = 0120000;

using TFailure = TZipArchiver::TFailure;

struct TEntryFailure {
    TFailure Code;
    QString Text;
};

struct TEntryPath {
    QStringList Components; // relative to the target folder, never "." or ".."
    bool IsFolder = false;
    bool Renamed = false; // leading dots were dropped
};

// An entry left out on purpose, with the note why.
struct TEntrySkip {
    QString Text;
};

QString LibraryErrorText(int code)
{
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromLocal8Bit(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

QString Quoted(const QString& name)
{
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// Names are judged by their components, "\" counting as a separator as on Windows; a
// component of dots only ("..", "...") is refused rather than interpreted.
std::variant<TEntryPath, TEntryFailure, TEntrySkip> ParseEntryName(const QString& name)
{
    static const QRegularExpression separators(QStringLiteral("[/\\\\]"));
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    static const QRegularExpression dotsOnly(QStringLiteral("^\\.{2,}$"));
    const TEntryFailure unsafe{TFailure::UnsafeName,
        QStringLiteral("Entry %1 would be written outside the target folder").arg(Quoted(name))};
    if (name.isEmpty())
        return TEntryFailure{
            TFailure::EmptyName, QStringLiteral("An entry of the archive has an empty name")};
    if (name.startsWith(QLatin1Char('/')) || name.startsWith(QLatin1Char('\\'))
        || drive.match(name).hasMatch())
        return unsafe;
    TEntryPath path;
    path.IsFolder = name.endsWith(QLatin1Char('/')) || name.endsWith(QLatin1Char('\\'));
    const QStringList components = name.split(separators, Qt::SkipEmptyParts);
    for (const QString& component : components) {
        if (dotsOnly.match(component).hasMatch())
            return unsafe;
        if (component == QLatin1String("__MACOSX") || component.startsWith(QLatin1String("._")))
            return TEntrySkip{
                QStringLiteral("Skipped %1: Mac resource data, not a report").arg(Quoted(name))};
        if (component == QLatin1String("."))
            continue;
        // A hidden file would never show in the report list.
        qsizetype dots = 0;
        while (component.at(dots) == QLatin1Char('.'))
            ++dots;
        path.Renamed = path.Renamed || dots > 0;
        path.Components.append(component.mid(dots));
    }
    if (path.Components.isEmpty())
        return TEntryFailure{
            TFailure::EmptyName, QStringLiteral("Entry %1 names no file or folder").arg(Quoted(name))};
    return path;
}

quint32 Little(const QByteArray& bytes, qsizetype at, int size)
{
    quint32 value = 0;
    for (int i = size - 1; i >= 0; --i)
        value = (value << 8) | quint8(bytes.at(at + i));
    return value;
}

quint64 Little64(const QByteArray& bytes, qsizetype at)
{
    return quint64(Little(bytes, at, 4)) | (quint64(Little(bytes, at + 4, 4)) << 32);
}

// The names as the archive's central directory stores them, in libzip's index order; empty
// when the directory cannot be read here (libzip then judges the archive on its own).
QList<QByteArray> StoredNames(const QString& archivePath)
{
    QFile file(archivePath);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 22)
        return {};
    const qint64 tailSize = qMin<qint64>(file.size(), 65535 + 22 + 20);
    file.seek(file.size() - tailSize);
    const QByteArray tail = file.read(tailSize);
    const qsizetype end = tail.lastIndexOf(QByteArrayLiteral("PK\x05\x06"));
    if (end < 0 || end + 22 > tail.size())
        return {};
    quint64 count = Little(tail, end + 10, 2);
    quint64 size = Little(tail, end + 12, 4);
    quint64 offset = Little(tail, end + 16, 4);
    if ((count == 0xFFFF || offset == 0xFFFFFFFF) && end >= 20
        && tail.mid(end - 20, 4) == QByteArrayLiteral("PK\x06\x07")) {
        const quint64 record64 = Little64(tail, end - 20 + 8);
        if (record64 > quint64(file.size()) || !file.seek(qint64(record64)))
            return {};
        const QByteArray record = file.read(56);
        if (record.size() < 56 || !record.startsWith(QByteArrayLiteral("PK\x06\x06")))
            return {};
        count = Little64(record, 32);
        size = Little64(record, 40);
        offset = Little64(record, 48);
    }
    if (size > quint64(file.size()) || offset > quint64(file.size()) || !file.seek(qint64(offset)))
        return {};
    const QByteArray directory = file.read(qint64(size));
    QList<QByteArray> names;
    qsizetype at = 0;
    while (quint64(names.size()) < count && at + 46 <= directory.size()
        && directory.mid(at, 4) == QByteArrayLiteral("PK\x01\x02")) {
        const qsizetype nameSize = Little(directory, at + 28, 2);
        const qsizetype extraSize = Little(directory, at + 30, 2);
        const qsizetype commentSize = Little(directory, at + 32, 2);
        names.append(directory.mid(at + 46, nameSize));
        at += 46 + nameSize + extraSize + commentSize;
    }
    return quint64(names.size()) == count ? names : QList<QByteArray>();
}

// The name with its control characters written as \xNN, for messages.
QString ShownName(const QByteArray& stored)
{
    QByteArray shown;
    for (const char c : stored) {
        if (quint8(c) < 0x20 || quint8(c) == 0x7F)
            shown += "\\x" + QByteArray::number(quint8(c), 16).rightJustified(2, '0').toUpper();
        else
            shown += c;
    }
    return QString::fromUtf8(shown);
}

bool Inside(const QString& root, const QString& canonicalPath)
{
    return canonicalPath == root || canonicalPath.startsWith(root + QLatin1Char('/'));
}

// Creates the folders one by one below root; an existing one (a link perhaps) must resolve
// inside root, so nothing is ever created outside it. The empty text when it cannot be done.
std::optional<QString> MakeFolderInside(const QString& root, const QStringList& components, QString& problem)
{
    QString folder = root;
    for (const QString& component : components) {
        folder += QLatin1Char('/') + component;
        const QFileInfo info(folder);
        if (info.exists() || info.isSymLink()) {
            if (!info.isDir() || !Inside(root, info.canonicalFilePath())) {
                problem = info.isDir() ? QString() : QStringLiteral("is not a folder");
                return std::nullopt;
            }
        } else if (!QDir().mkdir(folder)) {
            problem = QStringLiteral("cannot be created");
            return std::nullopt;
        }
    }
    return folder;
}

struct TZipFileCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// Removes the temporary file unless it was renamed into place.
struct TTemporaryFile {
    QFile File;
    bool Kept = false;
    ~TTemporaryFile()
    {
        if (!Kept) {
            File.close();
            File.remove();
        }
    }
};

} // namespace

struct TZipArchiver::TRun {
    TArchiverEvents& Events;
    QString Root;
    QSet<QString> Files;
    qint64 Written = 0;
    std::vector<char> Buffer;

    void Fail(const QString& name, int code, const QString& text)
    {
        Events.ArchiverProcessFileFailure(name, code, text);
    }
    void Fail(const QString& name, TFailure code, const QString& text) { Fail(name, int(code), text); }
};

TZipArchiver::TZipArchiver() : FSizeLimit(ArchiveSizeLimit())
{
}

TZipArchiver::~TZipArchiver()
{
    Close();
}

void TZipArchiver::Open(const QString& archivePath, const QString& targetFolder)
{
    Close();
    FArchivePath = archivePath;
    FTargetFolder = targetFolder;
    if (!common::FileFound(archivePath))
        return;
    int code = 0;
    FArchive = zip_open(QFile::encodeName(archivePath).constData(), ZIP_RDONLY, &code);
    if (!FArchive)
        throw EZipError(LibraryErrorText(code));
    FControlNames.clear();
    const QList<QByteArray> stored = StoredNames(archivePath);
    for (qsizetype i = 0; i < stored.size(); ++i)
        if (std::any_of(stored[i].begin(), stored[i].end(),
                [](char c) { return quint8(c) < 0x20 || quint8(c) == 0x7F; }))
            FControlNames.insert(quint64(i), ShownName(stored[i]));
}

void TZipArchiver::Close()
{
    if (FArchive) {
        zip_discard(FArchive);
        FArchive = nullptr;
    }
}

void TZipArchiver::ExtractAll(TArchiverEvents& events)
{
    if (!FArchive)
        return;
    const zip_int64_t count = zip_get_num_entries(FArchive, 0);
    if (count <= 0)
        return;
    if (!QDir().mkpath(FTargetFolder))
        throw EZipError(QStringLiteral("Unable to create directory: ") + FTargetFolder);
    TRun run{events, QFileInfo(FTargetFolder).canonicalFilePath(), {}, 0, std::vector<char>(ChunkSize)};
    for (zip_int64_t i = 0; i < count; ++i) {
        if (!ExtractEntry(run, quint64(i)))
            return;
        events.ArchiverOverallProgress(100.0 * double(i + 1) / double(count));
    }
}

bool TZipArchiver::ExtractEntry(TRun& run, quint64 index)
{
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(FArchive, index, 0, &stat) != 0) {
        run.Fail(QString(), zip_error_code_zip(zip_get_error(FArchive)),
            QString::fromLocal8Bit(zip_strerror(FArchive)));
        return true;
    }
    const QString name = (stat.valid & ZIP_STAT_NAME) ? QString::fromUtf8(stat.name) : QString();
    if (const auto control = FControlNames.constFind(index); control != FControlNames.constEnd()) {
        run.Fail(*control, TFailure::ControlCharacter,
            QStringLiteral("Entry %1 has a control character in its name and is unsafe")
                .arg(Quoted(*control)));
        return true;
    }
    const auto parsed = ParseEntryName(name);
    if (const auto* failure = std::get_if<TEntryFailure>(&parsed)) {
        run.Fail(name, failure->Code, failure->Text);
        return true;
    }
    if (const auto* skip = std::get_if<TEntrySkip>(&parsed)) {
        run.Events.ArchiverNote(name, skip->Text);
        return true;
    }
    const TEntryPath& path = std::get<TEntryPath>(parsed);

    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(FArchive, index, 0, &system, &attributes) == 0
        && system == ZIP_OPSYS_UNIX && ((attributes >> 16) & UnixTypeMask) == UnixSymbolicLink) {
        run.Fail(
            name, TFailure::SymbolicLink, QStringLiteral("Entry %1 is a symbolic link").arg(Quoted(name)));
        return true;
    }
    const QString key = path.Components.join(QLatin1Char('/'));
    if (!path.IsFolder) {
        if (run.Files.contains(key)) {
            run.Fail(name, TFailure::DuplicateName,
                QStringLiteral("Entry %1 appears twice in the archive").arg(Quoted(name)));
            return true;
        }
        run.Files.insert(key);
    }
    if ((stat.valid & ZIP_STAT_ENCRYPTION_METHOD) && stat.encryption_method != ZIP_EM_NONE) {
        run.Events.ArchiverPassword(name);
        return true;
    }

    QString problem;
    const QStringList folders
        = path.IsFolder ? path.Components : path.Components.mid(0, path.Components.size() - 1);
    const std::optional<QString> folder = MakeFolderInside(run.Root, folders, problem);
    if (!folder) {
        if (problem.isEmpty())
            run.Fail(name, TFailure::UnsafeName,
                QStringLiteral("Entry %1 would be written outside the target folder").arg(Quoted(name)));
        else
            run.Fail(name, TFailure::WriteFailed,
                QStringLiteral("The folder of entry %1 %2").arg(Quoted(name), problem));
        return true;
    }
    if (path.IsFolder)
        return run.Events.ArchiverFileProgress(name, 100.0);
    if (path.Renamed)
        run.Events.ArchiverNote(name,
            QStringLiteral("Entry %1 unpacked as %2")
                .arg(Quoted(name), Quoted(path.Components.join(QLatin1Char('/')))));

    const qint64 declared
        = (stat.valid & ZIP_STAT_SIZE) ? qint64(qMin<zip_uint64_t>(stat.size, 1ull << 62)) : 0;
    const qint64 modified = (stat.valid & ZIP_STAT_MTIME) ? qint64(stat.mtime) : -1;
    return WriteEntry(
        run, index, name, *folder + QLatin1Char('/') + path.Components.last(), declared, modified);
}

bool TZipArchiver::WriteEntry(
    TRun& run, quint64 index, const QString& name, const QString& path, qint64 declared, qint64 modified)
{
    const auto tooLarge = [&] {
        run.Fail(name, TFailure::TooLarge,
            QStringLiteral("Entry %1 is larger than the archive size limit of %2 bytes")
                .arg(Quoted(name))
                .arg(FSizeLimit));
    };
    if (declared > FSizeLimit - run.Written) {
        tooLarge();
        return true;
    }
    std::unique_ptr<zip_file_t, TZipFileCloser> source(zip_fopen_index(FArchive, index, 0));
    if (!source) {
        run.Fail(name, zip_error_code_zip(zip_get_error(FArchive)),
            QString::fromLocal8Bit(zip_strerror(FArchive)));
        return true;
    }

    // Hidden and unique, in the entry's own folder so that the rename stays on one disk;
    // unbuffered, so that a full disk is reported by the write that found it.
    TTemporaryFile temporary;
    const QString folder = QFileInfo(path).path();
    for (int attempt = 0; attempt < 16 && !temporary.File.isOpen(); ++attempt) {
        temporary.File.setFileName(folder + QLatin1Char('/') + common::TemporaryFileName());
        temporary.File.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered);
    }
    if (!temporary.File.isOpen()) {
        temporary.Kept = true; // nothing was created
        run.Fail(name, TFailure::WriteFailed,
            QStringLiteral("Cannot write %1: %2").arg(Quoted(path), temporary.File.errorString()));
        return true;
    }

    qint64 written = 0;
    if (!run.Events.ArchiverFileProgress(name, declared > 0 ? 0.0 : 100.0))
        return false;
    for (;;) {
        const zip_int64_t got = zip_fread(source.get(), run.Buffer.data(), run.Buffer.size());
        if (got < 0) {
            zip_error_t* error = zip_file_get_error(source.get());
            run.Fail(name, zip_error_code_zip(error), QString::fromLocal8Bit(zip_error_strerror(error)));
            return true;
        }
        if (got == 0)
            break;
        written += got;
        if (written > declared) {
            run.Fail(name, TFailure::TooLarge,
                QStringLiteral("Entry %1 holds more data than it declares").arg(Quoted(name)));
            return true;
        }
        errno = 0;
        if (temporary.File.write(run.Buffer.data(), got) != got) {
            // QFile calls a full disk an unknown error.
            const QString reason = errno != 0 ? common::ErrnoText(errno) : temporary.File.errorString();
            run.Fail(
                name, TFailure::WriteFailed, QStringLiteral("Cannot write %1: %2").arg(Quoted(path), reason));
            return true;
        }
        if (!run.Events.ArchiverFileProgress(name, 100.0 * double(written) / double(declared)))
            return false;
    }
    if (written < declared) {
        run.Fail(name, TFailure::Damaged,
            QStringLiteral("Entry %1 holds less data than it declares").arg(Quoted(name)));
        return true;
    }
    if (const int code = zip_fclose(source.release()); code != 0) {
        run.Fail(name, code, LibraryErrorText(code));
        return true;
    }
    if (modified >= 0)
        temporary.File.setFileTime(
            QDateTime::fromSecsSinceEpoch(modified), QFileDevice::FileModificationTime);
    if (::fsync(temporary.File.handle()) != 0) {
        run.Fail(name, TFailure::WriteFailed,
            QStringLiteral("Cannot write %1: %2").arg(Quoted(path), common::ErrnoText(errno)));
        return true;
    }
    temporary.File.close();
    std::error_code error;
    if (temporary.File.error() == QFileDevice::NoError)
        std::filesystem::rename(QFile::encodeName(temporary.File.fileName()).toStdString(),
            QFile::encodeName(path).toStdString(), error);
    if (temporary.File.error() != QFileDevice::NoError || error) {
        const QString reason = error ? QString::fromLocal8Bit(error.message()) : temporary.File.errorString();
        run.Fail(
            name, TFailure::WriteFailed, QStringLiteral("Cannot write %1: %2").arg(Quoted(path), reason));
        return true;
    }
    temporary.Kept = true;
    run.Written += written;
    return true;
}

} // namespace vmr::intake
