// Attachment intake speed against the plain tools: decrypting a 200 MB attachment against
// cat of the same file, and extracting a 200-entry archive against Info-ZIP unzip. Both
// sides read and write in the same folder, a RAM disk by default, and the best of a few
// runs counts.
//
//   bench_intake [FOLDER]        (default /dev/shm)

#include "common/Exception.h"
#include "intake/Cipher.h"
#include "intake/IntakeSettings.h"
#include "intake/TArchiveExtractor.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <cstdio>
#include <functional>

using namespace vmr::intake;

namespace {

constexpr int Runs = 5;
constexpr qint64 AttachmentBytes = 200 * 1000 * 1000;
constexpr int ArchiveEntries = 200;

double BestSeconds(const std::function<void()>& prepare, const std::function<void()>& work)
{
    double best = 1e30;
    for (int run = 0; run < Runs; ++run) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        work();
        best = qMin(best, double(timer.nsecsElapsed()) / 1e9);
    }
    return best;
}

void RunTool(const QString& program, const QStringList& args, const QString& outputFile = QString())
{
    QProcess process;
    if (!outputFile.isEmpty())
        process.setStandardOutputFile(outputFile);
    process.start(program, args);
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        throw vmr::common::Exception(program + QStringLiteral(" failed"));
}

void WriteRandomFile(const QString& path, qint64 size)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw vmr::common::Exception(file.errorString());
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (qint64 done = 0; done < size; done += chunk.size()) {
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(chunk.data()), chunk.size() / 4);
        file.write(chunk.constData(), qMin<qint64>(chunk.size(), size - done));
    }
}

// Text much like a transcribed report, different in every file.
QByteArray ReportText(int number)
{
    static const char* words[] = {"patient", "presents", "with", "history", "of", "pain", "left", "right",
        "knee", "normal", "exam", "follow", "up", "in", "two", "weeks"};
    QByteArray text = "{\\rtf1\\ansi\\deff0 {\\fonttbl{\\f0 Arial;}}\\f0\\fs20 Report "
        + QByteArray::number(number) + "\\par ";
    for (int i = 0; i < 2500; ++i)
        text += QByteArray(words[QRandomGenerator::global()->bounded(16)]) + (i % 12 == 11 ? "\\par " : " ");
    return text + "}";
}

void Report(const char* what, double ours, double theirs, const char* tool, double megabytes)
{
    std::printf("%-34s velmora %8.3f s", what, ours);
    if (megabytes > 0)
        std::printf(" (%7.0f MB/s)", megabytes / ours);
    std::printf("   %-6s %8.3f s", tool, theirs);
    if (megabytes > 0)
        std::printf(" (%7.0f MB/s)", megabytes / theirs);
    std::printf("   ratio %.2f\n", theirs / ours);
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QString base = app.arguments().value(1, QStringLiteral("/dev/shm"));
    QDir dir(base + QStringLiteral("/velmora-bench-") + QString::number(app.applicationPid()));
    if (!dir.mkpath(QStringLiteral(".")))
        return 1;
    try {
        // A throw-away key of this run only.
        QByteArray key(16, Qt::Uninitialized);
        QRandomGenerator::global()->fillRange(reinterpret_cast<quint32*>(key.data()), 4);
        qputenv(AttachmentKeyVariable, key.toHex());

        const QString plain = dir.filePath(QStringLiteral("plain.zip"));
        const QString attachment = dir.filePath(QStringLiteral("attachment.bfe"));
        const QString output = dir.filePath(QStringLiteral("out"));
        WriteRandomFile(plain, AttachmentBytes);
        EncryptFile(plain, attachment);
        QFile::remove(plain);
        const auto removeOutput = [&] { QFile::remove(output); };
        const double decrypt = BestSeconds(removeOutput, [&] { DecryptFile(attachment, output); });
        const double cat
            = BestSeconds(removeOutput, [&] { RunTool(QStringLiteral("cat"), {attachment}, output); });
        Report("decrypt 200 MB attachment", decrypt, cat, "cat", AttachmentBytes / 1e6);
        QFile::remove(attachment);
        removeOutput();

        QDir sources(dir.filePath(QStringLiteral("reports")));
        sources.mkpath(QStringLiteral("sub"));
        for (int i = 0; i < ArchiveEntries; ++i) {
            QFile file(sources.filePath((i % 4 == 0 ? QStringLiteral("sub/") : QString())
                + QStringLiteral("report") + QString::number(i) + QStringLiteral(".rtf")));
            file.open(QIODevice::WriteOnly);
            file.write(ReportText(i));
        }
        const QString archive = dir.filePath(QStringLiteral("reports.zip"));
        QProcess zip;
        zip.setWorkingDirectory(sources.path());
        zip.start(QStringLiteral("zip"),
            {QStringLiteral("-q"), QStringLiteral("-r"), archive, QStringLiteral(".")});
        zip.waitForFinished(-1);
        const QString target = dir.filePath(QStringLiteral("target"));
        const auto clearTarget = [&] { QDir(target).removeRecursively(); };
        const double ours = BestSeconds(clearTarget, [&] {
            TArchiveExtractor extractor;
            extractor.OpenZip(archive, target, false);
            extractor.ExtractAll();
        });
        const double unzip = BestSeconds(clearTarget, [&] {
            RunTool(QStringLiteral("unzip"),
                {QStringLiteral("-q"), QStringLiteral("-o"), archive, QStringLiteral("-d"), target});
        });
        Report("extract 200-entry archive", ours, unzip, "unzip", 0);
    } catch (const vmr::common::Exception& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.Message()));
        dir.removeRecursively();
        return 1;
    }
    dir.removeRecursively();
    return 0;
}
