// Fit to page against the report's length: it lays the report out once per point it shrinks,
// so its time is the layout's times the points tried. A report of a given page count (plain
// paragraphs at 12 points, a site size of 12 and a minimum of 6) is fitted and timed; the
// points tried and the final page count are printed with it.
//
//   bench_fittopage [PAGES...]        (default 2 3 10 30)

#include "reports/model/TReportDocument.h"
#include "reports/render/TReportRules.h"
#include "reports/site/TSiteLayout.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTextCursor>
#include <cstdio>

using namespace vmr::reports;

namespace {

class TOneSite : public TSiteRecords {
public:
    std::optional<TSiteSettings> Site() override
    {
        TSiteSettings site;
        site.PointSize = 12;
        site.MinFont = 6;
        site.FitToPage = true;
        return site;
    }
    std::optional<TOrderRecord> Order() override { return std::nullopt; }
    bool ExamsOpen() override { return false; }
    std::optional<TExamRecord> FindExam(const QString&) override { return std::nullopt; }
};

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);
    QList<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.append(QString::fromLocal8Bit(argv[i]).toInt());
    if (sizes.isEmpty())
        sizes = {2, 3, 10, 30};
    std::printf("%8s %10s %8s %10s %12s\n", "pages", "paragraphs", "after", "size", "seconds");
    for (const int pages : sizes) {
        TReportDocument document;
        TReportRules rules;
        TOneSite site;
        TSiteLayout layout(document, rules);
        layout.SetRecords(&site);
        QTextCursor cursor(&document.Body());
        QTextCharFormat format;
        format.setFontPointSize(12);
        int paragraphs = 0;
        while (layout.PageCount() < pages) {
            for (int i = 0; i < 10; ++i) {
                if (paragraphs++ > 0)
                    cursor.insertBlock();
                cursor.insertText(QStringLiteral("Paragraph %1 of the findings, long enough to fill most of "
                                                 "one line of the page.")
                                      .arg(paragraphs),
                    format);
            }
        }
        QElapsedTimer timer;
        timer.start();
        layout.FitToPage();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        std::printf("%8d %10d %8d %10.0f %12.3f\n", pages, paragraphs, layout.PageCount(),
            rules.DefaultFontSize, seconds);
    }
    return 0;
}
