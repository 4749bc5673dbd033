#include "DocumentDump.h"

#include "DocumentProperties.h"
#include "TSectionSetup.h"
#include "reports/model/TBorderSides.h"

#include <QTextBlock>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <algorithm>
#include <vector>

namespace vmr::reports {

namespace {

QString Num(double value)
{
    return QString::number(PointsToTwips(value));
}

// A section's start or columns, or a column break, on a paragraph or table; empty when none.
QString SectionText(const QTextFormat& f)
{
    QString out;
    TSectionSetup columns;
    columns.ReadColumns(f);
    if (const auto section = TSectionSetup::Of(f))
        out += QStringLiteral(" section=%1 page=%2x%3%4 margins=%5,%6,%7,%8 header=%9 footer=%10%11")
                   .arg(int(section->Break))
                   .arg(section->Page.PageWidth)
                   .arg(section->Page.PageHeight)
                   .arg(section->Page.Landscape ? QStringLiteral(" landscape") : QString())
                   .arg(section->Page.LeftMargin)
                   .arg(section->Page.RightMargin)
                   .arg(section->Page.TopMargin)
                   .arg(section->Page.BottomMargin)
                   .arg(section->Page.MarginHeader)
                   .arg(section->Page.MarginFooter)
                   .arg(section->TitlePage ? QStringLiteral(" titlepg") : QString());
    if (columns.HasColumns())
        out += QStringLiteral(" columns=%1/%2%3")
                   .arg(columns.Columns)
                   .arg(columns.ColumnGap)
                   .arg(columns.LineBetween ? QStringLiteral(" linebetween") : QString());
    for (qsizetype i = 0; i < std::max(columns.ColumnWidths.size(), columns.ColumnSpaces.size()); ++i)
        out += QStringLiteral(" column%1=%2/%3")
                   .arg(i + 1)
                   .arg(columns.ColumnWidths.value(i, -1))
                   .arg(columns.ColumnSpaces.value(i, -1));
    if (f.boolProperty(Prop::ColumnBreakBefore))
        out += QStringLiteral(" columnbreak");
    return out;
}

QString CharText(const QTextCharFormat& f)
{
    QStringList parts;
    const QStringList families = f.fontFamilies().toStringList();
    if (!families.isEmpty())
        parts << QStringLiteral("font=") + families.first();
    if (f.fontPointSize() > 0)
        parts << QStringLiteral("size=") + QString::number(f.fontPointSize());
    if (f.fontWeight() >= QFont::DemiBold)
        parts << QStringLiteral("b");
    if (f.fontItalic())
        parts << QStringLiteral("i");
    if (f.underlineStyle() != QTextCharFormat::NoUnderline || f.fontUnderline())
        parts << QStringLiteral("ul");
    if (f.fontStrikeOut())
        parts << QStringLiteral("strike");
    if (f.fontCapitalization() == QFont::AllUppercase)
        parts << QStringLiteral("caps");
    else if (f.fontCapitalization() == QFont::SmallCaps)
        parts << QStringLiteral("scaps");
    if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        parts << QStringLiteral("super");
    if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
        parts << QStringLiteral("sub");
    if (f.hasProperty(Prop::NoteRef))
        parts << QStringLiteral("note=%1").arg(f.intProperty(Prop::NoteRef));
    if (f.boolProperty(Prop::NoteAutoNumber))
        parts << QStringLiteral("note-number");
    if (f.foreground().style() != Qt::NoBrush)
        parts << QStringLiteral("color=") + f.foreground().color().name();
    if (f.background().style() != Qt::NoBrush)
        parts << QStringLiteral("back=") + f.background().color().name();
    if (f.boolProperty(Prop::Hidden))
        parts << QStringLiteral("hidden");
    if (f.boolProperty(Prop::Protected))
        parts << QStringLiteral("protected");
    if (f.hasProperty(Prop::FieldInstruction))
        parts << QStringLiteral("field=") + f.stringProperty(Prop::FieldInstruction);
    return parts.join(QLatin1Char(' '));
}

class TDumper {
public:
    QString Out;

    void Line(int depth, const QString& text)
    {
        Out += QString(depth * 2, QLatin1Char(' ')) + text + QLatin1Char('\n');
    }

    void Block(const QTextBlock& block, int depth)
    {
        const QTextBlockFormat f = block.blockFormat();
        QString head = QStringLiteral("paragraph");
        const Qt::Alignment align = f.alignment() & Qt::AlignHorizontal_Mask;
        if (align & Qt::AlignHCenter)
            head += QStringLiteral(" center");
        else if (align & Qt::AlignRight)
            head += QStringLiteral(" right");
        else if (align & Qt::AlignJustify)
            head += QStringLiteral(" justify");
        head += QStringLiteral(" li=%1 ri=%2 fi=%3 sb=%4 sa=%5")
                    .arg(Num(f.leftMargin()), Num(f.rightMargin()), Num(f.textIndent()), Num(f.topMargin()),
                        Num(f.bottomMargin()));
        if (f.nonBreakableLines())
            head += QStringLiteral(" keep");
        if (f.boolProperty(Prop::KeepWithNext))
            head += QStringLiteral(" keepn");
        if (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
            head += QStringLiteral(" pagebreak");
        head += SectionText(f);
        for (const QTextOption::Tab& tab : f.tabPositions())
            head += QStringLiteral(" tab=%1/%2").arg(Num(tab.position)).arg(int(tab.type));
        for (int side = 0; side < TBorderSides::Lines; ++side) {
            const TBorderSides::TSide border = TBorderSides::Side(f, side);
            if (border.Visible())
                head += QStringLiteral(" border%1=%2/%3/%4/%5")
                            .arg(side)
                            .arg(Num(border.Width))
                            .arg(int(border.Style))
                            .arg(border.Color.isValid() ? border.Color.name() : QStringLiteral("auto"))
                            .arg(border.Space);
        }
        if (f.background().style() != Qt::NoBrush)
            head += QStringLiteral(" shading=") + f.background().color().name();
        if (QTextList* list = block.textList())
            head += QStringLiteral(" list=%1 level=%2 start=%3")
                        .arg(int(list->format().style()))
                        .arg(list->format().intProperty(Prop::ListLevel))
                        .arg(list->format().intProperty(Prop::ListStart));
        Line(depth, head);
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QTextCharFormat format = fragment.charFormat();
            if (format.isImageFormat()) {
                const QTextImageFormat image = format.toImageFormat();
                Line(depth + 1,
                    QStringLiteral("picture %1x%2 type=%3 data=%4 link=%5%6")
                        .arg(Num(image.width()), Num(image.height()),
                            image.stringProperty(Prop::ImageBlipType))
                        .arg(image.property(Prop::ImageData).toByteArray().size())
                        .arg(image.stringProperty(Prop::ImageLinkFile),
                            image.boolProperty(Prop::ImagePlaceholder) ? QStringLiteral(" placeholder")
                                                                       : QString()));
                continue;
            }
            if (format.boolProperty(Prop::FieldPlaceholder)) {
                Line(
                    depth + 1, QStringLiteral("field %1").arg(format.stringProperty(Prop::FieldInstruction)));
                continue;
            }
            Line(depth + 1, QStringLiteral("\"%1\" %2").arg(fragment.text(), CharText(format)));
        }
    }

    void Frame(QTextFrame* frame, int depth)
    {
        for (auto it = frame->begin(); !it.atEnd(); ++it) {
            if (QTextTable* table = qobject_cast<QTextTable*>(it.currentFrame())) {
                Table(table, depth);
            } else if (QTextFrame* child = it.currentFrame()) {
                const QTextFrameFormat f = child->frameFormat();
                Line(depth,
                    QStringLiteral("textbox %1x%2")
                        .arg(Num(f.width().rawValue()), Num(f.height().rawValue())));
                Frame(child, depth + 1);
            } else {
                const QTextBlock block = it.currentBlock();
                // Qt's empty paragraphs around tables and frames carry nothing.
                if (block.length() <= 1 && !block.textList()
                    && !(block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)) {
                    auto next = it;
                    ++next;
                    if (next.atEnd() || next.currentFrame())
                        continue;
                    if (it != frame->begin()) {
                        auto previous = it;
                        --previous;
                        if (previous.currentFrame())
                            continue;
                    }
                }
                Block(block, depth);
            }
        }
    }

    void Table(QTextTable* table, int depth)
    {
        const QTextTableFormat f = table->format();
        QStringList widths;
        for (const QTextLength& length : f.columnWidthConstraints())
            widths << Num(length.rawValue());
        Line(depth,
            QStringLiteral("table %1x%2 widths=%3 headers=%4 left=%5 gap=%6 align=%7")
                    .arg(table->rows())
                    .arg(table->columns())
                    .arg(widths.join(QLatin1Char(',')))
                    .arg(f.headerRowCount())
                    .arg(f.intProperty(Prop::TableLeft))
                    .arg(f.intProperty(Prop::TableGap))
                    .arg(int(f.alignment()))
                + SectionText(f));
        for (int r = 0; r < table->rows(); ++r) {
            for (int c = 0; c < table->columns(); ++c) {
                const QTextTableCell cell = table->cellAt(r, c);
                if (cell.row() != r || cell.column() != c)
                    continue;
                const QTextTableCellFormat cf = cell.format().toTableCellFormat();
                QString head = QStringLiteral("cell %1,%2 span=%3x%4 borders=%5,%6,%7,%8")
                                   .arg(r)
                                   .arg(c)
                                   .arg(cell.rowSpan())
                                   .arg(cell.columnSpan())
                                   .arg(Num(cf.topBorder()), Num(cf.leftBorder()), Num(cf.bottomBorder()),
                                       Num(cf.rightBorder()));
                if (cf.background().style() != Qt::NoBrush)
                    head += QStringLiteral(" shading=") + cf.background().color().name();
                head += QStringLiteral(" styles=%1,%2,%3,%4 padding=%5,%6,%7,%8 valign=%9")
                            .arg(int(cf.topBorderStyle()))
                            .arg(int(cf.leftBorderStyle()))
                            .arg(int(cf.bottomBorderStyle()))
                            .arg(int(cf.rightBorderStyle()))
                            .arg(Num(cf.topPadding()), Num(cf.leftPadding()), Num(cf.bottomPadding()),
                                Num(cf.rightPadding()))
                            .arg(int(cf.verticalAlignment()));
                if (cf.hasProperty(Prop::RowHeight))
                    head += QStringLiteral(" height=%1").arg(cf.intProperty(Prop::RowHeight));
                if (cf.hasProperty(Prop::CellTextFlow))
                    head += QStringLiteral(" flow=%1").arg(cf.intProperty(Prop::CellTextFlow));
                if (cf.hasProperty(Prop::CellWidthUnit))
                    head += QStringLiteral(" width=%1/%2")
                                .arg(cf.intProperty(Prop::CellWidth))
                                .arg(cf.intProperty(Prop::CellWidthUnit));
                Line(depth + 1, head);
                QTextFrame::iterator it = cell.begin();
                const QTextFrame::iterator end = cell.end();
                std::vector<QTextFrame::iterator> items;
                for (; it != end; ++it)
                    items.push_back(it);
                for (size_t i = 0; i < items.size(); ++i) {
                    if (QTextTable* inner = qobject_cast<QTextTable*>(items[i].currentFrame()))
                        Table(inner, depth + 2);
                    else if (!items[i].currentFrame()) {
                        const QTextBlock block = items[i].currentBlock();
                        const bool empty = block.length() <= 1;
                        const bool nextFrame = i + 1 < items.size() && items[i + 1].currentFrame();
                        const bool prevFrame = i > 0 && items[i - 1].currentFrame();
                        if (empty && (nextFrame || prevFrame))
                            continue;
                        Block(block, depth + 2);
                    }
                }
            }
        }
    }
};

} // namespace

QString DumpDocument(const TReportDocument& document)
{
    TDumper dump;
    const TPageHeader& h = document.Header;
    dump.Line(0,
        QStringLiteral("page %1x%2%3 margins %4,%5,%6,%7 header %8 footer %9 tab %10")
            .arg(h.PageWidth)
            .arg(h.PageHeight)
            .arg(h.Landscape ? QStringLiteral(" landscape") : QString())
            .arg(h.LeftMargin)
            .arg(h.RightMargin)
            .arg(h.TopMargin)
            .arg(h.BottomMargin)
            .arg(h.MarginHeader)
            .arg(h.MarginFooter)
            .arg(h.DefaultTabstop));
    dump.Line(0,
        QStringLiteral("bins %1,%2 titlepage %3")
            .arg(document.PrintParameter.FirstPagePaperSource)
            .arg(document.PrintParameter.AllPagePaperSource)
            .arg(document.TitlePage() ? 1 : 0));
    for (const auto& [name, value] : document.RTFVariables.Entries())
        dump.Line(0, QStringLiteral("variable %1=%2").arg(name, value));
    const struct {
        THeaderFooterKind Kind;
        const char* Name;
    } parts[] = {{THeaderFooterKind::Header, "header"}, {THeaderFooterKind::Footer, "footer"},
        {THeaderFooterKind::FirstHeader, "first-page header"},
        {THeaderFooterKind::FirstFooter, "first-page footer"},
        {THeaderFooterKind::EvenHeader, "even-page header"},
        {THeaderFooterKind::EvenFooter, "even-page footer"}};
    if (document.FacingPages())
        dump.Line(0, QStringLiteral("facing pages"));
    if (document.SuppressSpaceAfterBreaks())
        dump.Line(0, QStringLiteral("no space above after breaks"));
    for (const auto& part : parts) {
        if (QTextDocument* text = document.HeaderFooter(part.Kind)) {
            dump.Line(0, QLatin1String(part.Name));
            dump.Frame(text->rootFrame(), 1);
        }
    }
    // The later sections' own texts, for the sections the body has.
    std::vector<int> sections;
    for (auto it = document.Body().rootFrame()->begin(); !it.atEnd(); ++it) {
        const QTextFormat format = it.currentFrame() ? QTextFormat(it.currentFrame()->frameFormat())
                                                     : QTextFormat(it.currentBlock().blockFormat());
        if (const auto section = TSectionSetup::Of(format); section && section->Number > 0
            && std::find(sections.begin(), sections.end(), section->Number) == sections.end())
            sections.push_back(section->Number);
    }
    for (const int section : sections)
        for (const auto& part : parts)
            if (QTextDocument* text = document.SectionHeaderFooter(section, part.Kind)) {
                dump.Line(0, QStringLiteral("section %1 %2").arg(section).arg(QLatin1String(part.Name)));
                dump.Frame(text->rootFrame(), 1);
            }
    dump.Line(0, QStringLiteral("body"));
    dump.Frame(document.Body().rootFrame(), 1);
    if (document.NoteCount() > 0)
        dump.Line(0,
            QStringLiteral("note numbers %1/%2 %3/%4")
                .arg(document.FootnoteNumbering.Start)
                .arg(document.FootnoteNumbering.Format)
                .arg(document.EndnoteNumbering.Start)
                .arg(document.EndnoteNumbering.Format));
    for (int note = 0; note < document.NoteCount(); ++note) {
        dump.Line(0,
            QStringLiteral("note %1 %2")
                .arg(note)
                .arg(document.NoteKind(note) == TNoteKind::Endnote ? QStringLiteral("endnote")
                                                                   : QStringLiteral("footnote")));
        dump.Frame(document.Note(note).rootFrame(), 1);
    }
    return dump.Out;
}

} // namespace vmr::reports
