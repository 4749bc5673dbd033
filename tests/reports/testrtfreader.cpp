/*
 * Reads RTF, and some HTML and plain text, into a TReportDocument and checks what arrives there:
 * page set-up, variables, characters, formats, tables, lists, pictures, fields, sections and
 * headers. Most tests pass a short string through Read, which calls LoadDocument on a memory
 * buffer, and then search the document with BodyText, FormatOf or FirstTable, or compare its dump.
 * Notes about odd input come back in a TReadReport. Two tests insert at a cursor instead of
 * loading, and the last ones feed huge or broken input, where what counts is that reading ends and
 * keeps the text.
 */
#include "TestImages.h"
#include "reports/model/DocumentDump.h"
#include "reports/model/DocumentProperties.h"
#include "reports/model/TSectionSetup.h"
#include "reports/plaintext/TWPVmrWriter.h"
#include "reports/rtf/DocumentFiles.h"
#include "reports/rtf/TRTFReader.h"
#include "reports/rtf/TRTFWriter.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextFrame>
#include <QTextList>
#include <QTextTable>
#include <memory>

using namespace vmr::reports;
using vmr::testing::SaveSolidImage;

namespace {

// Loads into a new document each time, so no state passes between tests. The bytes are copied
// because QBuffer needs an array it may write to. Buffer and copy end with this function, while
// the document is handed to the caller. A report is filled in only if the caller passes one.
std::unique_ptr<TReportDocument> Read(
    const QByteArray& rtf, const QString& options = QString(), TReadReport* report = nullptr)
{
    auto document = std::make_unique<TReportDocument>();
    QByteArray data = rtf;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    const TReadReport result = LoadDocument(buffer, *document, options);
    if (report)
        *report = result;
    return document;
}

QString BodyText(const TReportDocument& document)
{
    // The raw text: toPlainText() would turn no-break spaces and line separators into others.
    QString text = document.Body().toRawText();
    // Paragraphs are separated by U+2029 in the raw text. Only that character is replaced, so a
    // \line still shows as U+2028 and can be told from a new paragraph.
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    return text;
}

// Gives the format of the first character of the first match, so the word must not occur earlier
// in the text. If it is missing, the result is an empty format, whose flags read as false and
// numbers as 0.
QTextCharFormat FormatOf(const QTextDocument& text, const QString& word)
{
    const int at = text.toPlainText().indexOf(word);
    if (at < 0)
        return QTextCharFormat();
    // QTextCursor accepts only a non-const document; the cursor is used for reading alone.
    QTextCursor cursor(const_cast<QTextDocument*>(&text));
    // charFormat() describes the character before the cursor, hence one past the start of the
    // word.
    cursor.setPosition(at + 1);
    return cursor.charFormat();
}

// Looks only at frames directly below the root, so a table inside a table or text box is not
// found. Returns null if there is none.
QTextTable* FirstTable(const QTextDocument& text)
{
    for (QTextFrame* frame : text.rootFrame()->childFrames())
        if (auto* table = qobject_cast<QTextTable*>(frame))
            return table;
    return nullptr;
}

// The result is in hexadecimal digits, the form in which \pict holds its data unless \bin
// announces raw bytes.
QByteArray Png(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray data;
    QBuffer buffer(&data);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return data.toHex();
}

} // namespace

class TestRtfReader : public QObject {
    Q_OBJECT

private slots:
    void reportKeepsPageSetupBinsVariablesAndHeaders()
    {
        TReportDocument document;
        LoadDocumentFile(QStringLiteral(VELMORA_TEST_DATA "/reports/report.rtf"), document, QString());
        const TPageHeader& h = document.Header;
        QCOMPARE(h.PageWidth, 12240);
        QCOMPARE(h.TopMargin, 1080);
        QCOMPARE(h.LeftMargin, 1440);
        QCOMPARE(h.MarginHeader, 720);
        QCOMPARE(h.MarginFooter, 540);
        QCOMPARE(h.DefaultTabstop, 360);
        QCOMPARE(document.PrintParameter.FirstPagePaperSource, 1);
        QCOMPARE(document.PrintParameter.AllPagePaperSource, 2);
        QVERIFY(document.TitlePage());
        QCOMPARE(document.RTFVariables.Count(), 4);
        QCOMPARE(document.RTFVariables.Entries().at(1).first, QStringLiteral("FONT"));
        QCOMPARE(document.RTFVariables.Value(QStringLiteral("nopg1head")), QStringLiteral("1"));
        QCOMPARE(document.RTFVariables.Value(QStringLiteral("SIZE")), QStringLiteral("11"));

        QTextDocument* first = document.HeaderFooter(THeaderFooterKind::FirstHeader);
        QVERIFY(first);
        QCOMPARE(first->toPlainText(), QStringLiteral("Clinic Letterhead"));
        // The alignment also carries vertical flags; the mask leaves the horizontal part to
        // compare.
        QCOMPARE(first->begin().blockFormat().alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        QTextDocument* header = document.HeaderFooter(THeaderFooterKind::Header);
        QVERIFY(header);
        // The digits are the stored results of the two fields, so looking for "1" and "2" finds
        // the page number and the page count.
        const QTextCharFormat page = FormatOf(*header, QStringLiteral("1"));
        QCOMPARE(page.intProperty(Prop::FieldKind), int(TFieldKind::Page));
        QCOMPARE(
            FormatOf(*header, QStringLiteral("2")).intProperty(Prop::FieldKind), int(TFieldKind::NumPages));
        // The ids keep two fields apart that stand in the same paragraph.
        QVERIFY(page.intProperty(Prop::FieldId)
            != FormatOf(*header, QStringLiteral("2")).intProperty(Prop::FieldId));
        QCOMPARE(document.HeaderFooter(THeaderFooterKind::Footer)->toPlainText(),
            QStringLiteral("Confidential medical report"));
        QVERIFY(!document.HeaderFooter(THeaderFooterKind::FirstFooter));

        const QTextDocument& body = document.Body();
        QVERIFY(FormatOf(body, QStringLiteral("MARK1")).boolProperty(Prop::Hidden));
        QVERIFY(FormatOf(body, QStringLiteral("Signed")).boolProperty(Prop::Protected));
        QVERIFY(!FormatOf(body, QStringLiteral("red")).boolProperty(Prop::Protected));
        QCOMPARE(FormatOf(body, QStringLiteral("red")).foreground().color(), QColor(255, 0, 0));
        QCOMPARE(FormatOf(body, QStringLiteral("Jane")).fontWeight(), int(QFont::Bold));
        QCOMPARE(FormatOf(body, QStringLiteral("Jane")).fontFamilies().toStringList().value(0),
            QStringLiteral("Arial"));
        QCOMPARE(FormatOf(body, QStringLiteral("Jane")).fontPointSize(), 11.0);
        const QTextCharFormat link = FormatOf(body, QStringLiteral("Results"));
        QCOMPARE(link.anchorHref(), QStringLiteral("https://example.org/report"));
        QCOMPARE(link.intProperty(Prop::FieldKind), int(TFieldKind::Hyperlink));

        // An index in the plain text serves as a document position here, since each character and
        // each paragraph end counts as one in both.
        const QTextBlock findings = body.findBlock(body.toPlainText().indexOf(QStringLiteral("Findings")));
        const QTextBlockFormat f = findings.blockFormat();
        // The document keeps points and the file twips, 20 to a point: 720 twips are stored as
        // 36.0.
        QCOMPARE(PointsToTwips(f.leftMargin()), 720);
        QCOMPARE(PointsToTwips(f.textIndent()), -360);
        QCOMPARE(PointsToTwips(f.topMargin()), 120);
        QVERIFY(f.nonBreakableLines());
        QVERIFY(f.boolProperty(Prop::KeepWithNext));
        QCOMPARE(f.tabPositions().size(), 2);
        QCOMPARE(f.tabPositions().at(1).type, QTextOption::RightTab);
        QCOMPARE(PointsToTwips(f.tabPositions().at(1).position), 8640);

        QTextTable* table = FirstTable(body);
        QVERIFY(table);
        QCOMPARE(table->rows(), 2);
        QCOMPARE(table->columns(), 2);
        const auto widths = table->format().columnWidthConstraints();
        QCOMPARE(PointsToTwips(widths.at(0).rawValue()), 3000);
        QCOMPARE(PointsToTwips(widths.at(1).rawValue()), 6000);
        const QTextTableCellFormat cell = table->cellAt(1, 0).format().toTableCellFormat();
        // Ten twips are half a point, so the border width must survive as a fraction.
        QCOMPARE(PointsToTwips(cell.topBorder()), 10);
        QCOMPARE(cell.background().color(), QColor(0, 0, 128));
        QCOMPARE(table->cellAt(1, 1).firstCursorPosition().block().text(), QStringLiteral("high"));

        const QTextBlock last = body.lastBlock();
        // The policy is a set of flags, so the bit is tested and not the whole value.
        QVERIFY(last.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
        QCOMPARE(last.text(), QStringLiteral("Second page text \u00e9t\u00e9 \u20ac 5"));
        // Loading is no edit and leaves the document unmodified; inserting at a cursor does mark
        // it, as a later test checks.
        QVERIFY(!document.Modified());
    }

    void text_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("text");
        // In code page 1252 the bytes 80 and 93 are the euro sign and an opening quote, while in
        // Latin-1 they would be control characters.
        QTest::newRow("1252") << QByteArray("{\\rtf1\\ansi \\'e9\\'80\\'93}")
                              << QStringLiteral("\u00e9\u20ac\u201c");
        QTest::newRow("1251") << QByteArray("{\\rtf1\\ansi\\ansicpg1251 \\'cf\\'f0}")
                              << QStringLiteral("\u041f\u0440");
        // The charset of the current font decides how bytes are decoded: 238 is Central European,
        // where b9 and 9c are Polish letters.
        QTest::newRow("charset 238") << QByteArray(
            "{\\rtf1{\\fonttbl{\\f0\\fcharset238 Arial CE;}}\\f0 \\'b9\\'9c}")
                                     << QStringLiteral("\u0105\u015b");
        QTest::newRow("1253") << QByteArray("{\\rtf1\\ansi\\ansicpg1253 \\'e1}") << QStringLiteral("\u03b1");
        QTest::newRow("1254") << QByteArray("{\\rtf1\\ansi\\ansicpg1254 \\'fd}") << QStringLiteral("\u0131");
        QTest::newRow("437") << QByteArray("{\\rtf1\\pc \\'82}") << QStringLiteral("\u00e9");
        QTest::newRow("850") << QByteArray("{\\rtf1\\pca \\'d5}") << QStringLiteral("\u0131");
        QTest::newRow("mac roman") << QByteArray("{\\rtf1\\mac \\'8e}") << QStringLiteral("\u00e9");
        // One character is spread over two \' escapes, so the lead byte 82 has to wait for a0
        // before anything can be decoded.
        QTest::newRow("932 via charset")
            << QByteArray("{\\rtf1{\\fonttbl{\\f1\\fcharset128 MS Mincho;}}\\f1 \\'82\\'a0}")
            << QStringLiteral("\u3042");
        QTest::newRow("936") << QByteArray("{\\rtf1\\ansicpg936 \\'b0\\'a1}") << QStringLiteral("\u554a");
        QTest::newRow("949") << QByteArray("{\\rtf1\\ansicpg949 \\'b0\\'a1}") << QStringLiteral("\uac00");
        QTest::newRow("950") << QByteArray("{\\rtf1\\ansicpg950 \\'a4\\'40}") << QStringLiteral("\u4e00");
        // The nested \falt group sits in the middle of the font's entry. The charset given before
        // it must still apply when the entry ends.
        QTest::newRow("font falt group")
            << QByteArray("{\\rtf1{\\fonttbl{\\f1\\fcharset204 X{\\*\\falt Y};}}\\f1 \\'c0}")
            << QStringLiteral("\u0410");
        QTest::newRow("unicode skips fallback")
            << QByteArray("{\\rtf1\\uc1\\u8364? x}") << QStringLiteral("\u20ac x");
        QTest::newRow("uc2 fallback bytes")
            << QByteArray("{\\rtf1\\uc2\\u12354\\'82\\'a0z}") << QStringLiteral("\u3042z");
        QTest::newRow("negative unicode") << QByteArray("{\\rtf1\\u-3913?}") << QStringLiteral("\uf0b7");
        QTest::newRow("surrogates") << QByteArray("{\\rtf1\\u-10179?\\u-9047?}")
                                    << QStringLiteral("\U0001F4A9");
        QTest::newRow("uc scoped") << QByteArray("{\\rtf1{\\uc0\\u8364}\\u8364?}")
                                   << QStringLiteral("\u20ac\u20ac");
        QTest::newRow("escapes") << QByteArray("{\\rtf1 a\\{b\\}c\\\\d\\~e\\-f\\_g}")
                                 << QStringLiteral("a{b}c\\d\u00a0e\u00adf\u2011g");
        QTest::newRow("specials") << QByteArray(
            "{\\rtf1 \\emdash\\endash\\bullet\\lquote\\rquote\\ldblquote\\rdblquote}")
                                  << QStringLiteral("\u2014\u2013\u2022\u2018\u2019\u201c\u201d");
        // \* marks a group to be skipped only when it opens the group. Further in it is ignored
        // and "kept" remains, while the whole second group is lost.
        QTest::newRow("star only at group start")
            << QByteArray("{\\rtf1{\\b\\*\\cs7 kept}{\\*\\unknowndest lost}}") << QStringLiteral("kept");
        QTest::newRow("known destinations skipped")
            << QByteArray("{\\rtf1{\\info{\\title T}}{\\stylesheet{\\s1 Normal;}}{\\pntext 1.}x}")
            << QStringLiteral("x");
        // Without a backslash the star is ordinary text. The unknown word after it is dropped
        // together with its number and the delimiting space.
        QTest::newRow("destination without star")
            << QByteArray("{\\rtf1 a{*\\wgrffmtfilter 2450}b}") << QStringLiteral("a*b");
        // A result of 25 means that none was set, so the default of 1 decides and the box is
        // checked.
        QTest::newRow("check box default")
            << QByteArray("{\\rtf1{\\field{\\*\\fldinst FORMCHECKBOX {\\*\\formfield{\\fftype1\\ffres25"
                          "\\ffdefres1}}}{\\fldrslt }} a}")
            << QStringLiteral("\u2612 a");
        // A result of 0 is a real value and goes before the default: the box is empty, and the "x"
        // in the field's result is not used.
        QTest::newRow("check box result over default") << QByteArray(
            "{\\rtf1{\\field{\\*\\fldinst FORMCHECKBOX {\\*\\formfield{\\fftype1\\ffres0"
            "\\ffdefres1}}}{\\fldrslt x}}}") << QStringLiteral("\u2610");
        // The items count from 0, so \ffres1 selects "b", and the list wins over the stored text
        // "c".
        QTest::newRow("drop-down item over stale result")
            << QByteArray("{\\rtf1{\\field{\\*\\fldinst FORMDROPDOWN {\\*\\formfield{\\fftype2\\ffres1"
                          "{\\*\\ffl \\u1061?a}{\\*\\ffl b}{\\*\\ffname N}}}}{\\fldrslt c}}}")
            << QStringLiteral("b");
        QTest::newRow("drop-down default item")
            << QByteArray("{\\rtf1{\\field{\\*\\fldinst FORMDROPDOWN {\\*\\formfield{\\fftype2\\ffres25"
                          "{\\*\\ffl \\u1061?a}{\\*\\ffl b}}}}{\\fldrslt c}}}")
            << QStringLiteral("\u0425a");
        QTest::newRow("text form field keeps its result") << QByteArray(
            "{\\rtf1{\\field{\\*\\fldinst FORMTEXT {\\*\\formfield{\\fftype0{\\*\\ffname T}"
            "}}}{\\fldrslt typed}}}") << QStringLiteral("typed");
        QTest::newRow("line and tab")
            << QByteArray("{\\rtf1 a\\line b\\tab c}") << QStringLiteral("a\u2028b\tc");
        // A \' without two hex digits is dropped but does not swallow what follows: "zz" stays as
        // text, and the brace after the lone 4 still closes the group.
        QTest::newRow("bad hex skipped") << QByteArray("{\\rtf1 a\\'zzb\\'4}") << QStringLiteral("azzb");
        // The word has 37 letters. It is dropped whole with the space after it, so no part of it
        // ends up in the text.
        QTest::newRow("long word refused")
            << QByteArray("{\\rtf1 a\\abcdefghijklmnopqrstuvwxyzabcdefghijk b}") << QStringLiteral("ab");
        QTest::newRow("unbalanced close") << QByteArray("{\\rtf1 a}}}b") << QStringLiteral("a");
        QTest::newRow("unterminated") << QByteArray("{\\rtf1 a{\\b b") << QStringLiteral("ab");
        // A zero byte disappears, whereas a carriage return given as \'0d becomes a line break.
        QTest::newRow("control chars dropped")
            << QByteArray("{\\rtf1 a\\'00\\'0db}") << QStringLiteral("a\u2028b");
        // The announced length runs past the end of the data, so the skipping stops there and the
        // text read before is kept.
        QTest::newRow("truncated bin") << QByteArray("{\\rtf1 a{\\*\\x\\bin99999 xyz") << QStringLiteral("a");
        // After the delimiting space exactly three bytes, "}}{", are data. Only the next brace
        // closes the group; counting the data as braces would lose the "b".
        QTest::newRow("bin skipped") << QByteArray("{\\rtf1 a{\\*\\x\\bin3 }}{}b}") << QStringLiteral("ab");
    }
    void text()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, text);
        QCOMPARE(BodyText(*Read(rtf)), text);
    }

    // Braces that do not pair up are said in the read report.
    void braceNotes_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QStringList>("notes");
        // The length must be given because the constructor would stop at the first zero byte. Nine
        // characters of RTF, two of line end and three zeros make 14, the last zero being the
        // literal's own terminator.
        QTest::newRow("balanced, line end and padding after")
            << QByteArray("{\\rtf1 a}\r\n\0\0", 14) << QStringList();
        QTest::newRow("text after the last brace")
            << QByteArray("{\\rtf1 a} lost text")
            << QStringList{QStringLiteral("text after the document's last \"}\" ignored")};
        QTest::newRow("a group after the last brace")
            << QByteArray("{\\rtf1 a}{\\b b}")
            << QStringList{QStringLiteral("text after the document's last \"}\" ignored")};
        // Surplus braces get a note of their own, different from the one for text or a new group
        // after the end.
        QTest::newRow("closing braces too many")
            << QByteArray("{\\rtf1 a}}}") << QStringList{QStringLiteral("unbalanced \"}\"")};
        QTest::newRow("closing brace missing")
            << QByteArray("{\\rtf1 a{\\b b}") << QStringList{QStringLiteral("input ended inside a group")};
    }
    void braceNotes()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QStringList, notes);
        TReadReport report;
        Read(rtf, QString(), &report);
        // Notes() maps a note to how often it occurred. Only the texts are compared, so the two
        // surplus braces make a single entry.
        QCOMPARE(report.Notes().keys(), notes);
    }

    void characterFormats_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("dumpLine");
        QTest::newRow("bold italic") << QByteArray("{\\rtf1\\b\\i x\\b0\\i0 y}")
                                     << QStringLiteral("\"x\" font=Times New Roman size=12 b i");
        // \plain returns to the defaults, Times New Roman at 12 points, from \fs40, which is 20
        // points.
        QTest::newRow("plain resets") << QByteArray("{\\rtf1\\b\\fs40 x\\plain y}")
                                      << QStringLiteral("\"y\" font=Times New Roman size=12");
        QTest::newRow("group restores")
            << QByteArray("{\\rtf1{\\ul x}y}") << QStringLiteral("\"y\" font=Times New Roman size=12");
        QTest::newRow("underline") << QByteArray("{\\rtf1\\ul x}")
                                   << QStringLiteral("\"x\" font=Times New Roman size=12 ul");
        QTest::newRow("strike") << QByteArray("{\\rtf1\\strike x}")
                                << QStringLiteral("\"x\" font=Times New Roman size=12 strike");
        QTest::newRow("caps") << QByteArray("{\\rtf1\\caps x}")
                              << QStringLiteral("\"x\" font=Times New Roman size=12 caps");
        QTest::newRow("small caps") << QByteArray("{\\rtf1\\scaps x\\scaps0 y}")
                                    << QStringLiteral("\"x\" font=Times New Roman size=12 scaps");
        QTest::newRow("super") << QByteArray("{\\rtf1\\super x}")
                               << QStringLiteral("\"x\" font=Times New Roman size=12 super");
        QTest::newRow("sub") << QByteArray("{\\rtf1\\sub x}")
                             << QStringLiteral("\"x\" font=Times New Roman size=12 sub");
        QTest::newRow("hidden") << QByteArray("{\\rtf1\\v x}")
                                << QStringLiteral("\"x\" font=Times New Roman size=12 hidden");
        QTest::newRow("protected") << QByteArray("{\\rtf1\\protect x}")
                                   << QStringLiteral("\"x\" font=Times New Roman size=12 protected");
        // The lone ";" at the start of the colour table is entry 0, the automatic colour, so the
        // first real colour has number 1.
        QTest::newRow("colours") << QByteArray("{\\rtf1{\\colortbl;\\red1\\green2\\blue3;}\\cf1\\chcbpat1 x}")
                                 << QStringLiteral(
                                        "\"x\" font=Times New Roman size=12 color=#010203 back=#010203");
        // A number too big for an integer is held at a limit instead of wrapping round; the size
        // then stops at 1638 points.
        QTest::newRow("font size saturates") << QByteArray("{\\rtf1\\fs99999999999999 x}")
                                             << QStringLiteral("\"x\" font=Times New Roman size=1638");
        // An index past the end of the table gives no colour at all, neither black nor the last
        // entry.
        QTest::newRow("colour index out of range")
            << QByteArray("{\\rtf1{\\colortbl;\\red1\\green2\\blue3;}\\cf7 x}")
            << QStringLiteral("\"x\" font=Times New Roman size=12");
    }
    void characterFormats()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, dumpLine);
        const QString dump = DumpDocument(*Read(rtf));
        // The indent in front and the line end behind make the whole line match; otherwise
        // "size=12" would also be found in a line that goes on with " b".
        QVERIFY2(dump.contains(QStringLiteral("    ") + dumpLine + QLatin1Char('\n')), qPrintable(dump));
    }

    void contextualSpacing_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("spacing");
        // Each pair is the space above and below in points. Between two paragraphs of one style
        // both "a"'s 10 points below and "b"'s 5 above go; the outer 5 and 10 remain.
        QTest::newRow("same style") << QByteArray("\\s1\\sb100\\sa200\\contextualspace a\\par b\\par")
                                    << QStringLiteral("5/0 0/10");
        QTest::newRow("other style") << QByteArray(
            "\\s1\\sa200\\contextualspace a\\par\\pard\\s2\\sa200\\contextualspace b\\par")
                                     << QStringLiteral("0/10 0/10");
        // The space stays unless both neighbours ask for contextual spacing.
        QTest::newRow("one of them") << QByteArray(
            "\\s1\\sa200\\contextualspace a\\par\\pard\\s1\\sa200 b\\par")
                                     << QStringLiteral("0/10 0/10");
        // Paragraphs in different cells are not neighbours, although their blocks follow each
        // other in the document.
        QTest::newRow("other cells") << QByteArray(
            "\\trowd\\cellx1000\\cellx2000\\pard\\intbl\\sa200\\contextualspace"
            " a\\cell b\\cell\\row") << QStringLiteral("0/10 0/10");
    }
    void contextualSpacing()
    {
        QFETCH(QByteArray, body);
        QFETCH(QString, spacing);
        const auto document = Read("{\\rtf1 " + body + "}");
        QStringList found;
        // Empty blocks are left out because a table brings some along that the test did not write.
        for (QTextBlock block = document->Body().begin(); block.isValid(); block = block.next())
            if (!block.text().isEmpty())
                found << QStringLiteral("%1/%2")
                             .arg(block.blockFormat().topMargin())
                             .arg(block.blockFormat().bottomMargin());
        QCOMPARE(found.join(QLatin1Char(' ')), spacing);
    }

    void tablesMergeAndNest()
    {
        // Row 1: a cell over both columns of row 2 (different boundaries); a vertical merge.
        const auto document = Read(
            "{\\rtf1"
            "\\trowd\\clvmgf\\cellx1000\\cellx3000\\pard\\intbl a\\cell b\\cell\\row"
            "\\trowd\\clvmrg\\cellx1000\\cellx2000\\cellx3000\\pard\\intbl\\cell c\\cell d\\cell\\row"
            "\\trowd\\cellx1000\\clmgf\\cellx2000\\clmrg\\cellx3000\\pard\\intbl e\\cell f\\cell\\cell\\row"
            "\\pard after\\par}");
        QTextTable* table = FirstTable(document->Body());
        QVERIFY(table);
        QCOMPARE(table->rows(), 3);
        // The grid has a column for each interval between boundaries found in any row. Row 1 ends
        // its cells at 1000 and 3000, but row 2 also has 2000, so there are three columns and "b"
        // spans two of them.
        QCOMPARE(table->columns(), 3);
        // \clvmgf starts the vertical merge and \clvmrg in the next row continues it; the empty
        // cell that row 2 still writes has no place of its own.
        QCOMPARE(table->cellAt(0, 0).rowSpan(), 2);
        QCOMPARE(table->cellAt(0, 1).columnSpan(), 2);
        QCOMPARE(table->cellAt(0, 1).firstCursorPosition().block().text(), QStringLiteral("b"));
        QCOMPARE(table->cellAt(1, 2).firstCursorPosition().block().text(), QStringLiteral("d"));
        // Here the span comes from \clmgf and \clmrg, not from differing boundaries. The merged
        // cell is still closed by its own \cell.
        QCOMPARE(table->cellAt(2, 1).columnSpan(), 2);
        QCOMPARE(table->cellAt(2, 1).firstCursorPosition().block().text(), QStringLiteral("f"));
        QCOMPARE(document->Body().lastBlock().text(), QStringLiteral("after"));

        // The properties of a nested row come after its cells, in \nesttableprops. The
        // \nonesttables group is meant for readers without nested tables, so it must be skipped by
        // this one.
        const auto nested = Read("{\\rtf1\\trowd\\cellx4000\\pard\\intbl outer"
                                 "\\par\\pard\\intbl\\itap2 inner\\nestcell"
                                 "{\\*\\nesttableprops\\trowd\\cellx2000\\nestrow}{\\nonesttables\\par}"
                                 "\\pard\\intbl\\itap1 tail\\cell\\row}");
        QTextTable* outer = FirstTable(nested->Body());
        QVERIFY(outer);
        QCOMPARE(outer->rows(), 1);
        QTextTable* inner = nullptr;
        // The inner table is a child frame of the outer one, so FirstTable would not find it.
        for (QTextFrame* frame : outer->childFrames())
            inner = qobject_cast<QTextTable*>(frame);
        QVERIFY(inner);
        QCOMPARE(inner->cellAt(0, 0).firstCursorPosition().block().text(), QStringLiteral("inner"));
        // \itap1 returns to the outer cell, and its text after the inner table must not be lost.
        QVERIFY(nested->Body().toPlainText().contains(QStringLiteral("tail")));
        QVERIFY(!nested->Body().toPlainText().contains(QStringLiteral("par")));
    }

    void lists()
    {
        const auto document = Read(
            "{\\rtf1{\\*\\listtable{\\list{\\listlevel\\levelnfc0\\levelstartat3{\\leveltext\\'02\\'00);}}"
            "\\listid7}"
            "{\\list{\\listlevel\\levelnfc23{\\leveltext\\'01\\u-3913 ?;}}\\listid8}}"
            "{\\*\\listoverridetable{\\listoverride\\listid7\\ls1}{\\listoverride\\listid8\\ls2}}"
            "\\pard\\ls1 one\\par two\\par\\pard\\ls2 dot\\par"
            "{\\pard{\\*\\pn\\pnlvlbody\\pnucrm\\pnstart4{\\pntxta .}}{\\pntext IV.\\tab}legacy\\par}}");
        QTextBlock block = document->Body().begin();
        QTextList* numbered = block.textList();
        QVERIFY(numbered);
        QCOMPARE(numbered->format().style(), QTextListFormat::ListDecimal);
        // Qt's list format of this kind has no start number here, so the value from \levelstartat
        // is kept in a property of the program's own.
        QCOMPARE(numbered->format().intProperty(Prop::ListStart), 3);
        QCOMPARE(numbered->format().numberSuffix(), QStringLiteral(")"));
        block = block.next();
        // Compared as pointers: neighbours of one list must share a single QTextList, not have two
        // that look alike.
        QCOMPARE(block.textList(), numbered);
        block = block.next();
        QVERIFY(block.textList() && block.textList() != numbered);
        QCOMPARE(block.textList()->format().style(), QTextListFormat::ListDisc);
        QCOMPARE(block.textList()->format().stringProperty(Prop::ListBullet), QStringLiteral("\u2022"));
        block = block.next();
        // The ready-made label "IV." in \pntext is not text of the paragraph; it would show twice,
        // as the number comes from the list format.
        QCOMPARE(block.text(), QStringLiteral("legacy"));
        QVERIFY(block.textList());
        QCOMPARE(block.textList()->format().style(), QTextListFormat::ListUpperRoman);
        QCOMPARE(block.textList()->format().intProperty(Prop::ListStart), 4);
    }

    void picturesAndTextBoxes()
    {
        const QByteArray png = Png(20, 10);
        // Four pictures in a row: a good PNG, a metafile with stray letters in its hex data, a PNG
        // with absurd sizes and four raw bytes that are no image, and a link. A text box follows.
        const auto document
            = Read("{\\rtf1 a{\\pict\\pngblip\\picw20\\pich10\\picwgoal600\\pichgoal300 " + png
                + "}b{\\pict\\wmetafile8\\picw2540\\pich1270 0102zz03}"
                  "{\\pict\\pngblip\\picw999999999\\pich999999999\\bin4 abcd}"
                  "{\\field{\\*\\fldinst INCLUDEPICTURE \"http://example.org/x.png\" \\\\d}{\\fldrslt }}"
                  "{\\shp{\\*\\shpinst\\shpleft0\\shptop0\\shpright2880\\shpbottom1440"
                  "{\\sp{\\sn shapeType}{\\sv 202}}{\\shptxt \\pard boxed\\par}}}c\\par}");
        std::vector<QTextImageFormat> images;
        // A picture is a single character with an image format. Neighbouring ones come as separate
        // fragments because their formats differ.
        for (QTextBlock block = document->Body().begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                if (it.fragment().charFormat().isImageFormat())
                    images.push_back(it.fragment().charFormat().toImageFormat());
        QCOMPARE(images.size(), size_t(4));
        // The goal size in twips sets the size on the page; the 20 by 10 pixels matter only to the
        // decoded image checked below.
        QCOMPARE(PointsToTwips(images[0].width()), 600);
        QCOMPARE(PointsToTwips(images[0].height()), 300);
        QVERIFY(!images[0].boolProperty(Prop::ImagePlaceholder));
        const QImage decoded
            = document->Body().resource(QTextDocument::ImageResource, QUrl(images[0].name())).value<QImage>();
        QCOMPARE(decoded.size(), QSize(20, 10));
        // A metafile: a placeholder of its size (hundredths of a millimetre), data kept.
        QVERIFY(images[1].boolProperty(Prop::ImagePlaceholder));
        // 2540 hundredths of a millimetre are one inch, or 1440 twips.
        QCOMPARE(PointsToTwips(images[1].width()), 1440);
        // The "zz" within the digits is passed over without shifting the pairs after it.
        QCOMPARE(images[1].property(Prop::ImageData).toByteArray(), QByteArray::fromHex("010203"));
        // Huge declared sizes and undecodable data: a bounded placeholder.
        QVERIFY(images[2].boolProperty(Prop::ImagePlaceholder));
        // 31680 twips are 22 inches; the declared width is far beyond that and must be cut before
        // it reaches the layout.
        QVERIFY(PointsToTwips(images[2].width()) <= 31680);
        // A linked picture on the network is not fetched; its link is kept.
        QCOMPARE(images[3].stringProperty(Prop::ImageLinkFile), QStringLiteral("http://example.org/x.png"));
        QVERIFY(images[3].boolProperty(Prop::ImagePlaceholder));

        QTextFrame* box = nullptr;
        // A text box is a frame directly below the root, told from tables and other frames by its
        // property.
        for (QTextFrame* frame : document->Body().rootFrame()->childFrames())
            if (frame->frameFormat().boolProperty(Prop::TextBox))
                box = frame;
        QVERIFY(box);
        // The width is the right edge less the left one, 2880 - 0 twips.
        QCOMPARE(PointsToTwips(box->frameFormat().width().rawValue()), 2880);
        QCOMPARE(box->firstCursorPosition().block().text(), QStringLiteral("boxed"));
    }

    void linkedPictureReadFromLocalFile()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("logo.png"));
        QVERIFY(SaveSolidImage(path, QSize(8, 4), Qt::red));
        QString escaped = path;
        const auto document = Read(
            "{\\rtf1{\\field{\\*\\fldinst INCLUDEPICTURE \\\\d \"" + escaped.toUtf8() + "\"}{\\fldrslt }}}");
        QTextCursor cursor(&document->Body());
        // The picture is the first character, and the cursor has to stand behind it for
        // charFormat() to describe it.
        cursor.movePosition(QTextCursor::NextCharacter);
        const QTextImageFormat format = cursor.charFormat().toImageFormat();
        QCOMPARE(format.stringProperty(Prop::ImageLinkFile), path);
        QVERIFY(!format.boolProperty(Prop::ImagePlaceholder));
        // With no size in the file the pixels decide: at 96 dots per inch one pixel is 1440 / 96 =
        // 15 twips.
        QCOMPARE(PointsToTwips(format.width()), 8 * 15);
    }

    void fieldsWithoutResultKeepTheirInstruction()
    {
        // The first field has no result group, the second an empty one; both must stay in the
        // document so that a value can be shown later. \chdate is no field in the file but becomes
        // one.
        const auto document
            = Read("{\\rtf1 Page {\\field{\\*\\fldinst PAGE}} of {\\field{\\*\\fldinst NUMPAGES}{\\fldrslt }}"
                   " \\chdate\\par}");
        const QString dump = DumpDocument(*document);
        QVERIFY2(dump.contains(QStringLiteral("field PAGE\n")), qPrintable(dump));
        QVERIFY(dump.contains(QStringLiteral("field NUMPAGES\n")));
        QVERIFY(dump.contains(QStringLiteral("field DATE\n")));
        // VisibleText leaves the fields' instructions out, so only the spaces around them remain.
        QCOMPARE(VisibleText(document->Body()), QStringLiteral("Page  of  \n"));
    }

    void sectionsAndPageBreaks()
    {
        const auto document
            = Read("{\\rtf1\\paperw10000 a\\page b\\par\\sect\\sectd\\pgwsxn20000{\\header later}c\\par}");
        // \pgwsxn20000 belongs to the second section and must not change the width of the report.
        QCOMPARE(document->Header.PageWidth, 10000);
        // The report's page set-up is the first section's; a later section's header is its own.
        QVERIFY(!document->HeaderFooter(THeaderFooterKind::Header));
        QCOMPARE(document->SectionHeaderFooter(1, THeaderFooterKind::Header)->toPlainText(),
            QStringLiteral("later"));
        QTextBlock block = document->Body().begin();
        QCOMPARE(block.text(), QStringLiteral("a"));
        block = block.next();
        QCOMPARE(block.text(), QStringLiteral("b"));
        // \page in mid-paragraph splits it; the rest becomes a block that begins a new page.
        QVERIFY(block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);
        block = block.next();
        QCOMPARE(block.text(), QStringLiteral("c"));
        QVERIFY(block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore);

        // \sbknone starts a section without a new page, so the break that \sect brings by default
        // must be absent.
        const auto continuous = Read("{\\rtf1 a\\par\\sect\\sectd\\sbknone b\\par}");
        QCOMPARE(continuous->Body().lastBlock().text(), QStringLiteral("b"));
        QVERIFY(!(continuous->Body().lastBlock().blockFormat().pageBreakPolicy()
            & QTextFormat::PageBreak_AlwaysBefore));
    }

    void pageBreakAtParagraphEnd_data()
    {
        // The body's paragraphs; "|" before one that starts a new page.
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("paragraphs");
        QTest::newRow("text after the break")
            << QByteArray("a\\page c\\par") << QStringList{QStringLiteral("a"), QStringLiteral("|c")};
        // Nothing after the break up to the paragraph's end: the paragraph ends on the page the
        // break ends, and the next paragraph opens the new page with no empty line above it.
        QTest::newRow("nothing after the break")
            << QByteArray("a\\page\\par b\\par") << QStringList{QStringLiteral("a"), QStringLiteral("|b")};
        // The paragraph that holds only the break vanishes, and its break moves to "b"; otherwise
        // an empty line would stand at the top of the new page.
        QTest::newRow("a paragraph of a break alone") << QByteArray(
            "a\\par\\page\\par\\pard b\\par") << QStringList{QStringLiteral("a"), QStringLiteral("|b")};
        // The first \par ends the paragraph of the break. The second makes a real empty paragraph,
        // which stays and carries the break.
        QTest::newRow("empty paragraphs after the break stay")
            << QByteArray("a\\page\\par\\par b\\par")
            << QStringList{QStringLiteral("a"), QStringLiteral("|"), QStringLiteral("b")};
        // No paragraph follows that could take the break, so an empty one is kept for it.
        QTest::newRow("at the end of the text")
            << QByteArray("a\\page\\par") << QStringList{QStringLiteral("a"), QStringLiteral("|")};
    }

    void pageBreakAtParagraphEnd()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, paragraphs);
        const auto document = Read("{\\rtf1 " + body + "}");
        QStringList read;
        // A bar is put before the text of a block with a page break, so one comparison covers
        // paragraphs and breaks together.
        for (QTextBlock block = document->Body().begin(); block.isValid(); block = block.next())
            read << (block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore
                            ? QStringLiteral("|")
                            : QString())
                    + block.text();
        QCOMPARE(read, paragraphs);
    }

    void laterSectionsKeepTheirHeaders()
    {
        TReadReport report;
        const auto document
            = Read("{\\rtf1{\\header H0}a\\par\\sect\\sectd{\\header H1}{\\header again}b\\par"
                   "\\sect\\sectd{\\header gone}{\\footer F2}\\sect\\sectd{\\header H2}c\\par}",
                QString(), &report);
        // A missing part shows as "-", so it cannot be mistaken for a header that exists but is
        // empty.
        const auto text = [&](int section, THeaderFooterKind kind) {
            const QTextDocument* part = document->SectionHeaderFooter(section, kind);
            return part ? part->toPlainText() : QStringLiteral("-");
        };
        QCOMPARE(text(0, THeaderFooterKind::Header), QStringLiteral("H0"));
        QCOMPARE(text(1, THeaderFooterKind::Header), QStringLiteral("H1"));
        // A section without text passes its number on: the next one's header replaces its
        // header, its footer stays linked.
        QCOMPARE(text(2, THeaderFooterKind::Header), QStringLiteral("H2"));
        QCOMPARE(text(2, THeaderFooterKind::Footer), QStringLiteral("F2"));
        // The file has three \sect, yet "c" is in section 2, counted from 0, because the section
        // without text used up no number.
        QCOMPARE(TSectionSetup::Of(document->Body().lastBlock().blockFormat())->Number, 2);
        QCOMPARE(text(0, THeaderFooterKind::Footer), QStringLiteral("-"));
        QVERIFY(!document->SectionHeaderFooter(3, THeaderFooterKind::Footer));
        // Only "again" counts, and the first header, H1, stays. H2 in place of "gone" is not a
        // second one, as it comes from the next section.
        QCOMPARE(
            report.Notes().value(QStringLiteral("a second header or footer of one kind in a section")), 1);

        // Inserted RTF leaves the report's headers and footers alone.
        TReportDocument target;
        QByteArray data = "{\\rtf1 x\\sect\\sectd{\\header inserted}y\\par}";
        QBuffer buffer(&data);
        buffer.open(QIODevice::ReadOnly);
        QTextCursor cursor(&target.Body());
        // Insert takes text at a cursor, unlike Read, which fills the whole document.
        TRTFReader().Insert(buffer, target, cursor);
        QVERIFY(!target.HasHeaderOrFooter());
    }

    void sectionHeadersAreBounded()
    {
        QByteArray rtf = "{\\rtf1 a\\par";
        // These come on top of the first section, number 0, so the numbers run from 1 to
        // MaxSections + 5 and five lie beyond the limit.
        const int sections = TRTFReader::MaxSections + 5;
        for (int section = 1; section <= sections; ++section)
            rtf += "\\sect\\sectd{\\header S" + QByteArray::number(section) + "}x\\par";
        TReadReport report;
        const auto document = Read(rtf + "}", QString(), &report);
        const int last = TRTFReader::MaxSections;
        QCOMPARE(document->SectionHeaderFooter(last, THeaderFooterKind::Header)->toPlainText(),
            QStringLiteral("S%1").arg(last));
        QVERIFY(!document->SectionHeaderFooter(last + 1, THeaderFooterKind::Header));
        // SectionHeaderFooter gives only what a section has itself, so it is null past the limit.
        // LinkedHeaderFooter goes back to the nearest earlier section with a header, here the last
        // one allowed.
        QCOMPARE(document->LinkedHeaderFooter(sections, THeaderFooterKind::Header)->toPlainText(),
            QStringLiteral("S%1").arg(last));
        QCOMPARE(
            report.Notes().value(QStringLiteral("headers and footers of sections beyond the limit left out")),
            5);
    }

    void readerOptions_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("expected");
        // The base case: every value comes from the file, with \fs40 as 20 points. In the other
        // rows an ignored value falls back to its default, such as a width of 12240 or a margin of
        // 1800.
        QTest::newRow("none") << QString() << QStringLiteral("w5000 l100 tab200 color font=Arial size=20");
        QTest::newRow("size") << QStringLiteral("RTF-IgnorePageSize")
                              << QStringLiteral("w12240 l100 tab200 color font=Arial size=20");
        QTest::newRow("margins") << QStringLiteral("-IgnorePageMargins")
                                 << QStringLiteral("w5000 l1800 tab200 color font=Arial size=20");
        // Option names match in either case, and the "RTF" in front may be left out, as the next
        // row shows.
        QTest::newRow("tab") << QStringLiteral("rtf-ignoredefaulttabstop")
                             << QStringLiteral("w5000 l100 tab720 color font=Arial size=20");
        QTest::newRow("colours") << QStringLiteral("-IgnoreColorTable")
                                 << QStringLiteral("w5000 l100 tab200 font=Arial size=20");
        QTest::newRow("fonts") << QStringLiteral("-IgnoreFonts")
                               << QStringLiteral("w5000 l100 tab200 color size=20");
        // Options are simply strung together. Ignored fonts and sizes stay unset in the format,
        // rather than being set to the defaults.
        QTest::newRow("font size") << QStringLiteral("-IgnoreFontSize-IgnoreFonts")
                                   << QStringLiteral("w5000 l100 tab200 color");
    }
    void readerOptions()
    {
        QFETCH(QString, options);
        QFETCH(QString, expected);
        const auto document = Read("{\\rtf1{\\fonttbl{\\f0 Arial;}}{\\colortbl;\\red255\\green0\\blue0;}"
                                   "\\paperw5000\\margl100\\deftab200\\f0\\fs40\\cf1 x}",
            options);
        const QTextCharFormat format = FormatOf(document->Body(), QStringLiteral("x"));
        QString got = QStringLiteral("w%1 l%2 tab%3")
                          .arg(document->Header.PageWidth)
                          .arg(document->Header.LeftMargin)
                          .arg(document->Header.DefaultTabstop);
        if (format.foreground().style() != Qt::NoBrush)
            got += QStringLiteral(" color");
        if (!format.fontFamilies().toStringList().isEmpty())
            got += QStringLiteral(" font=") + format.fontFamilies().toStringList().first();
        // An unset size reads as 0 and is left out of the string.
        if (format.fontPointSize() > 0)
            got += QStringLiteral(" size=%1").arg(format.fontPointSize());
        QCOMPARE(got, expected);
    }

    void formatDetection_data()
    {
        QTest::addColumn<QByteArray>("data");
        QTest::addColumn<QString>("options");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("bold");
        // A byte order mark and spaces may precede the "{\rtf" that identifies the format.
        QTest::newRow("rtf auto") << QByteArray("\xEF\xBB\xBF  {\\rtf1 \\b x}") << QStringLiteral("AUTO")
                                  << QStringLiteral("x") << true;
        QTest::newRow("html auto") << QByteArray("<html><body><p><b>x</b></p></body></html>")
                                   << QStringLiteral("AUTO") << QStringLiteral("x") << true;
        // An opening brace alone does not make RTF, so the braces and the "\b" stay as text.
        QTest::newRow("text auto") << QByteArray("{x} \\b") << QStringLiteral("AUTO")
                                   << QStringLiteral("{x} \\b") << false;
        // Asked for as RTF but without its signature, the data is taken as plain text; e9 alone is
        // not valid UTF-8 and is read as a single-byte character.
        QTest::newRow("text asked as rtf")
            << QByteArray("plain \xe9") << QStringLiteral("RTF") << QStringLiteral("plain \u00e9") << false;
        QTest::newRow("utf8 text") << QByteArray("caf\xc3\xa9") << QStringLiteral("TXT")
                                   << QStringLiteral("caf\u00e9") << false;
    }
    void formatDetection()
    {
        QFETCH(QByteArray, data);
        QFETCH(QString, options);
        QFETCH(QString, text);
        QFETCH(bool, bold);
        const auto document = Read(data, options);
        QCOMPARE(BodyText(*document), text);
        // Only the first letter is tested, which also shows that the "\b" of plain text was not
        // carried out.
        QCOMPARE(FormatOf(document->Body(), text.left(1)).fontWeight() == QFont::Bold, bold);
    }

    void insertAtCursorKeepsTheRest()
    {
        TReportDocument document;
        document.Header.PageWidth = 9999;
        document.RTFVariables.Set(QStringLiteral("keep"), QStringLiteral("1"));
        QTextCursor cursor(&document.Body());
        cursor.insertText(QStringLiteral("before after"));
        // Position 7 is just behind "before ", so the insertion has text on both sides.
        cursor.setPosition(7);
        QByteArray rtf("{\\rtf1\\paperw5000{\\*\\docvar {x}{y}}{\\header H}{\\b new} text\\par second}");
        QBuffer buffer(&rtf);
        buffer.open(QIODevice::ReadOnly);
        LoadDocument(buffer, document, QStringLiteral("RTF"), &cursor);
        // The last inserted paragraph has no \par, so "after" joins on directly; the paragraph
        // that was split is not broken a second time.
        QCOMPARE(document.Body().toPlainText(), QStringLiteral("before new text\nsecondafter"));
        // Page width, variables and headers of the inserted RTF are dropped, and the target keeps
        // its own.
        QCOMPARE(document.Header.PageWidth, 9999);
        QCOMPARE(document.RTFVariables.Count(), 1);
        QVERIFY(!document.HasHeaderOrFooter());
        QVERIFY(document.Modified());
        QCOMPARE(FormatOf(document.Body(), QStringLiteral("new")).fontWeight(), int(QFont::Bold));
    }

    void hostileInputStaysBounded_data()
    {
        QTest::addColumn<QByteArray>("rtf");
        QTest::addColumn<QString>("text");
        // A reader that called itself for each group would run out of stack at this depth; the
        // text at all levels must still come through.
        QTest::newRow("deep nesting")
            << QByteArray("{\\rtf1 a") + QByteArray(200000, '{') + "b" + QByteArray(200000, '}') + "c}"
            << QStringLiteral("abc");
        QByteArray colours("{\\rtf1{\\colortbl;");
        for (int i = 0; i < 100000; ++i)
            colours += "\\red1\\green2\\blue3;";
        QTest::newRow("100000 colours") << colours + "}\\cf99999 x}" << QStringLiteral("x");
        QByteArray fonts("{\\rtf1{\\fonttbl");
        for (int i = 0; i < 50000; ++i)
            fonts += "{\\f" + QByteArray::number(i) + " F;}";
        QTest::newRow("50000 fonts") << fonts + "}\\f49999 x}" << QStringLiteral("x");
        // The boundaries lie 20 twips, or one point, apart and reach 100000 twips, far more
        // columns than a page can hold.
        QByteArray cells("{\\rtf1\\trowd");
        for (int i = 1; i <= 5000; ++i)
            cells += "\\cellx" + QByteArray::number(i * 20);
        QTest::newRow("5000 cells") << cells + "\\intbl x\\cell\\row}" << QStringLiteral("x");
        // The length is the largest signed 32-bit number, so adding to it or reserving that much
        // would fail. The empty expected text is found in any body: the row only asks that reading
        // ends.
        QTest::newRow("huge bin") << QByteArray("{\\rtf1{\\pict\\bin2147483647 ab}") << QString();
        QTest::newRow("nested itap") << QByteArray("{\\rtf1\\intbl\\itap99999 x\\nestcell\\nestrow}")
                                     << QStringLiteral("x");
        // A destination word outside any group must not leave the reader skipping; the real
        // document after it is still read.
        QTest::newRow("destination before the first group")
            << QByteArray("\\leveltext}b{\\rtf1 x}") << QStringLiteral("x");
        // At 600 levels down the unknown group and the font table must still be skipped, and the
        // plain "b" beside them kept.
        QTest::newRow("destinations in groups nested too deep") << QByteArray("{\\rtf1 a")
                + QByteArray(600, '{') + "{\\*\\unknown skipped}{\\fonttbl F;}b" + QByteArray(600, '}')
                + "c}" << QStringLiteral("abc");
    }
    void hostileInputStaysBounded()
    {
        QFETCH(QByteArray, rtf);
        QFETCH(QString, text);
        TReadReport report;
        const auto document = Read(rtf, QString(), &report);
        // The text is searched for, not compared whole, because a table adds characters of its own
        // to the raw text.
        QVERIFY(BodyText(*document).contains(text));
    }

    // What the fuzzer once broke goes the fuzzer's way again: read, written as fixed-width
    // text, written as RTF and read back.
    void fuzzFindingsGoThroughReaderAndWriters()
    {
        const QDir dir(QStringLiteral(VELMORA_TEST_DATA "/reports/fuzz"));
        // Each file in the folder is a case of its own, so a new finding is added by putting its
        // file there.
        for (const QString& name : dir.entryList(QDir::Files)) {
            QFile file(dir.filePath(name));
            QVERIFY(file.open(QIODevice::ReadOnly));
            TReportDocument document;
            // The reader is called directly, past the format detection in LoadDocument, so the
            // bytes are parsed as RTF whatever they begin with.
            TRTFReader().Read(file, document);
            TWPVmrWriter().Write(document);
            QByteArray written = TRTFWriter().Write(document);
            QBuffer again(&written);
            QVERIFY(again.open(QIODevice::ReadOnly));
            TReportDocument reread;
            // The text is not compared; the round passes if the readers and writers all return.
            TRTFReader().Read(again, reread);
        }
    }
};

// QTEST_MAIN also creates the application object, which Qt needs before fonts are used.
QTEST_MAIN(TestRtfReader)
#include "testrtfreader.moc"
