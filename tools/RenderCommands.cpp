#include "TSiteDatabase.h"
#include "TToolCommand.h"
#include "common/Exception.h"
#include "common/TemporaryFiles.h"
#include "reports/layout/TPaginator.h"
#include "reports/render/TPageRenderer.h"
#include "reports/render/TReportRules.h"
#include "reports/rtf/DocumentFiles.h"
#include "reports/site/TSiteLayout.h"
#include "reports/site/TTableSiteRecords.h"

#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <cstdio>

using vmr::tools::TToolCommand;

namespace vmr::reports {

namespace {

const QString renderUsage = QStringLiteral(
    "render REPORT.rtf OUT.pdf | render REPORT.rtf --png FOLDER [--dpi N] [--timing] [--site CODE]");

// The value of an option with one argument, taken out of args; empty when absent.
QString TakeOption(QStringList& args, const QString& option, const QString& what)
{
    const qsizetype at = args.indexOf(option);
    if (at < 0)
        return {};
    const QString value = at + 1 < args.size() ? args.at(at + 1).trimmed() : QString();
    if (value.isEmpty() || value.startsWith(QLatin1String("--")))
        throw common::EVmrError(option + QStringLiteral(" needs ") + what);
    args.remove(at, 2);
    return value;
}

// The site's print layout over the report's own.
void ApplySite(TReportDocument& document, TReportRules& rules, const QString& code)
{
    tools::TSiteDatabase database;
    TTableSiteRecords records(&database.Sites(), code);
    if (!records.Site())
        throw common::EVmrError(QStringLiteral("No site ") + code);
    TSiteLayout layout(document, rules);
    layout.SetRecords(&records);
    layout.ApplyPrintLayout(0);
}

// The print and preview mode: the report's variables applied, hidden text left out.
int Render(QStringList args)
{
    qreal dpi = 96;
    const qsizetype dpiAt = args.indexOf(QStringLiteral("--dpi"));
    if (dpiAt >= 0) {
        bool ok = false;
        dpi = dpiAt + 1 < args.size() ? args.at(dpiAt + 1).toDouble(&ok) : 0;
        if (!ok || dpi < 10 || dpi > 1200)
            throw common::EVmrError(QStringLiteral("--dpi needs a number from 10 to 1200"));
        args.remove(dpiAt, 2);
    }
    const qsizetype timingAt = args.indexOf(QStringLiteral("--timing"));
    if (timingAt >= 0)
        args.remove(timingAt);
    const QString site = TakeOption(args, QStringLiteral("--site"), QStringLiteral("a site code"));
    const bool png = args.size() == 3 && args.at(1) == QLatin1String("--png");
    if (!(args.size() == 2 || png) || args.first().startsWith(QLatin1String("--")))
        throw common::EVmrError(QStringLiteral("Usage: velmora ") + renderUsage);
    const QString report = args.first();
    if (!QFileInfo(report).isFile())
        throw common::EVmrError(QStringLiteral("No report at ") + report);

    TReportDocument document;
    LoadDocumentFile(report, document, QStringLiteral("RTF"), true);
    TReportRules rules;
    rules.ApplyReportVariables(document);
    if (!site.isEmpty())
        ApplySite(document, rules, site);
    if (!png) {
        rules.SavePdf(document, args.at(1));
        return 0;
    }
    const QString folder = args.at(2);
    if (!QDir().mkpath(folder))
        throw common::EVmrError(QStringLiteral("Cannot create the folder ") + folder);
    const TPaginator pages(document, rules.LayoutOptions(document));
    TPageRenderer renderer(pages);
    common::RemoveOrphanedTemporaries(folder);
    for (int page = 1; page <= pages.PageCount(); ++page) {
        const QString file
            = QDir(folder).filePath(QStringLiteral("page-%1.png").arg(page, 3, 10, QLatin1Char('0')));
        QElapsedTimer timer;
        timer.start();
        const QImage image = renderer.PageImage(page, dpi);
        if (timingAt >= 0)
            std::fprintf(stderr, "page %d: %.1f ms\n", page, double(timer.nsecsElapsed()) / 1e6);
        QByteArray png;
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        if (!image.save(&buffer, "PNG"))
            throw common::EVmrError(QStringLiteral("Cannot write ") + file);
        common::WriteFileWhole(file, png);
    }
    std::printf("%d\n", pages.PageCount());
    return 0;
}

const TToolCommand::TRegistrar renderCommand(QStringLiteral("render"),
    QStringLiteral("REPORT.rtf OUT.pdf | --png FOLDER [--site CODE]"),
    QStringLiteral("lay out a report as it prints (variables applied, hidden text left out; with a site, "
                   "the site's layout) into a PDF or one PNG image per page"),
    Render);

} // namespace

} // namespace vmr::reports
