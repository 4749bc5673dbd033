// How many paragraphs the report editor breaks into the lines they print with.
//
//   bench_editorlines [FILE.rtf ...]
//
// Without files: the report fixtures of tests/data and the shared corpus. For each zoom, prints
// every file whose shown lines differ from its printed ones, then the share of paragraphs that
// break alike; with -v, the differing paragraphs too ("shown | printed").
#include "LineBreaks.h"
#include "reports/layout/TPaginator.h"
#include "reports/rtf/DocumentFiles.h"
#include "ui/TVmrRTFBase.h"

#include <QApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <cstdio>

namespace {

QStringList DefaultFiles()
{
    QStringList files;
    for (const char* folder : {VELMORA_TEST_DATA, VELMORA_CORPUS_DIR}) {
        QDirIterator it(QString::fromLatin1(folder), {QStringLiteral("*.rtf")}, QDir::Files,
            QDirIterator::Subdirectories);
        while (it.hasNext())
            files.append(it.next());
    }
    files.sort();
    return files;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QStringList files = application.arguments().mid(1);
    const bool verbose = files.removeAll(QStringLiteral("-v")) > 0;
    if (files.isEmpty())
        files = DefaultFiles();

    for (const int zoom : {100, 150}) {
        int paragraphs = 0;
        int equal = 0;
        int filesAlike = 0;
        QElapsedTimer timer;
        timer.start();
        for (const QString& path : files) {
            QFile file(path);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            vmr::ui::TVmrRTFBase editor;
            editor.Init(false);
            editor.resize(1000, 700);
            try {
                editor.ChangeReport([&](vmr::reports::TReportDocument& report) {
                    vmr::reports::LoadDocument(file, report, QStringLiteral("RTF"));
                });
            } catch (const std::exception&) {
                continue;
            }
            editor.SetViewMode(3, 0);
            editor.SetZoom(zoom);
            const vmr::reports::TPaginator pages(editor.Report());
            const vmr::testing::TLineBreakMatch match = vmr::testing::CompareLineBreaks(
                vmr::testing::ParagraphLines(*editor.document()), vmr::testing::ParagraphLines(pages));
            paragraphs += match.Paragraphs;
            equal += match.Equal;
            if (match.Equal == match.Paragraphs) {
                ++filesAlike;
                continue;
            }
            std::printf("%3d%%  %-60s %4d of %4d paragraphs alike\n", zoom,
                qPrintable(path.section(QLatin1Char('/'), -1)), match.Equal, match.Paragraphs);
            if (verbose)
                for (const QString& difference : match.Differences)
                    std::printf("        %s\n", qPrintable(difference));
        }
        std::printf("zoom %d%%: %d of %d paragraphs (%.1f %%) break as printed; %d of %lld files "
                    "entirely (%.1f s)\n",
            zoom, equal, paragraphs, paragraphs ? 100.0 * equal / paragraphs : 100.0, filesAlike,
            static_cast<long long>(files.size()), timer.elapsed() / 1000.0);
    }
    return 0;
}
