#include "TToolCommand.h"
#include "common/Exception.h"
#include "reports/model/DocumentDump.h"
#include "reports/model/DocumentProperties.h"
#include "reports/plaintext/TWPVmrWriter.h"
#include "reports/rtf/DocumentFiles.h"

#include <QTextBlock>
#include <QTextFrame>
#include <QTextTable>
#include <cstdio>

namespace vmr::tools {

namespace {

using namespace vmr::reports;

void Out(const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stdout);
}

void Err(const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stderr);
}

struct TCounts {
    int Paragraphs = 0;
    int Tables = 0;
    int Pictures = 0;
    int TextBoxes = 0;
};

void Count(const QTextDocument& text, TCounts& counts)
{
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next()) {
        ++counts.Paragraphs;
        for (auto it = block.begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                counts.Pictures += it.fragment().length();
    }
    QList<QTextFrame*> frames{text.rootFrame()};
    while (!frames.isEmpty()) {
        QTextFrame* frame = frames.takeLast();
        for (QTextFrame* child : frame->childFrames()) {
            if (qobject_cast<QTextTable*>(child))
                ++counts.Tables;
            else if (child->frameFormat().boolProperty(Prop::TextBox))
                ++counts.TextBoxes;
            frames.append(child);
        }
    }
}

QString YesNo(bool value)
{
    return value ? QStringLiteral("yes") : QStringLiteral("no");
}

int Info(const QStringList& arguments)
{
    QStringList args = arguments;
    const bool dump = args.removeAll(QStringLiteral("--dump")) > 0;
    if (args.size() != 1) {
        Err(QStringLiteral("usage: velmora info [--dump] REPORT.rtf\n"));
        return 2;
    }
    TReportDocument document;
    const TReadReport report = LoadDocumentFile(args.first(), document, QStringLiteral("AUTO"));
    if (dump) {
        Out(DumpDocument(document));
        return 0;
    }
    const TPageHeader& h = document.Header;
    TCounts counts;
    Count(document.Body(), counts);
    QString text;
    text += QStringLiteral("Page: %1 x %2 twips, %3\n")
                .arg(h.PageWidth)
                .arg(h.PageHeight)
                .arg(h.Landscape ? QStringLiteral("landscape") : QStringLiteral("portrait"));
    text += QStringLiteral("Margins: left %1, right %2, top %3, bottom %4, header %5, footer %6\n")
                .arg(h.LeftMargin)
                .arg(h.RightMargin)
                .arg(h.TopMargin)
                .arg(h.BottomMargin)
                .arg(h.MarginHeader)
                .arg(h.MarginFooter);
    text += QStringLiteral("Default tab stop: %1\n").arg(h.DefaultTabstop);
    text += QStringLiteral("Paper bins: first page %1, other pages %2\n")
                .arg(document.PrintParameter.FirstPagePaperSource)
                .arg(document.PrintParameter.AllPagePaperSource);
    text += QStringLiteral("Title page: %1\n").arg(YesNo(document.TitlePage()));
    text += QStringLiteral("Header: %1, first-page header: %2\n")
                .arg(YesNo(document.HeaderFooter(THeaderFooterKind::Header)),
                    YesNo(document.HeaderFooter(THeaderFooterKind::FirstHeader)));
    text += QStringLiteral("Footer: %1, first-page footer: %2\n")
                .arg(YesNo(document.HeaderFooter(THeaderFooterKind::Footer)),
                    YesNo(document.HeaderFooter(THeaderFooterKind::FirstFooter)));
    text += QStringLiteral("Paragraphs: %1\nTables: %2\nPictures: %3\nText boxes: %4\n")
                .arg(counts.Paragraphs)
                .arg(counts.Tables)
                .arg(counts.Pictures)
                .arg(counts.TextBoxes);
    text += QStringLiteral("Variables: %1\n").arg(document.RTFVariables.Count());
    for (const auto& [name, value] : document.RTFVariables.Entries())
        text += QStringLiteral("  %1=%2\n").arg(name, value);
    for (const QString& line : report.Lines())
        text += QStringLiteral("Note: %1\n").arg(line);
    Out(text);
    return 0;
}

int Convert(const QStringList& args)
{
    QStringList files;
    bool embed = false;
    bool plain = false;
    QString options = QStringLiteral("AUTO");
    for (const QString& arg : args) {
        if (arg == QLatin1String("--embed"))
            embed = true;
        else if (arg == QLatin1String("--plain"))
            plain = true;
        else if (arg.startsWith(QLatin1String("--options=")))
            options = arg.mid(10);
        else
            files.append(arg);
    }
    if (files.size() != 2) {
        Err(QStringLiteral("usage: velmora convert [--embed] [--plain] [--options=READER-OPTIONS] IN OUT\n"));
        return 2;
    }
    TReportDocument document;
    const TReadReport report = LoadDocumentFile(files[0], document, options);
    for (const QString& line : report.Lines())
        Err(QStringLiteral("%1: %2\n").arg(files[0], line));
    if (plain) {
        TWPVmrWriter().WriteFile(document, files[1]);
        return 0;
    }
    SaveDocumentFile(files[1], document, FormatOfFileName(files[1]),
        embed ? TWriteObjectMode::wobRTF : TWriteObjectMode::wobRTFNoBinary);
    return 0;
}

const TToolCommand::TRegistrar infoCommand(QStringLiteral("info"), QStringLiteral("[--dump] REPORT.rtf"),
    QStringLiteral("page setup, variables, bins, headers and counts of a report"), Info);
const TToolCommand::TRegistrar convertCommand(QStringLiteral("convert"),
    QStringLiteral("[--embed] [--plain] IN OUT"),
    QStringLiteral("convert a report to RTF, HTML or text by OUT's extension; --plain: fixed-width text"),
    Convert);

} // namespace

} // namespace vmr::tools
