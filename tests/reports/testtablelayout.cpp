#include "TestReports.h"
#include "reports/layout/TPaginator.h"
#include "reports/model/DocumentDump.h"
#include "reports/render/TPageRenderer.h"
#include "reports/rtf/TRTFWriter.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

using namespace vmr::reports;
using vmr::testing::ReadRtf;

namespace {

// Letter paper with one-inch margins.
QByteArray Report(const QByteArray& body)
{
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Times New Roman;}}\\paperw12240\\paperh15840\\margl1440"
           "\\margr1440\\margt1440\\margb1440\\fs24\n"
        + body + "}";
}

// The laid-out line of the first page's body that holds word, in page points; null when
// no line holds it.
QRectF LineWith(const TPaginator& pages, const QString& word)
{
    const TLaidOutPage& page = pages.Page(1);
    for (QTextBlock block = page.Body()->begin(); block.isValid(); block = block.next()) {
        const int at = static_cast<int>(block.text().indexOf(word));
        if (at < 0 || !block.layout())
            continue;
        const QTextLine line = block.layout()->lineForTextPosition(at);
        if (!line.isValid())
            continue;
        const QRectF rect = page.Body()->documentLayout()->blockBoundingRect(block);
        const QPointF origin = rect.topLeft() - block.layout()->boundingRect().topLeft();
        const QRectF inLayout = line.naturalTextRect().translated(origin - QPointF(0, page.BodyTop()));
        const qreal units = TPaginator::UnitsPerPoint;
        return QRectF(page.BodyOrigin() + inLayout.topLeft() / units, inLayout.size() / units);
    }
    return QRectF();
}

} // namespace

class TestTableLayout : public QObject {
    Q_OBJECT

private slots:
    void rowHeights_data()
    {
        QTest::addColumn<QByteArray>("height");
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<double>("points");
        QTest::addColumn<bool>("whole");
        const QByteArray longText = "first words and then a great many more words that wrap over "
                                    "lines in the narrow cell until far beyond the height ending in omega";
        // A line of 12-point text is about 14 points tall.
        QTest::newRow("at least, taller than the text")
            << QByteArray("\\trrh1440") << QByteArray("alpha") << 72.0 << true;
        QTest::newRow("exactly, taller than the text")
            << QByteArray("\\trrh-800") << QByteArray("alpha") << 40.0 << true;
        QTest::newRow("exactly, shorter than the text")
            << QByteArray("\\trrh-600") << longText << 30.0 << false;
        // Every row framed alike, as tables are: the border lines lie within the heights.
        QTest::newRow("exactly, with borders")
            << QByteArray("\\trrh-800") << QByteArray("alpha") << 40.0 << true;
        QTest::newRow("at least, shorter than the text")
            << QByteArray("\\trrh100") << QByteArray("alpha") << -1.0 << true;
    }

    void rowHeights()
    {
        // The row under test between plain rows: the text top of the next one is where it ends.
        QFETCH(QByteArray, height);
        QFETCH(QByteArray, text);
        QFETCH(double, points);
        QFETCH(bool, whole);
        const QByteArray cells = QByteArray(QTest::currentDataTag()).contains("borders")
            ? "\\clbrdrt\\brdrs\\brdrw40\\clbrdrb\\brdrs\\brdrw40\\cellx2000\\clbrdrt\\brdrs\\brdrw40\\clbrdr"
              "b\\brdrs\\brdrw40\\cellx6000"
            : "\\cellx2000\\cellx6000";
        const auto document = ReadRtf(
            Report("\\trowd\\trgaph108" + cells + "\\pard\\intbl prior\\cell\\cell\\row\\trowd\\trgaph108"
                + height + cells + "\\pard\\intbl " + text + "\\cell side\\cell\\row\\trowd\\trgaph108"
                + cells + "\\pard\\intbl next\\cell\\cell\\row\\pard after\\par"));
        const TPaginator pages(*document);
        QCOMPARE(pages.PageCount(), 1);
        const QRectF first = LineWith(pages, QStringLiteral("side"));
        const QRectF next = LineWith(pages, QStringLiteral("next"));
        QVERIFY(!first.isNull() && !next.isNull());
        const qreal row = next.top() - first.top();
        if (points < 0)
            QVERIFY2(row > 12 && row < 16, qPrintable(QString::number(row)));
        else
            QVERIFY2(qAbs(row - points) < 0.5, qPrintable(QString::number(row)));
        // An exact row leaves out the lines that do not fit; the report keeps them.
        QCOMPARE(LineWith(pages, QStringLiteral("omega")).isNull(), !whole || !text.contains("omega"));
        QVERIFY(!LineWith(pages, QStringLiteral("first")).isNull() || !text.contains("first"));
        QCOMPARE(document->Body().toPlainText().contains(QStringLiteral("omega")), text.contains("omega"));
    }

    void rowsTallerThanThePageStillBreak()
    {
        // An at-least height of two pages: the row is cut between pages, not lost.
        const auto document = ReadRtf(Report("\\trowd\\trrh28000\\cellx4000\\pard\\intbl tall\\cell\\row"
                                             "\\pard after\\par"));
        const TPaginator pages(*document);
        QVERIFY(pages.PageCount() >= 2);
        QVERIFY(!LineWith(pages, QStringLiteral("tall")).isNull());
    }

    void tableWidthFromCellBoundaries_data()
    {
        QTest::addColumn<QByteArray>("row");
        QTest::addColumn<double>("right");
        // Right-aligned text in the last cell ends one gap left of its \cellx, from the margin.
        QTest::newRow("word default")
            << QByteArray("\\trowd\\trgaph108\\trleft-108\\cellx3000\\cellx7000") << 72 + (7000 - 108) / 20.0;
        QTest::newRow("indented row")
            << QByteArray("\\trowd\\trgaph60\\trleft720\\cellx2000\\cellx5000") << 72 + (5000 - 60) / 20.0;
        QTest::newRow("row paddings")
            << QByteArray("\\trowd\\trgaph108\\trpaddr200\\trpaddfr3\\cellx4000") << 72 + (4000 - 200) / 20.0;
        // A merged cell of no width makes no column, which Qt would widen for the cells that
        // span it; a row above spans that place with a long text.
        QTest::newRow("merged cell of no width") << QByteArray(
            "\\trowd\\cellx200\\cellx9000\\pard\\intbl\\cell " + QByteArray("word ").repeated(80)
            + "\\cell\\row\\trowd\\cellx200\\clmgf\\cellx6000\\clmrg\\cellx6000\\cellx9000")
                                                 << 72 + 9000 / 20.0;
    }

    void tableWidthFromCellBoundaries()
    {
        QFETCH(QByteArray, row);
        QFETCH(double, right);
        const qsizetype count = row.mid(row.lastIndexOf("\\trowd")).count("\\cellx");
        const QByteArray cells
            = "\\pard\\intbl" + QByteArray("\\cell").repeated(count - 1) + "\\qr end\\cell";
        const auto document = ReadRtf(Report(row + cells + "\\row\\pard\\par"));
        const TPaginator pages(*document);
        const QRectF end = LineWith(pages, QStringLiteral("end"));
        QVERIFY(!end.isNull());
        QVERIFY2(qAbs(end.right() - right) < 0.5, qPrintable(QString::number(end.right())));
    }

    void emptyParagraphAfterTableTakesItsLine()
    {
        const auto document
            = ReadRtf(Report("\\trowd\\cellx3000\\pard\\intbl A\\cell\\row\\pard\\par\\pard Next\\par"));
        const auto without = ReadRtf(Report("\\trowd\\cellx3000\\pard\\intbl A\\cell\\row\\pard Next\\par"));
        const TPaginator pages(*document);
        const TPaginator plain(*without);
        const qreal gap
            = LineWith(pages, QStringLiteral("Next")).top() - LineWith(pages, QStringLiteral("A")).top();
        const qreal line
            = LineWith(plain, QStringLiteral("Next")).top() - LineWith(plain, QStringLiteral("A")).top();
        QVERIFY2(qAbs(gap - 2 * line) < 0.5, qPrintable(QStringLiteral("%1 %2").arg(gap).arg(line)));
    }

    void spaceAboveIsKept_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::newRow("after a paragraph") << QByteArray("\\pard A\\par");
        QTest::newRow("after a table") << QByteArray("\\trowd\\cellx3000\\pard\\intbl A\\cell\\row");
        QTest::newRow("after a table holding a table")
            << QByteArray("\\trowd\\cellx3000\\pard\\intbl\\itap2 A\\nestcell{\\*\\nesttableprops\\trowd"
                          "\\cellx2000\\nestrow}\\pard\\intbl Z\\cell\\row");
        QTest::newRow("first of the document") << QByteArray();
    }

    void spaceAboveIsKept()
    {
        // 12 points above "Next" move it 12 points down, wherever it stands.
        QFETCH(QByteArray, before);
        const TPaginator spaced(*ReadRtf(Report(before + "\\pard\\sb240 Next\\par")));
        const TPaginator plain(*ReadRtf(Report(before + "\\pard Next\\par")));
        const qreal moved
            = LineWith(spaced, QStringLiteral("Next")).top() - LineWith(plain, QStringLiteral("Next")).top();
        QVERIFY2(qAbs(moved - 12) < 0.2, qPrintable(QString::number(moved)));
    }

    void unitWordsStayWhole_data()
    {
        QTest::addColumn<QByteArray>("cell");
        QTest::addColumn<QString>("head");
        QTest::addColumn<QString>("tail");
        QTest::newRow("mg/dL") << QByteArray("12 mg/dL") << QStringLiteral("mg") << QStringLiteral("dL");
        QTest::newRow("mmol/L") << QByteArray("3 mmol/L") << QStringLiteral("mmol") << QStringLiteral("L");
        QTest::newRow("10^3/uL") << QByteArray("4 \\u215?10\\u179?/\\u181?L") << QStringLiteral("\u00D710")
                                 << QStringLiteral("\u00B5L");
    }

    void unitWordsStayWhole()
    {
        // The cell is too narrow for the number and its unit: the unit goes to the next line
        // whole instead of breaking after its "/".
        QFETCH(QByteArray, cell);
        QFETCH(QString, head);
        QFETCH(QString, tail);
        const TPaginator pages(
            *ReadRtf(Report("\\trowd\\cellx760\\pard\\intbl\\fs20 " + cell + "\\cell\\row")));
        const QRectF number = LineWith(pages, QString::fromLatin1(cell.left(1)));
        const QRectF first = LineWith(pages, head);
        QVERIFY(first.top() > number.top());
        QCOMPARE(LineWith(pages, tail).top(), first.top());
    }

    void wideUnitWordsBreakAfterTheSlash_data()
    {
        QTest::addColumn<QByteArray>("body");
        const QByteArray word = "mg/deciliterdeciliter";
        QTest::newRow("narrow cell") << "\\trowd\\cellx1000\\pard\\intbl\\fs20 " + word + "\\cell\\row";
        QTest::newRow("narrow paragraph") << "\\pard\\ri8360\\fs20 " + word + "\\par";
    }

    void wideUnitWordsBreakAfterTheSlash()
    {
        // The word alone is wider than its line: it breaks after its "/", not where the line
        // happens to end.
        QFETCH(QByteArray, body);
        const TPaginator pages(*ReadRtf(Report(body)));
        const QTextDocument& text = *pages.Page(1).Body();
        QTextBlock block = text.begin();
        while (block.isValid() && !block.text().contains(QLatin1String("mg/")))
            block = block.next();
        QVERIFY(block.isValid() && block.layout()->lineCount() > 1);
        const QTextLine first = block.layout()->lineAt(0);
        QCOMPARE(WithoutLineBreakControls(block.text().mid(first.textStart(), first.textLength())),
            QStringLiteral("mg/"));
    }

    void turnedCellText_data()
    {
        QTest::addColumn<QByteArray>("flow");
        QTest::addColumn<bool>("upright");
        QTest::addColumn<QString>("dump");
        QTest::newRow("across") << QByteArray("\\cltxlrtb") << false << QString();
        QTest::newRow("top to bottom") << QByteArray("\\cltxtbrl") << true << QStringLiteral(" flow=1");
        QTest::newRow("bottom to top") << QByteArray("\\cltxbtlr") << true << QStringLiteral(" flow=2");
    }

    void turnedCellText()
    {
        // The dark pixels of the first cell's text: a turned word stands taller than wide, in a
        // row made tall enough for it, and keeps its flow through a write and read.
        QFETCH(QByteArray, flow);
        QFETCH(bool, upright);
        QFETCH(QString, dump);
        const auto document = ReadRtf(Report("\\trowd\\trgaph108\\cellx1000" + flow
            + "\\cellx3000\\cellx6000\\pard\\intbl\\cell Perpendicularly\\cell x\\cell\\row\\pard "
              "after\\par"));
        const TPaginator pages(*document);
        const QImage image = TPageRenderer(pages).PageImage(1, 72);
        const qreal after = LineWith(pages, QStringLiteral("after")).top();
        QRect ink;
        for (int y = 60; y < after; ++y)
            for (int x = 60; x < 72 + 150; ++x)
                if (qGray(image.pixel(x, y)) < 128)
                    ink |= QRect(x, y, 1, 1);
        QVERIFY(!ink.isEmpty());
        QCOMPARE(ink.height() > ink.width(), upright);
        QVERIFY(ink.height() > (upright ? 60 : 6));
        const QString written = DumpDocument(*ReadRtf(TRTFWriter().Write(*document)));
        QCOMPARE(written, DumpDocument(*document));
        QCOMPARE(written.contains(QStringLiteral(" flow=")), !dump.isEmpty());
        if (!dump.isEmpty())
            QVERIFY(written.contains(dump));
    }

    void boxedParagraphsTakeRoom_data()
    {
        QTest::addColumn<QByteArray>("borders");
        QTest::addColumn<double>("above");
        QTest::addColumn<double>("below");
        // Width plus space above the first paragraph of a box and below its last; the lines
        // at the sides take none.
        QTest::newRow("top") << QByteArray("\\brdrt\\brdrs\\brdrw40\\brsp100") << 7.0 << 0.0;
        QTest::newRow("bottom") << QByteArray("\\brdrb\\brdrs\\brdrw20\\brsp60") << 0.0 << 4.0;
        QTest::newRow("box") << QByteArray("\\box\\brdrs\\brdrw20\\brsp80") << 5.0 << 5.0;
        QTest::newRow("sides") << QByteArray("\\brdrl\\brdrs\\brdrw20\\brsp80\\brdrr\\brdrs") << 0.0 << 0.0;
        QTest::newRow("top over space before") << QByteArray("\\sb200\\brdrt\\brdrs\\brdrw20") << 1.0 << 0.0;
    }

    void boxedParagraphsTakeRoom()
    {
        QFETCH(QByteArray, borders);
        QFETCH(double, above);
        QFETCH(double, below);
        const QByteArray spacing = borders.contains("\\sb200") ? "\\sb200" : "";
        const auto report = [](const QByteArray& format) {
            return ReadRtf(
                Report("\\pard before\\par\\pard" + format + " one\\par two\\par\\pard after\\par"));
        };
        const auto plain = report(spacing);
        const auto boxed = report(borders);
        const TPaginator plainPages(*plain);
        const TPaginator boxedPages(*boxed);
        const auto top = [](const TPaginator& pages, const char* word) {
            return LineWith(pages, QString::fromLatin1(word)).top();
        };
        QVERIFY2(qAbs(top(boxedPages, "one") - top(plainPages, "one") - above) < 0.05,
            qPrintable(QString::number(top(boxedPages, "one") - top(plainPages, "one"))));
        // Both paragraphs share the box: nothing between them.
        QVERIFY(qAbs((top(boxedPages, "two") - top(boxedPages, "one"))
                    - (top(plainPages, "two") - top(plainPages, "one")))
            < 0.05);
        QVERIFY(qAbs(top(boxedPages, "after") - top(plainPages, "after") - above - below) < 0.05);
        QCOMPARE(LineWith(boxedPages, QStringLiteral("one")).left(),
            LineWith(plainPages, QStringLiteral("one")).left());
    }
};

QTEST_MAIN(TestTableLayout)
#include "testtablelayout.moc"
