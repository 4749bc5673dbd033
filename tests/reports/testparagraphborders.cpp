/*
 * Checks how RTF tables, cell borders, paragraph borders and shading are read, written back and
 * drawn, using the Qt Test framework. Test bodies are RTF fragments that Report wraps in one fixed
 * header, so that page size, margins and colour numbers stay the same throughout. Some tests read
 * the fragment and inspect the formats in the resulting text document, while others lay it out,
 * render page one and count dark runs along a pixel line. The round-trip tests write a document
 * and read it again, then compare text dumps of both. RTF measures are in twips, twenty to a
 * point, whereas Qt's formats hold points, hence the divisions by 20 behind the expected values.
 */
#include "TestReports.h"
#include "reports/layout/TPaginator.h"
#include "reports/layout/TParagraphBorders.h"
#include "reports/model/DocumentDump.h"
#include "reports/model/DocumentProperties.h"
#include "reports/render/TPageRenderer.h"
#include "reports/rtf/TRTFReader.h"
#include "reports/rtf/TRTFWriter.h"

#include <QBuffer>
#include <QTest>
#include <QTextBlock>
#include <QTextFrame>
#include <QTextTable>
#include <memory>

using namespace vmr::reports;
using vmr::testing::ReadRtf;

namespace {

// Letter paper with one-inch margins; the colours are 1 red, 2 grey.
QByteArray Report(const QByteArray& body)
{
    // The empty entry before the first semicolon of the colour table takes index 0, which is why
    // red is 1 and grey is 2. The paper is 12240 by 15840 twips, or 612 by 792 points, so text
    // starts 72 points from the left and top edges.
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;"
           "\\red128\\green128\\blue128;}\\paperw12240\\paperh15840\\margl1440\\margr1440\\margt1440"
           "\\margb1440\n"
        + body + "}";
}

// The table belongs to the text document, so the caller has to keep the document alive while using
// the pointer.
QTextTable* FirstTable(const QTextDocument& text)
{
    // Looks only at direct children of the root frame; a table nested in another one is not found.
    for (QTextFrame* frame : text.rootFrame()->childFrames())
        if (auto* table = qobject_cast<QTextTable*>(frame))
            return table;
    return nullptr;
}

// Matches a substring and stops at the first hit, so the words in a test body must not contain one
// another. A word found nowhere yields a default format, which reads as having no borders.
QTextBlockFormat BlockWith(const QTextDocument& text, const QString& word)
{
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next())
        if (block.text().contains(word))
            return block.blockFormat();
    return QTextBlockFormat();
}

// For a merged cell, cellAt gives the spanning cell from any position it covers, so row and column
// may name a covered position too.
QTextTableCellFormat CellFormat(QTextTable* table, int row, int column)
{
    return table->cellAt(row, column).format().toTableCellFormat();
}

// Runs of dark pixels along the column x (y < 0) or the row y (x < 0) of the first page
// at 72 dpi: each line or glyph crossed is one run.
int DarkRuns(const TReportDocument& document, int x, int y)
{
    // At 72 dpi one pixel is one point, so x and y can be worked out directly from twips: a margin
    // of 1440 puts the text edge at pixel 72.
    const TPaginator pages(document);
    const QImage image = TPageRenderer(pages).PageImage(1, 72);
    int runs = 0;
    bool inRun = false;
    // The scan runs along the axis that was not given: down the height for a fixed x, across the
    // width for a fixed y.
    const int count = y < 0 ? image.height() : image.width();
    for (int i = 0; i < count; ++i) {
        // The limit of 192 lets coloured lines count as well as black ones: qGray turns pure red
        // into 87 and the table's grey into 128, while white stays at 255. Grey shading would
        // therefore count as dark too.
        const bool dark = qGray(y < 0 ? image.pixel(x, i) : image.pixel(i, y)) < 192;
        // Counting only the step from light to dark makes a line several pixels thick one run; two
        // lines that touch also merge into one.
        if (dark && !inRun)
            ++runs;
        inRun = dark;
    }
    return runs;
}

} // namespace

// Qt Test runs the private slots as tests; a slot whose name ends in _data fills the table for the
// slot of the same name, which then runs once per row.
class TestParagraphBorders : public QObject {
    Q_OBJECT

private slots:
    void cellPaddingsAndColumnWidths()
    {
        // Word's usual table: the gap pads each cell's sides and the row starts half a gap
        // left of the margin; \clpadt is Word's left padding and \clpadl its top one, which
        // like the bottom one holds for the whole row.
        const auto document = ReadRtf(Report("\\trowd\\trgaph108\\trleft-108\\trpaddb30\\trpaddfb3"
                                             "\\cellx4000\\clpadt200\\clpadft3\\clpadl50\\clpadfl3\\cellx8000"
                                             "\\pard\\intbl a\\cell b\\cell\\row\\pard\\par"));
        QTextTable* table = FirstTable(document->Body());
        // A failed QVERIFY returns from the test, so the lines below never use a null table.
        QVERIFY(table);
        const QTextTableFormat format = table->format();
        QCOMPARE(format.columnWidthConstraints().size(), 2);
        // The first column runs from the row's left edge at -108 to the cell edge at 4000, which
        // is 4108 twips or 205.4 points.
        QCOMPARE(format.columnWidthConstraints()[0].rawValue(), 4108 / 20.0);
        // Cell edges are absolute positions, so the second width is the difference 8000 - 4000 =
        // 4000 twips.
        QCOMPARE(format.columnWidthConstraints()[1].rawValue(), 200.0);
        QCOMPARE(format.leftMargin(), -5.4);
        // The document's own properties keep raw twips, unlike the Qt margin above with its -5.4
        // points.
        QCOMPARE(format.intProperty(Prop::TableGap), 108);
        const QTextTableCellFormat first = CellFormat(table, 0, 0);
        QCOMPARE(first.leftPadding(), 5.4);
        QCOMPARE(first.rightPadding(), 5.4);
        // The 50 twips come from the second cell's \clpadl and reach the first cell because the
        // top padding holds for the row.
        QCOMPARE(first.topPadding(), 2.5);
        QCOMPARE(first.bottomPadding(), 1.5);
        const QTextTableCellFormat second = CellFormat(table, 0, 1);
        // The cell's own 200 twips replace the 5.4 points from the gap on the left; the right
        // side, which it does not set, keeps them.
        QCOMPARE(second.leftPadding(), 10.0);
        QCOMPARE(second.topPadding(), 2.5);
        QCOMPARE(second.rightPadding(), 5.4);
    }

    void cellAndRowBorders()
    {
        // The row's borders stand in for the sides a cell names nothing for; \brdrnone on a
        // cell side keeps the row's border away.
        const auto document = ReadRtf(
            Report("\\trowd\\trbrdrt\\brdrs\\brdrw20\\trbrdrl\\brdrs\\brdrw20\\trbrdrb\\brdrdb\\brdrw10"
                   "\\trbrdrr\\brdrs\\brdrw20\\trbrdrv\\brdrdot\\brdrw10\\trbrdrh\\brdrs\\brdrw10\\brdrcf1"
                   "\\clbrdrl\\brdrnone\\cellx3000\\clbrdrt\\brdrdash\\brdrw40\\brdrcf2\\clcbpat2\\cellx6000"
                   "\\pard\\intbl a\\cell b\\cell\\row"
                   "\\trowd\\trbrdrt\\brdrs\\brdrw20\\trbrdrl\\brdrs\\brdrw20\\trbrdrb\\brdrdb\\brdrw10"
                   "\\trbrdrr\\brdrs\\brdrw20\\trbrdrv\\brdrdot\\brdrw10\\trbrdrh\\brdrs\\brdrw10\\brdrcf1"
                   "\\cellx3000\\cellx6000\\pard\\intbl c\\cell d\\cell\\row\\pard\\par"));
        QTextTable* table = FirstTable(document->Body());
        QVERIFY(table);
        const QTextTableCellFormat a = CellFormat(table, 0, 0);
        // Cell a is in the first row, so its top is the table's outer line, \trbrdrt with 20
        // twips.
        QCOMPARE(a.topBorder(), 1.0);
        QCOMPARE(a.topBorderStyle(), QTextFrameFormat::BorderStyle_Solid);
        QCOMPARE(a.leftBorder(), 0.0);
        // The right side of a faces another cell and so takes the inner vertical line \trbrdrv,
        // not \trbrdrr.
        QCOMPARE(a.rightBorderStyle(), QTextFrameFormat::BorderStyle_Dotted);
        // A second row follows, so the bottom takes \trbrdrh with 10 twips in red instead of the
        // double \trbrdrb.
        QCOMPARE(a.bottomBorder(), 0.5);
        QCOMPARE(a.bottomBorderBrush().color(), QColor(255, 0, 0));
        const QTextTableCellFormat b = CellFormat(table, 0, 1);
        // The cell's own 40 twips win over the row's 20.
        QCOMPARE(b.topBorder(), 2.0);
        QCOMPARE(b.topBorderStyle(), QTextFrameFormat::BorderStyle_Dashed);
        QCOMPARE(b.topBorderBrush().color(), QColor(128, 128, 128));
        QCOMPARE(b.background().color(), QColor(128, 128, 128));
        QCOMPARE(b.rightBorder(), 1.0);
        const QTextTableCellFormat d = CellFormat(table, 1, 1);
        // Cell d is in the last row, so here the outer \trbrdrb does apply.
        QCOMPARE(d.bottomBorderStyle(), QTextFrameFormat::BorderStyle_Double);
        QCOMPARE(d.leftBorderStyle(), QTextFrameFormat::BorderStyle_Dotted);
        // The second row names \trbrdrt as well, but it is not the table's first row, so the red
        // inner line is expected on top.
        QCOMPARE(d.topBorderBrush().color(), QColor(255, 0, 0));
    }

    void rowLayout()
    {
        const auto document = ReadRtf(Report(
            "\\trowd\\trqc\\trhdr\\trrh-400\\trftsWidth3\\trwWidth6000\\clvertalc\\clftsWidth3\\clwWidth2000"
            "\\clvmgf\\cellx2000\\clmgf\\cellx4000\\clmrg\\cellx6000\\pard\\intbl a\\cell b\\cell\\cell\\row"
            "\\trowd\\trqc\\trrh300\\clvmrg\\cellx2000\\clvertalb\\cellx4000\\cellx6000"
            "\\pard\\intbl\\cell c\\cell d\\cell\\row\\pard\\par"));
        QTextTable* table = FirstTable(document->Body());
        QVERIFY(table);
        const QTextTableFormat format = table->format();
        QCOMPARE(format.alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        QCOMPARE(format.headerRowCount(), 1);
        QCOMPARE(format.intProperty(Prop::TableWidth), 6000);
        // \clvmgf opens the vertical merge and \clvmrg in the next row continues it; the covered
        // cell still has its own \cell in the text.
        QCOMPARE(table->cellAt(0, 0).rowSpan(), 2);
        QCOMPARE(table->cellAt(0, 1).columnSpan(), 2);
        QCOMPARE(CellFormat(table, 0, 0).verticalAlignment(), QTextCharFormat::AlignMiddle);
        QCOMPARE(CellFormat(table, 1, 1).verticalAlignment(), QTextCharFormat::AlignBottom);
        // The sign has to survive, since in RTF a negative row height means exact and a positive
        // one means at least.
        QCOMPARE(CellFormat(table, 0, 1).intProperty(Prop::RowHeight), -400);
        QCOMPARE(CellFormat(table, 1, 1).intProperty(Prop::RowHeight), 300);
        QCOMPARE(CellFormat(table, 0, 0).intProperty(Prop::CellWidth), 2000);
        QCOMPARE(CellFormat(table, 0, 0).intProperty(Prop::CellWidthUnit), 3);
    }

    void paragraphBordersAndShading()
    {
        const auto document = ReadRtf(Report("\\pard\\box\\brdrdb\\brdrw15\\brsp40 boxed\\par"
                                             "\\pard\\brdrb\\brdrdot\\brdrcf1\\cbpat2 under\\par"
                                             "\\pard\\shading2500\\cfpat1 tinted\\par"
                                             "\\pard\\brdrt\\brdrs\\pard plain\\par"));
        const QTextBlockFormat boxed = BlockWith(document->Body(), QStringLiteral("boxed"));
        for (int side = 0; side < TParagraphBorders::Sides; ++side) {
            const TParagraphBorders::TSide border = TParagraphBorders::Side(boxed, side);
            QCOMPARE(border.Style, QTextFrameFormat::BorderStyle_Double);
            // Width is in points, 15 / 20 = 0.75, while Space stays in twips, so the 40 of \brsp40
            // is unchanged.
            QCOMPARE(border.Width, 0.75);
            QCOMPARE(border.Space, 40);
        }
        const QTextBlockFormat under = BlockWith(document->Body(), QStringLiteral("under"));
        QVERIFY(!TParagraphBorders::Side(under, TParagraphBorders::Top).Visible());
        const TParagraphBorders::TSide bottom = TParagraphBorders::Side(under, TParagraphBorders::Bottom);
        QCOMPARE(bottom.Style, QTextFrameFormat::BorderStyle_Dotted);
        // No \brdrw is given here, so this is the default width of 10 twips.
        QCOMPARE(bottom.Width, 0.5);
        QCOMPARE(bottom.Color, QColor(255, 0, 0));
        QCOMPARE(under.background().color(), QColor(128, 128, 128));
        // A quarter of red over white.
        QCOMPARE(BlockWith(document->Body(), QStringLiteral("tinted")).background().color(),
            QColor(255, 191, 191));
        // The border set before the second \pard must be gone, because \pard resets the
        // paragraph's properties.
        QVERIFY(!TParagraphBorders::Any(BlockWith(document->Body(), QStringLiteral("plain"))));
    }

    void roundTripKeepsTablesAndBorders()
    {
        const QByteArray rtf = Report(
            "\\pard\\brdrt\\brdrs\\brdrw30\\brdrcf1\\brsp20\\brdrl\\brdrdash\\cbpat2 top\\par"
            "\\trowd\\trgaph70\\trleft-70\\trqr\\trhdr\\trrh-500\\trftsWidth2\\trwWidth5000"
            "\\clbrdrb\\brdrdb\\brdrw15\\brdrcf2\\clpadb60\\clpadfb3\\clvertalc\\clcbpat1"
            "\\clftsWidth3\\clwWidth3000\\cellx3000\\clvmgf\\cellx6000\\pard\\intbl a\\cell b\\cell\\row"
            "\\trowd\\trgaph70\\trleft-70\\trqr\\cellx3000\\clvmrg\\cellx6000\\pard\\intbl c\\cell\\cell\\row"
            "\\pard\\par");
        const auto first = ReadRtf(rtf);
        const auto second = ReadRtf(TRTFWriter().Write(*first));
        const QString dump = DumpDocument(*second);
        // Equal dumps show that the writer lost nothing the dump prints. Something the reader
        // dropped both times would also compare equal, so the checks below look for the expected
        // text itself.
        QCOMPARE(dump, DumpDocument(*first));
        // A border prints as width, style, colour and space. The left one names neither width,
        // colour nor space and so shows 10, auto and 0.
        QVERIFY2(
            dump.contains(QStringLiteral(" border0=30/3/#ff0000/20 border1=10/2/auto/0 shading=#808080")),
            qPrintable(dump));
        QVERIFY2(dump.contains(QStringLiteral("left=-70 gap=70 align=2")), qPrintable(dump));
        // The third number of each group is the bottom side: 15 twips of double line and 60 of
        // padding. The two 70s are the gap on the left and right.
        QVERIFY2(
            dump.contains(QStringLiteral("cell 0,0 span=1x1 borders=0,0,15,0 shading=#ff0000 styles=0,0,4,0 "
                                         "padding=0,70,60,70 valign=3 height=-500 width=3000/3")),
            qPrintable(dump));
        QTextTable* table = FirstTable(second->Body());
        QVERIFY(table);
        QCOMPARE(table->cellAt(0, 1).rowSpan(), 2);
        QCOMPARE(table->format().headerRowCount(), 1);
        QCOMPARE(table->format().intProperty(Prop::TableWidthUnit), 2);
    }

    void bordersShowOnThePage_data()
    {
        // Column names and types must match the QFETCH calls in the test that reads them.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<bool>("lines");
        // Column x = 300 pt lies right of the short texts: only lines are dark there.
        const QByteArray row = "\\pard\\intbl x\\cell\\row\\pard\\par";
        QTest::newRow("cell top and bottom")
            << "\\trowd\\clbrdrt\\brdrs\\brdrw20\\clbrdrb\\brdrs\\brdrw20\\cellx8000" + row << 300 << -1
            << true;
        QTest::newRow("cell without borders") << "\\trowd\\cellx8000" + row << 300 << -1 << false;
        QTest::newRow("row borders") << "\\trowd\\trbrdrt\\brdrs\\brdrw20\\trbrdrb\\brdrs\\brdrw20\\cellx8000"
                + row << 300 << -1 << true;
        QTest::newRow("paragraph box")
            << QByteArray("\\pard\\box\\brdrs\\brdrw20 x\\par") << 300 << -1 << true;
        // Row y = 80 lies 8 points below the top margin, inside the first line of text. The indent
        // of 720 twips leaves room for the border to the left of it.
        QTest::newRow("paragraph left line")
            << QByteArray("\\pard\\li720\\brdrl\\brdrs\\brdrw20\\brsp80 x\\par") << -1 << 80 << true;
        QTest::newRow("plain paragraph") << QByteArray("\\pard x\\par") << 300 << -1 << false;
    }

    void bordersShowOnThePage()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(bool, lines);
        const auto document = ReadRtf(Report(body));
        const int runs = DarkRuns(*document, x, y);
        if (y >= 0) {
            // A row through the paragraph: the line left of the indented text is one more
            // run than the text alone.
            const auto plain = ReadRtf(Report("\\pard\\li720 x\\par"));
            // The letter may be crossed more than once at this height, so the count is compared
            // with the same text drawn without a border, not with a fixed number.
            QCOMPARE(runs, DarkRuns(*plain, x, y) + 1);
            return;
        }
        // Two runs are one line above the text and one below it.
        QCOMPARE(runs, lines ? 2 : 0);
    }

    void neighboursShareOneBox()
    {
        // Two paragraphs with the same box: one line above the first, one below the last,
        // none between them.
        const auto boxed = ReadRtf(Report("\\pard\\box\\brdrs\\brdrw20 a\\par b\\par"));
        const auto single = ReadRtf(Report("\\pard\\box\\brdrs\\brdrw20 a\\par"));
        QCOMPARE(DarkRuns(*single, 300, -1), 2);
        // If both paragraphs drew a full box, extra lines would show between them and raise the
        // count above that of the single paragraph.
        QCOMPARE(DarkRuns(*boxed, 300, -1), 2);
    }

    void linesBetweenAndBeside_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("runs");
        // Shared start of several rows: the control words added after it belong to the same
        // paragraph, and later paragraphs inherit them because no \pard follows.
        const QByteArray box = "\\pard\\li720\\box\\brdrs\\brdrw20\\brsp40";
        // Column x = 300 crosses only lines; a row through the first paragraph crosses its
        // text and the lines beside it.
        QTest::newRow("between, once for two")
            << box + "\\brdrbtw\\brdrs\\brdrw20\\brsp40 a\\par b\\par" << 300 << -1 << 3;
        // Top, two lines between three paragraphs, and bottom make 4.
        QTest::newRow("between, twice for three")
            << box + "\\brdrbtw\\brdrs\\brdrw20\\brsp40 a\\par b\\par c\\par" << 300 << -1 << 4;
        QTest::newRow("between alone")
            << QByteArray("\\pard\\brdrbtw\\brdrs\\brdrw20 a\\par b\\par") << 300 << -1 << 1;
        QTest::newRow("bar") << QByteArray("\\pard\\li720\\brdrbar\\brdrs\\brdrw20\\brsp80 x\\par") << -1
                             << 80 << 2;
        // The letter l is a single stem and so one run; with the bar, the left line and the right
        // line that makes 4.
        QTest::newRow("bar outside the left line")
            << box + "\\brdrbar\\brdrs\\brdrw20\\brsp80 l\\par" << -1 << 82 << 4;
        // Styles Qt cannot draw get the nearest one, not none.
        QTest::newRow("hairline cell") << QByteArray(
            "\\trowd\\clbrdrt\\brdrhair\\brdrw20\\cellx8000\\pard\\intbl x\\cell\\row\\pard\\par")
                                       << 300 << -1 << 1;
        // The style is drawn as a double line, so top and bottom give two runs each.
        QTest::newRow("thick-thin box")
            << QByteArray("\\pard\\box\\brdrthtnsg\\brdrw20 x\\par") << 300 << -1 << 4;
        // Like \brdrnone, \brdrtbl on the cell keeps the row's top border away, so nothing is
        // drawn.
        QTest::newRow("table's no border") << QByteArray(
            "\\trowd\\trbrdrt\\brdrs\\clbrdrt\\brdrtbl\\cellx8000\\pard\\intbl x\\cell\\row\\pard\\par")
                                           << 300 << -1 << 0;
    }

    void linesBetweenAndBeside()
    {
        QFETCH(QByteArray, body);
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, runs);
        const auto document = ReadRtf(Report(body));
        QCOMPARE(DarkRuns(*document, x, y), runs);
    }

    void betweenAndBarRoundTrip()
    {
        const auto first
            = ReadRtf(Report("\\pard\\brdrbtw\\brdrdb\\brdrw15\\brsp30\\brdrbar\\brdrs\\brdrcf1 a\\par"));
        const auto second = ReadRtf(TRTFWriter().Write(*first));
        const QTextBlockFormat format = BlockWith(second->Body(), QStringLiteral("a"));
        const TParagraphBorders::TSide between = TParagraphBorders::Side(format, TParagraphBorders::Between);
        QCOMPARE(between.Style, QTextFrameFormat::BorderStyle_Double);
        QCOMPARE(between.Width, 0.75);
        QCOMPARE(between.Space, 30);
        const TParagraphBorders::TSide bar = TParagraphBorders::Side(format, TParagraphBorders::Bar);
        QCOMPARE(bar.Color, QColor(255, 0, 0));
        // The between and bar lines have sides of their own and must not show up as a top border.
        QVERIFY(!TParagraphBorders::Side(format, TParagraphBorders::Top).Visible());
        QCOMPARE(DumpDocument(*second), DumpDocument(*first));
    }
};

// Supplies main with an application object, which fonts and text layout need. The moc output is
// included after it because the Q_OBJECT class is defined in a source file, not a header.
QTEST_MAIN(TestParagraphBorders)
#include "testparagraphborders.moc"
