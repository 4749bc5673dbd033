// Report layout speed against the report's length: a generated report (a header, a footer
// with "Page X of Y", a heading kept with the next paragraph every 25 paragraphs and a
// four-row table every 40) of four sizes is read, laid out into pages and written as a PDF.
// Each step's time per 1,000 paragraphs stays flat when the step is linear in the length; the
// total is what rendering the report to a PDF takes.
// 200,000 paragraphs (24,000 pages) are far more than one Qt layout holds: the paginator lays
// such a body out in pieces.
//
//   bench_layout [PARAGRAPHS...]        (default 5000 20000 50000 200000)

#include "reports/layout/TPaginator.h"
#include "reports/model/TReportDocument.h"
#include "reports/render/TPageRenderer.h"
#include "reports/rtf/DocumentFiles.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>

using namespace vmr::reports;

namespace {

QByteArray LongReport(int paragraphs)
{
    const QByteArray sentence = QByteArrayLiteral(
        "The patient was seen today for follow-up of the left knee. Range of motion has improved "
        "and the swelling has gone down since the last visit. ");
    QByteArray rtf = QByteArrayLiteral(
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}{\\f1 Arial;}}\n"
        "\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440\\margb1440\\headery720\\footery720\n"
        "{\\header\\pard\\qc\\f1\\fs20 Velmora Clinic - Radiology Report\\par}\n"
        "{\\footer\\pard\\qr\\f1\\fs18 Page {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}} of "
        "{\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 1}}\\par}\n");
    for (int i = 0; i < paragraphs; ++i) {
        if (i % 25 == 0)
            rtf += "\\pard\\keepn\\sb240\\b\\f1\\fs24 Section " + QByteArray::number(i / 25 + 1)
                + "\\b0\\par\n";
        if (i % 40 == 10)
            for (int row = 0; row < 4; ++row)
                rtf += "\\trowd\\cellx3000\\cellx6000\\cellx9000\\pard\\intbl\\f0\\fs22 Item "
                    + QByteArray::number(row) + "\\cell Value " + QByteArray::number(row * i)
                    + "\\cell Note\\cell\\row\n";
        rtf += "\\pard\\sa120\\f0\\fs24 " + QByteArray::number(i + 1) + ". " + sentence + sentence + sentence
            + "\\par\n";
    }
    return rtf + "}";
}

double Seconds(const QElapsedTimer& timer)
{
    return double(timer.nsecsElapsed()) / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(QByteArray(argv[i]).toInt());
    if (sizes.empty())
        sizes = {5000, 20000, 50000, 200000};
    QTemporaryDir folder;
    std::printf("%10s %7s %9s %9s %9s %9s   %s\n", "paragraphs", "pages", "read s", "layout s", "pdf s",
        "total s", "per 1,000 paragraphs: read / layout / pdf / total ms");
    for (const int paragraphs : sizes) {
        QByteArray rtf = LongReport(paragraphs);
        QBuffer input(&rtf);
        input.open(QIODevice::ReadOnly);
        TReportDocument document;
        QElapsedTimer timer;
        timer.start();
        LoadDocument(input, document, QStringLiteral("RTF"));
        const double read = Seconds(timer);
        timer.restart();
        const TPaginator pages(document);
        const double layout = Seconds(timer);
        timer.restart();
        TPageRenderer(pages).WritePdf(QDir(folder.path()).filePath(QStringLiteral("long.pdf")), {});
        const double pdf = Seconds(timer);
        const double per = 1000.0 / paragraphs * 1000.0;
        const double total = read + layout + pdf;
        std::printf("%10d %7d %9.2f %9.2f %9.2f %9.2f   %.1f / %.1f / %.1f / %.1f\n", paragraphs,
            pages.PageCount(), read, layout, pdf, total, read * per, layout * per, pdf * per, total * per);
        std::fflush(stdout);
    }
    return 0;
}
