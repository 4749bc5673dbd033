// The inbox watch under a morning's load: 100 attachments of 20 reports each dropped into
// the inbox at once (renamed in from a folder beside it), the time until the watch has
// processed them all and the process's peak memory; then the watch's processor time over
// an idle spell. Every report unpacked is journaled, as in the program.
//
//   bench_watch [FOLDER [IDLE_SECONDS]]      (default /dev/shm, 60)

#include "common/Exception.h"
#include "data/TPrintJournal.h"
#include "intake/Cipher.h"
#include "intake/IntakeSettings.h"
#include "intake/TInboxWatch.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <cstdio>
#include <memory>
#include <sys/resource.h>
#include <zip.h>

using namespace vmr::intake;

namespace {

constexpr int Attachments = 100;
constexpr int ReportsEach = 20;

// Sixty \par lines of about 65 bytes make each report some 4 KB of RTF. The attachment and report
// numbers in every line keep the texts of different reports from being identical.
QByteArray Report(int attachment, int report)
{
    QByteArray text = "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 ";
    for (int line = 0; line < 60; ++line)
        text += "Report " + QByteArray::number(attachment) + "/" + QByteArray::number(report)
            + ": findings within normal limits, no acute process.\\par ";
    return text + "}";
}

void MakeArchive(const QString& path, int attachment)
{
    int error = 0;
    zip_t* archive = zip_open(QFile::encodeName(path).constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    if (!archive)
        throw vmr::common::Exception(QStringLiteral("zip_open failed"));
    // zip_source_buffer neither copies the bytes nor, with its last argument 0, frees them, and
    // libzip reads them only in zip_close. So this list has to hold every report until the archive
    // is closed.
    QList<QByteArray> contents;
    for (int report = 0; report < ReportsEach; ++report)
        contents.append(Report(attachment, report));
    for (int report = 0; report < ReportsEach; ++report) {
        // The attachment number in the name keeps reports of different archives apart: report 7 of
        // attachment 3 is a3_r7.rtf, and no other archive holds that name.
        const QByteArray name
            = "a" + QByteArray::number(attachment) + "_r" + QByteArray::number(report) + ".rtf";
        zip_source_t* source = zip_source_buffer(
            archive, contents[report].constData(), zip_uint64_t(contents[report].size()), 0);
        if (zip_file_add(archive, name.constData(), source, ZIP_FL_ENC_UTF_8) < 0)
            throw vmr::common::Exception(QStringLiteral("zip_file_add failed"));
    }
    if (zip_close(archive) != 0)
        throw vmr::common::Exception(QStringLiteral("zip_close failed"));
}

long PeakKilobytes()
{
    rusage usage{};
    // ru_maxrss is the highest resident size since the process began, in KiB on Linux, and never
    // falls again. A second reading therefore shows a later peak only if it rose above the earlier
    // one.
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

double ProcessorSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // User and system time of the whole process, all threads included. With 2 s 300000 µs of user
    // time and 1 s 450000 µs of system time, this gives 3 + 0.75 = 3.75.
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const QString base = args.size() > 1 ? args[1] : QStringLiteral("/dev/shm");
    const int idleSeconds = args.size() > 2 ? args[2].toInt() : 60;
    // Set before the first archive is encrypted and before the watch is made, so that both run
    // under the same environment.
    qputenv(AttachmentKeyVariable, "5F3C8A1E9B7D20C4E6A8F1B3D5C7E9A2");
    try {
        // Qt replaces the XXXXXX to get an unused folder and removes the folder with its contents
        // when root goes out of scope. The default base is held in memory, which keeps disk speed
        // out of the figures.
        QTemporaryDir root(base + QStringLiteral("/bench_watch-XXXXXX"));
        const QDir email(root.filePath(QStringLiteral("email")));
        const QString staging = root.filePath(QStringLiteral("staging"));
        const QString inbox = email.filePath(QStringLiteral("inbox"));
        QDir().mkpath(staging);
        QDir().mkpath(inbox);
        for (int i = 0; i < Attachments; ++i) {
            // Each round reuses the name a.zip and deletes it once encrypted, so only 0.bfe to
            // 99.bfe remain in the staging folder.
            const QString archive = staging + QStringLiteral("/a.zip");
            MakeArchive(archive, i);
            EncryptFile(archive, staging + QStringLiteral("/%1.bfe").arg(i));
            QFile::remove(archive);
        }
        const std::unique_ptr<vmr::data::TPrintJournal> journal
            = vmr::data::TPrintJournal::OpenLocal(root.filePath(QStringLiteral("journal")));
        vmr::data::SetPrintJournal(journal.get());
        // Taken after the archives are built, so their cost is already in this peak and is not put
        // down to the watch.
        const long peakBefore = PeakKilobytes();

        TInboxWatch watch(
            inbox, {email.filePath(QStringLiteral("temp")), email.filePath(QStringLiteral("reports"))});
        int processed = 0;
        int failed = 0;
        QElapsedTimer timer;
        // Successes and failures count together towards the end: 97 processed and 3 failed make
        // 100 and leave the event loop. Without the failures in the sum, one bad attachment would
        // keep the loop running for good.
        QObject::connect(&watch, &TInboxWatch::Processed, &app, [&] {
            if (++processed + failed == Attachments)
                app.quit();
        });
        QObject::connect(&watch, &TInboxWatch::Failed, &app, [&](const QString&, const QString& message) {
            std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
            if (processed + ++failed == Attachments)
                app.quit();
        });
        watch.Start();
        timer.start();
        // Both folders lie under the same root, so each rename is a single step within one file
        // system, and the inbox never shows a half-written file.
        for (int i = 0; i < Attachments; ++i)
            QFile::rename(
                staging + QStringLiteral("/%1.bfe").arg(i), inbox + QStringLiteral("/%1.bfe").arg(i));
        app.exec();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        const qsizetype reports
            = QDir(email.filePath(QStringLiteral("reports"))).entryList(QDir::Files).size();
        std::printf("%d attachments of %d reports dropped at once: %d processed, %d failed, %lld reports, "
                    "%.2f s until all were processed (%.2f s of that is the %d ms settle time)\n",
            Attachments, ReportsEach, processed, failed, static_cast<long long>(reports), seconds,
            TInboxWatch::SettleMs / 1000.0, TInboxWatch::SettleMs);
        vmr::data::TJournalFilter all;
        // Counted from the journal, apart from the files counted above. If every attachment went
        // through, 100 times 20 gives 2000.
        qsizetype extracted = 0;
        for (const vmr::data::TJournalRow& row : journal->Rows(all))
            extracted += row.Kind == QLatin1String("extracted") ? 1 : 0;
        std::printf("journaled: %lld reports unpacked\n", static_cast<long long>(extracted));
        std::printf("peak memory: %ld KiB (%ld KiB before the watch started)\n", PeakKilobytes(), peakBefore);

        // Read after the load is done, so that only the second run of the event loop counts. The
        // watch is still alive then, and the timer ends the spell.
        const double before = ProcessorSeconds();
        QTimer::singleShot(idleSeconds * 1000, &app, &QCoreApplication::quit);
        app.exec();
        std::printf("idle watch over %d s: %.3f s of processor time (%.3f %%)\n", idleSeconds,
            ProcessorSeconds() - before, 100.0 * (ProcessorSeconds() - before) / idleSeconds);
        // The journal belongs to this block, so the shared pointer is cleared before the journal
        // is destroyed.
        vmr::data::SetPrintJournal(nullptr);
    } catch (const vmr::common::Exception& e) {
        std::fprintf(stderr, "%s\n", e.Message().toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
