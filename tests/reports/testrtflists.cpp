/*
 * Checks that list paragraphs read from RTF get the right label text, keep it through writing and
 * show it on laid-out pages. Small helpers assemble RTF from list levels, list tables and a body;
 * ReadRtf turns it into a document, and Labels asks one TListLabels for the labels from the first
 * paragraph to the last. That order matters, because a number depends on the paragraphs before it.
 * Other tests look at indents, tab stops and font sizes, in the document or in the body of a
 * TPaginator page.
 */
#include "TestReports.h"
#include "reports/layout/TPaginator.h"
#include "reports/model/DocumentProperties.h"
#include "reports/model/TListLabels.h"
#include "reports/rtf/TRTFReader.h"
#include "reports/rtf/TRTFWriter.h"

#include <QBuffer>
#include <QFile>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextList>
#include <memory>

using namespace vmr::reports;
using vmr::testing::ReadRtf;

namespace {

// The label of every paragraph, "|" between paragraphs; a tab shows as ">".
QString Labels(const QTextDocument& text)
{
    // One object serves the whole text, since the running numbers live in it; a new one per
    // paragraph would start each list again.
    TListLabels labels;
    QStringList out;
    for (QTextBlock block = text.begin(); block.isValid(); block = block.next())
        out << labels.Next(block).replace(QLatin1Char('\t'), QLatin1Char('>'));
    return out.join(QLatin1Char('|'));
}

// A list table with one list (id 1, override ls 1) whose levels are given.
QByteArray ListTable(const QByteArray& levels, const QByteArray& overrides = QByteArray())
{
    // The same levels go into two lists, reached by \ls1 and \ls2, so that a test can count in
    // both side by side. Further overrides land inside the override table's group, before its
    // closing brace.
    return "{\\*\\listtable{\\list" + levels + "\\listid1}{\\list" + levels
        + "\\listid2}}{\\*\\listoverridetable{\\listoverride\\listid1\\listoverridecount0\\ls1}"
          "{\\listoverride\\listid2\\listoverridecount0\\ls2}"
        + overrides + "}";
}

// The first byte of the level text is its length, which the caller must count: "\'02\'00." is two
// characters, the placeholder for level 0 and a full stop. The fixed indents are in twips: -360
// and 720 are -18 and 36 points.
QByteArray Level(int nfc, const QByteArray& text, int start = 1, const QByteArray& extra = QByteArray())
{
    return "{\\listlevel\\levelnfc" + QByteArray::number(nfc) + "\\levelstartat" + QByteArray::number(start)
        + extra + "{\\leveltext" + text + ";}\\fi-360\\li720}";
}

// Labels of the three levels are like "1.", "1.1." and "a)". The second has length 4: two
// placeholders, each with a full stop.
const QByteArray decimalLevels
    = Level(0, "\\'02\\'00.") + Level(0, "\\'04\\'00.\\'01.") + Level(4, "\\'02\\'02)");

QByteArray Rtf(const QByteArray& tables, const QByteArray& body)
{
    // The bullet tests refer to the symbol fonts by their numbers \f1 and \f2, so these must stay
    // as they are.
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}{\\f1 Symbol;}{\\f2 Wingdings;}}" + tables
        + body + "}";
}

} // namespace

class TestRtfLists : public QObject {
    Q_OBJECT

private slots:
    void labels_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("expected");
        const QByteArray multi = ListTable(decimalLevels);
        // \pard takes "plain" out of the list, so its label is empty and two bars meet; the count
        // still goes on to 3. Paragraph "b" has no \pard and stays in the list.
        QTest::newRow("numbers run on across other paragraphs")
            << Rtf(multi, "\\pard\\ls1 a\\par b\\par\\pard plain\\par\\pard\\ls1 c\\par")
            << QStringLiteral("1.>|2.>||3.>");
        // Paragraph "e" steps level 0 to 2, which starts level 1 again, so "f" is 2.1 and not 2.3.
        QTest::newRow("levels restart below, join in multi-level labels") << Rtf(multi,
            "\\pard\\ls1 a\\par\\pard\\ls1\\ilvl1 b\\par c\\par\\pard\\ls1\\ilvl2 d\\par"
            "\\pard\\ls1 e\\par\\pard\\ls1\\ilvl1 f\\par") << QStringLiteral("1.>|1.1.>|1.2.>|a)>|2.>|2.1.>");
        QTest::newRow("each list override counts on its own")
            << Rtf(multi, "\\pard\\ls1 a\\par\\pard\\ls2 b\\par\\pard\\ls1 c\\par")
            << QStringLiteral("1.>|1.>|2.>");
        // The starts are chosen where a format is easy to get wrong: 4 is IV, 9 is ix, and the
        // letter after Z (26) is AA. The last level has a text of length 0, and an empty label
        // gets no tab either.
        QTest::newRow("number formats and starts")
            << Rtf(ListTable(Level(1, "\\'02\\'00.", 4) + Level(2, "\\'03(\\'01)", 9)
                       + Level(3, "\\'01\\'02", 26) + Level(22, "\\'01\\'03") + Level(255, "\\'00")),
                   "\\pard\\ls1 a\\par\\pard\\ls1\\ilvl1 b\\par\\pard\\ls1\\ilvl2 c\\par d\\par"
                   "\\pard\\ls1\\ilvl3 e\\par\\pard\\ls1\\ilvl4 f\\par")
            << QStringLiteral("IV.>|(ix)>|Z>|AA>|01>|");
        // \levelfollow1 puts a space after the label and \levelfollow2 nothing; without the word a
        // tab follows, as in the other rows.
        QTest::newRow("what follows the label") << Rtf(ListTable(Level(0, "\\'02\\'00.", 1, "\\levelfollow1")
                                                           + Level(0, "\\'02\\'01.", 1, "\\levelfollow2")),
            "\\pard\\ls1 a\\par\\pard\\ls1\\ilvl1 b\\par")
                                                << QStringLiteral("1. |1.");
        QTest::newRow("bullets of symbol fonts") << Rtf(
            ListTable("{\\listlevel\\levelnfc23{\\leveltext\\'01\\'b7;}\\f1}"
                      "{\\listlevel\\levelnfc23{\\leveltext\\'01\\'a7;}\\f2}"
                      "{\\listlevel\\levelnfc23{\\leveltext\\'01\\u-3913 ?;}\\f1}"
                      "{\\listlevel\\levelnfc23{\\leveltext\\'01\\u8211 ?;}}"
                      // A bullet's number placeholder prints nothing.
                      "{\\listlevel\\levelnfc23{\\leveltext\\'02\\'00\\'b7;}{\\levelnumbers\\'01;}\\f1}"),
            "\\pard\\ls1 a\\par\\pard\\ls1\\ilvl1 b\\par\\pard\\ls1\\ilvl2 c\\par\\pard\\ls1\\ilvl3 d\\par"
            "\\pard\\ls1\\ilvl4 e\\par") << QStringLiteral("\u2022>|\u25aa>|\u2022>|\u2013>|\u2022>");
        // \levelnumbers says that only the third character is a placeholder. The \'01 in first
        // place is then a mere control character and prints nothing, which leaves "-1.".
        QTest::newRow("level numbers name the placeholders") << Rtf(
            ListTable("{\\listlevel\\levelnfc0{\\leveltext\\'04\\'01-\\'00.;}{\\levelnumbers\\'03;}}"),
            "\\pard\\ls1 a\\par") << QStringLiteral("-1.>");
        // \ls3 points at the same list as \ls1 but starts its level at 7, although \ls1 has
        // already counted one paragraph.
        QTest::newRow("an override restarts a level") << Rtf(
            ListTable(decimalLevels,
                "{\\listoverride\\listid1\\listoverridecount1{\\lfolevel\\listoverridestartat\\levelstartat7}"
                "\\ls3}"),
            "\\pard\\ls1 a\\par\\pard\\ls3 b\\par c\\par")
                                                      << QStringLiteral("1.>|7.>|8.>");
        QTest::newRow("an override formats a level anew") << Rtf(
            ListTable(decimalLevels,
                "{\\listoverride\\listid1\\listoverridecount1{\\lfolevel\\listoverrideformat"
                "{\\listlevel\\levelnfc1\\levelstartat2{\\leveltext\\'02\\'00:;}}}\\ls3}"),
            "\\pard\\ls3 a\\par") << QStringLiteral("II:>");
        // Old-style lists have no table: each paragraph repeats its format, and equal ones in a
        // row count on from \pnstart3. Neither the continuation paragraph nor the plain one breaks
        // the count, so "c" is V; the different format of "d" begins at 1.
        QTest::newRow("old form numbers, bullets, continuation")
            << Rtf(QByteArray(),
                   "\\pard{\\*\\pn\\pnlvlbody\\pnucrm\\pnstart3{\\pntxta .}}a\\par"
                   "\\pard{\\*\\pn\\pnlvlbody\\pnucrm\\pnstart3{\\pntxta .}}b\\par"
                   "\\pard{\\*\\pn\\pnlvlcont}more\\par"
                   "\\pard{\\*\\pn\\pnlvlbody\\pnucrm\\pnstart3{\\pntxta .}}c\\par"
                   "\\pard plain\\par"
                   "\\pard{\\*\\pn\\pnlvlbody\\pndec{\\pntxtb (}{\\pntxta )}}d\\par"
                   "\\pard{\\pntext\\f1\\'b7\\tab}{\\*\\pn\\pnlvlblt\\pnf1{\\pntxtb\\'b7}}e\\par")
            << QStringLiteral("III.>|IV.>||V.>||(1)>|\u2022>");
        // The \pn group does not step in for the unknown \ls5, and the text in \listtext is
        // dropped, not taken as a label.
        QTest::newRow("an override the table lacks has no label")
            << Rtf(QByteArray(), "\\pard{\\*\\pn\\pnlvlbody\\pndec}\\ls5 a\\par{\\listtext 1.\\tab}b\\par")
            << QStringLiteral("|");
        // Level 99 and \ls-3 give no label, and a start of -5 shows as 0. The length byte ff runs
        // past the text without harm. For 99999 the letter would be C, as 99998 mod 26 is 2; the G
        // shows that the start is limited first, and the eight letters that the repeats are too.
        QTest::newRow("hostile level text and levels")
            << Rtf(ListTable("{\\listlevel\\levelnfc4\\levelstartat-5{\\leveltext\\'ff\\'07\\'08\\'00;}}"
                             "{\\listlevel\\levelnfc3\\levelstartat99999{\\leveltext\\'01\\'01;}}"),
                   "\\pard\\ls1\\ilvl99 a\\par\\pard\\ls1 b\\par\\pard\\ls1\\ilvl1 c\\par\\pard\\ls-3 d\\par")
            << QStringLiteral("|0>|GGGGGGGG>|");
    }

    void labels()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, expected);
        QCOMPARE(Labels(ReadRtf(rtf)->Body()), expected);
    }

    void indentsComeFromTheLevelUnlessTheParagraphHasThem()
    {
        const auto document
            = ReadRtf(Rtf(ListTable(decimalLevels), "\\pard\\ls1 a\\par\\pard\\li100\\ls1 b\\par"));
        const QTextBlock first = document->Body().begin();
        QCOMPARE(first.blockFormat().leftMargin(), 36.0);
        QCOMPARE(first.blockFormat().textIndent(), -18.0);
        // \li100 is 5 points. A paragraph with its own left indent does not take the level's
        // first-line indent either, hence 0 and not -18.
        QCOMPARE(first.next().blockFormat().leftMargin(), 5.0);
        QCOMPARE(first.next().blockFormat().textIndent(), 0.0);
    }

    void pagesShowTheLabelsAsText()
    {
        // The label hangs at the first-line indent; the left indent is a tab stop, so the
        // text starts there. Qt draws no marker of its own.
        const auto document = ReadRtf(Rtf(ListTable(decimalLevels),
            "\\pard\\tx2880\\ls1 one\\par\\pard\\ls1\\ilvl1 two\\par{\\listtext x}\\pard plain\\par"));
        const TPaginator pages(*document);
        const QTextDocument& body = *pages.Page(1).Body();
        const QTextBlock first = body.begin();
        QCOMPARE(first.text(), QStringLiteral("1.\tone"));
        QVERIFY(!first.textList());
        // The tab stops are asked of the source document, so they are in points: 36 from the
        // level's \li720, added by the label, and 144 from the paragraph's own \tx2880.
        const QList<QTextOption::Tab> tabs
            = TListLabels::LabelledFormat(document->Body().begin(), document->Body().begin().blockFormat())
                  .tabPositions();
        QCOMPARE(tabs.size(), 2);
        QCOMPARE(tabs.constFirst().position, 36.0);
        QCOMPARE(tabs.constLast().position, 144.0);
        QCOMPARE(first.next().text(), QStringLiteral("1.1.\ttwo"));
        // The text of \listtext is not part of the paragraph, so no "x" stands before "plain".
        QCOMPARE(first.next().next().text(), QStringLiteral("plain"));
    }

    void labelsTakeTheLevelsSize()
    {
        // Word sizes the label as its level says, though the paragraph mark is 1 pt: the
        // bullet must not shrink to a dot, also after the report is saved.
        const auto document
            = ReadRtf(Rtf(ListTable("{\\listlevel\\levelnfc23{\\leveltext\\'01\\'b7;}\\f1\\fs22}"),
                "\\pard\\ls1\\fs2 .{\\fs24 Item}\\par"));
        // \fs counts half-points, so \fs22 is the 11 points expected from both the first document
        // and the one read back.
        const auto again = ReadRtf(TRTFWriter().Write(*document));
        for (const TReportDocument* read : {document.get(), again.get()})
            QCOMPARE(TListLabels::LabelFormat(read->Body().begin()).fontPointSize(), 11.0);
        const TPaginator pages(*document);
        const QTextBlock shown = pages.Page(1).Body()->begin();
        QCOMPARE(shown.text(), QStringLiteral("\u2022\t.Item"));
        // The first fragment of the laid-out paragraph is the label, so this is its size and not
        // that of the 1 pt full stop after it.
        QCOMPARE(shown.begin().fragment().charFormat().fontPointSize(), 11.0);
    }

    // \leveljc 1 centres and 2 right-aligns. The tab type travels as an int, which a test column
    // can hold without registering the enum.
    void alignedLabelsSitOnTheFirstLineIndent_data()
    {
        QTest::addColumn<int>("jc");
        QTest::addColumn<int>("tabType");
        QTest::newRow("right") << 2 << int(QTextOption::RightTab);
        QTest::newRow("centre") << 1 << int(QTextOption::CenterTab);
    }
    void alignedLabelsSitOnTheFirstLineIndent()
    {
        // A right-aligned "ii." ends where "i." ends, at li + fi, and survives writing.
        QFETCH(int, jc);
        QFETCH(int, tabType);
        const QByteArray level = "{\\listlevel\\levelnfc2\\leveljc" + QByteArray::number(jc)
            + "{\\leveltext\\'02\\'00.;}\\fi-180\\li2160}";
        const auto document = ReadRtf(TRTFWriter().Write(
            *ReadRtf(Rtf(ListTable(level), "\\pard\\tx200\\ls1 a\\par\\pard\\ls1 b\\par"))));
        const QTextBlock second = document->Body().begin().next();
        const QList<QTextOption::Tab> tabs
            = TListLabels::LabelledFormat(second, second.blockFormat()).tabPositions();
        QCOMPARE(tabs.size(), 2);
        // (2160 - 180) / 20 is 99 points, where the label is aligned; 2160 / 20 is 108, where the
        // text starts.
        QCOMPARE(tabs.constFirst().position, 99.0);
        QCOMPARE(int(tabs.constFirst().type), tabType);
        QCOMPARE(tabs.constLast().position, 108.0);
        const TPaginator pages(*document);
        const QTextBlock laidOut = pages.Page(1).Body()->begin().next();
        // The leading tab carries the label to the aligned stop at 99. The first line must
        // therefore begin at 0, left of that stop, which is why the indent below takes back the
        // whole left margin of 108.
        QCOMPARE(laidOut.text(), QStringLiteral("\tii.\tb"));
        // Qt takes indents in layout units.
        QCOMPARE(laidOut.blockFormat().textIndent(), -108.0 * TPaginator::UnitsPerPoint);
    }

    void editorListsGetLabelsInTheirIndent()
    {
        TReportDocument document;
        QTextCursor cursor(&document.Body());
        cursor.insertText(QStringLiteral("a"));
        QTextListFormat format;
        format.setStyle(QTextListFormat::ListLowerRoman);
        format.setIndent(1);
        cursor.createList(format);
        // A new block takes over the list of the block before it, so "b" becomes the second item.
        cursor.insertBlock();
        cursor.insertText(QStringLiteral("b"));
        const TPaginator pages(document);
        const QTextBlock second = pages.Page(1).Body()->begin().next();
        QCOMPARE(second.text(), QStringLiteral("ii.\tb"));
        // The list's indent of 1 counts in steps of the document's indentWidth(), scaled to layout
        // units.
        QCOMPARE(
            second.blockFormat().leftMargin(), document.Body().indentWidth() * TPaginator::UnitsPerPoint);
        QVERIFY(second.blockFormat().textIndent() < 0);
    }

    void writingKeepsTheLabels_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::newRow("multi-level") << Rtf(ListTable(decimalLevels,
                                                "{\\listoverride\\listid1\\listoverridecount1{\\lfolevel"
                                                "\\listoverridestartat\\levelstartat5}\\ls3}"),
            "\\pard\\ls1 a\\par\\pard\\ls1\\ilvl1 b\\par\\pard\\ls2\\ilvl2 c\\par\\pard\\ls3 d\\par"
            "\\pard\\ls1\\ilvl1 e\\par");
        // Paragraph "a" sets both indents to 0 itself. Those zeros have to be written out, or
        // reading back would give it the indents of its level.
        QTest::newRow("bullets and follow")
            << Rtf(ListTable("{\\listlevel\\levelnfc23\\levelfollow1{\\leveltext\\'01\\'b7;}\\f1}"
                             "{\\listlevel\\levelnfc255\\levelfollow2{\\leveltext\\'00;}}"),
                   "\\pard\\li0\\fi0\\ls1 a\\par\\pard\\ls1\\ilvl1 b\\par");
        QTest::newRow("old form") << Rtf(QByteArray(),
            "\\pard{\\*\\pn\\pnlvlbody\\pnlcltr\\pnstart2{\\pntxta )}}a\\par"
            "\\pard{\\*\\pn\\pnlvlbody\\pnlcltr\\pnstart2{\\pntxta )}}b\\par");
    }

    void writingKeepsTheLabels()
    {
        QFETCH(QByteArray, rtf);
        const auto document = ReadRtf(rtf);
        const QByteArray written = TRTFWriter().Write(*document);
        QVERIFY(written.contains("{\\listtext"));
        const auto again = ReadRtf(written);
        QCOMPARE(Labels(again->Body()), Labels(document->Body()));
        // The labels just compared hold one bar between paragraphs, so both texts have equally
        // many and b cannot run out before a.
        for (QTextBlock a = document->Body().begin(), b = again->Body().begin(); a.isValid();
             a = a.next(), b = b.next()) {
            QCOMPARE(b.blockFormat().leftMargin(), a.blockFormat().leftMargin());
            QCOMPARE(b.blockFormat().textIndent(), a.blockFormat().textIndent());
        }
    }

    void corpusFiles_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("expected");
        QTest::newRow("word") << QStringLiteral("tika__testRTFListMicrosoftWord.rtf")
                              << QStringLiteral("|1.>|2.>|3.>||\u2013>|\u2013>|\u2013>||1.>|->|->|2.>|3.>|");
        QTest::newRow("word, paragraphs between")
            << QStringLiteral("rtfpipe__ListWord.rtf") << QStringLiteral("|\u2022>||\u2022>||1.>|2.>");
    }

    void corpusFiles()
    {
        QFETCH(QString, file);
        QFETCH(QString, expected);
        QFile in(QStringLiteral(VELMORA_CORPUS_DIR "/rtf-public/") + file);
        if (!in.open(QIODevice::ReadOnly))
            QSKIP("corpus not found");
        const auto document = ReadRtf(in.readAll());
        QString labels = Labels(document->Body());
        // Empty paragraphs between the lists do not matter here.
        while (labels.contains(QLatin1String("||")))
            labels.replace(QLatin1String("||"), QLatin1String("|"));
        QString want = expected;
        while (want.contains(QLatin1String("||")))
            want.replace(QLatin1String("||"), QLatin1String("|"));
        QCOMPARE(labels, want);
    }
};

// The class with Q_OBJECT stands in a .cpp file, so the generated moc code has to be included
// after it.
QTEST_MAIN(TestRtfLists)
#include "testrtflists.moc"
