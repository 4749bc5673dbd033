#include "TestReports.h"
#include "reports/layout/TPaginator.h"
#include "reports/render/TPageRenderer.h"
#include "reports/rtf/TRTFReader.h"
#include "reports/rtf/TRTFWriter.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>

using namespace vmr::reports;
using vmr::testing::ReadRtf;

namespace {

// Letter paper, 1" margins, a 12 pt font, default stops every half inch.
QByteArray Report(const QByteArray& body)
{
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\\deftab720\\paperw12240\\paperh15840"
           "\\margl1440\\margr1440\\margt1440\\margb1440\\fs24 "
        + body + "}";
}

// Points from the text area's left edge to the start (or the end) of the last occurrence
// of word in the first page's body.
qreal XOf(const TPaginator& pages, const QString& word, bool end = false)
{
    const QTextDocument& body = *pages.Page(1).Body();
    for (QTextBlock block = body.begin(); block.isValid(); block = block.next()) {
        const int at = block.text().lastIndexOf(word);
        if (at < 0)
            continue;
        const int position = end ? at + static_cast<int>(word.size()) : at;
        const QTextLine line = block.layout()->lineForTextPosition(position);
        return (body.documentLayout()->blockBoundingRect(block).left() + line.cursorToX(position))
            / TPaginator::UnitsPerPoint;
    }
    return -1;
}

// The first page's body line that holds the last occurrence of word: its paragraph's first
// position and the line's number; {-1, -1} when no line holds it.
std::pair<int, int> LineOf(const TPaginator& pages, const QString& word)
{
    const QTextDocument& body = *pages.Page(1).Body();
    for (QTextBlock block = body.begin(); block.isValid(); block = block.next()) {
        const int at = block.text().lastIndexOf(word);
        if (at >= 0)
            return {block.position(), block.layout()->lineForTextPosition(at).lineNumber()};
    }
    return {-1, -1};
}

} // namespace

class TestTabStops : public QObject {
    Q_OBJECT

private slots:
    // Stops count from the text area's edge, whatever the paragraph's indents, and at
    // full size: the layout used to place them at three quarters of their distance from
    // the indented line start.
    void StopsLandWhereTheReportSays_data()
    {
        QTest::addColumn<QByteArray>("paragraph");
        QTest::addColumn<QString>("word");
        QTest::addColumn<bool>("end");
        QTest::addColumn<qreal>("x");
        QTest::newRow("left stop") << QByteArray("\\pard\\tx2880 a\\tab WORD\\par") << "WORD" << false
                                   << 144.0;
        QTest::newRow("left stop, indented")
            << QByteArray("\\pard\\li1440\\tx2880 a\\tab WORD\\par") << "WORD" << false << 144.0;
        QTest::newRow("hanging indent, no stop")
            << QByteArray("\\pard\\li1440\\fi-720 1.\\tab WORD\\par") << "WORD" << false << 72.0;
        QTest::newRow("hanging indent, stop before the indent")
            << QByteArray("\\pard\\li1440\\fi-720\\tx1080 1.\\tab WORD\\par") << "WORD" << false << 54.0;
        QTest::newRow("default stops")
            << QByteArray("\\pard a\\tab b\\tab WORD\\par") << "WORD" << false << 72.0;
        QTest::newRow("default stop after the indent")
            << QByteArray("\\pard\\li1440\\fi-720 1.\\tab two\\tab WORD\\par") << "WORD" << false << 108.0;
        QTest::newRow("right stop") << QByteArray("\\pard\\tqr\\tx4320 a\\tab WORD\\par") << "WORD" << true
                                    << 216.0;
        QTest::newRow("centre stop") << QByteArray("\\pard\\tqc\\tx4320 a\\tab WIDE\\par") << "WI" << true
                                     << 216.0;
        QTest::newRow("right stop past the margin")
            << QByteArray("\\pard\\tqr\\tx10000 a\\tab WORD\\par") << "WORD" << true << 468.0;
    }
    void StopsLandWhereTheReportSays()
    {
        QFETCH(QByteArray, paragraph);
        QFETCH(QString, word);
        QFETCH(bool, end);
        QFETCH(qreal, x);
        TReportDocument document;
        ReadRtf(document, Report(paragraph));
        TPaginator pages(document);
        QVERIFY2(qAbs(XOf(pages, word, end) - x) < 1.5, qPrintable(QString::number(XOf(pages, word, end))));
    }

    // A contents line keeps its page number on the line of the heading's last word, ending at
    // the margin: when the number's last glyph reaches past its advance (an italic "7"), when
    // the stop lies beyond the right indent, and when the heading wraps in a paragraph whose
    // first line has an indent of its own.
    void ContentsNumberStaysOnItsLine_data()
    {
        QTest::addColumn<QByteArray>("paragraph");
        QTest::addColumn<QString>("word");
        QTest::addColumn<int>("line");
        const QByteArray wrapping
            = "Figure 12. A caption long enough to wrap onto a second line of the table of figures, maps "
              "and charts\\tab 27\\par";
        QTest::newRow("italic number, stop at the margin")
            << QByteArray("\\pard\\tqr\\tldot\\tx9360\\i Activity\\tab 27\\par") << "Activity" << 0;
        QTest::newRow("italic number, stop past the margin, indented")
            << QByteArray("\\pard\\li400\\tqr\\tldot\\tx10000\\i Activity\\tab 27\\par") << "Activity" << 0;
        QTest::newRow("upright number")
            << QByteArray("\\pard\\tqr\\tldot\\tx9360 Activity\\tab 27\\par") << "Activity" << 0;
        QTest::newRow("stop beyond the right indent")
            << QByteArray("\\pard\\ri720\\tqr\\tldot\\tx9360 Activity\\tab 27\\par") << "Activity" << 0;
        QTest::newRow("hanging indent, wrapped heading")
            << "\\pard\\fi-480\\li480\\tqr\\tldot\\tx9360 " + wrapping << "charts" << 1;
        QTest::newRow("first-line indent, wrapped heading")
            << "\\pard\\fi480\\tqr\\tldot\\tx9360 " + wrapping << "charts" << 1;
        QTest::newRow("no first-line indent, wrapped heading")
            << "\\pard\\li480\\tqr\\tldot\\tx9360 " + wrapping << "charts" << 1;
    }
    void ContentsNumberStaysOnItsLine()
    {
        QFETCH(QByteArray, paragraph);
        QFETCH(QString, word);
        QFETCH(int, line);
        TReportDocument document;
        ReadRtf(document, Report(paragraph));
        TPaginator pages(document);
        QCOMPARE(LineOf(pages, word).second, line);
        QCOMPARE(LineOf(pages, QStringLiteral("27")), LineOf(pages, word));
        QVERIFY2(qAbs(XOf(pages, QStringLiteral("27"), true) - 468) < 0.5,
            qPrintable(QString::number(XOf(pages, QStringLiteral("27"), true))));
    }

    // A leader fills the gap before its stop on every output and survives saving.
    void LeadersArePaintedAndKept()
    {
        const QByteArray rtf = Report("\\pard\\tqr\\tldot\\tx9360 Heading\\tab 7\\par");
        TReportDocument document;
        ReadRtf(document, rtf);
        TPaginator pages(document);
        const QImage page = TPageRenderer(pages).PageImage(1, 144);
        // Columns with ink in the gap between "Heading" and "7", over the first line's height.
        int inked = 0;
        for (int x = 2 * (72 + 100); x < 2 * (72 + 400); ++x)
            for (int y = 2 * 72; y < 2 * (72 + 16); ++y)
                if (qGray(page.pixel(x, y)) < 128) {
                    ++inked;
                    break;
                }
        QVERIFY2(inked > 100, qPrintable(QString::number(inked)));
        // The dots fill the gap from the text to the number, as a word processor's do.
        QTemporaryDir dir;
        const QString pdf = dir.filePath(QStringLiteral("leader.pdf"));
        TPageRenderer(pages).WritePdf(pdf, TPdfInfo());
        QProcess reader;
        reader.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QVERIFY(reader.waitForFinished());
        const QString text = QString::fromUtf8(reader.readAllStandardOutput()).simplified();
        QVERIFY2(
            QRegularExpression(QStringLiteral("Heading\\.{50,}7")).match(text).hasMatch(), qPrintable(text));

        const QByteArray saved = TRTFWriter().Write(document);
        QVERIFY(saved.contains("\\tldot\\tqr\\tx9360"));

        TReportDocument again;
        ReadRtf(again, saved);
        QCOMPARE(TPageRenderer(TPaginator(again)).PageImage(1, 144), page);
    }
};

QTEST_MAIN(TestTabStops)
#include "testtabstops.moc"
