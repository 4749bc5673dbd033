#include "TestImages.h"
#include "TestReports.h"
#include "reports/layout/TPaginator.h"
#include "reports/model/DocumentDump.h"
#include "reports/model/DocumentProperties.h"
#include "reports/render/TPageRenderer.h"
#include "reports/render/TReportRules.h"
#include "reports/rtf/TRTFReader.h"
#include "reports/rtf/TRTFWriter.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>

using namespace vmr::reports;
using vmr::testing::ReadRtf;
using vmr::testing::SaveSolidImage;

Q_DECLARE_METATYPE(vmr::reports::TPrintHeaderFooter)

namespace {

// Layout units of one point.
constexpr qreal Units = TPaginator::UnitsPerPoint;

QByteArray Paragraphs(int count, const QByteArray& text = "Line of report text.")
{
    QByteArray out;
    for (int i = 0; i < count; ++i)
        out += "\\pard " + text + " " + QByteArray::number(i) + "\\par\n";
    return out;
}

// Letter paper, 1" margins, 12 pt text: about 46 lines a page.
QByteArray Report(const QByteArray& body, const QByteArray& extra = QByteArray())
{
    return "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Liberation Serif;}}\\paperw12240\\paperh15840"
           "\\margl1440\\margr1440\\margt1440\\margb1440\\headery720\\footery720\\fs24 "
        + extra + body + "}";
}

const QByteArray headerAndFooter = "{\\header\\pard HEADTEXT\\par}{\\footer\\pard FOOTTEXT\\par}";

// The page (from 1) whose body slice holds the start of the block that starts with text.
int PageOfBlock(const TPaginator& pages, const QString& text, bool end = false)
{
    for (int number = 1; number <= pages.PageCount(); ++number) {
        const TLaidOutPage& page = pages.Page(number);
        for (QTextBlock block = page.Body()->begin(); block.isValid(); block = block.next()) {
            if (!block.text().startsWith(text))
                continue;
            const QRectF rect = page.Body()->documentLayout()->blockBoundingRect(block);
            const qreal y = end ? rect.bottom() - 1 : rect.top() + 1;
            if (y >= page.BodyTop() && y < page.BodyBottom())
                return number;
        }
    }
    return 0;
}

// The page (from 1) whose body slice holds the line with text.
int PageOfText(const TPaginator& pages, const QString& text)
{
    for (int number = 1; number <= pages.PageCount(); ++number) {
        const TLaidOutPage& page = pages.Page(number);
        const QTextCursor found = page.Body()->find(text);
        if (found.isNull())
            continue;
        const QTextBlock block = found.block();
        const QTextLine line = block.layout()->lineForTextPosition(found.selectionStart() - block.position());
        const qreal y = page.Body()->documentLayout()->blockBoundingRect(block).top()
            - block.layout()->boundingRect().top() + line.y() + 1;
        if (y >= page.BodyTop() && y < page.BodyBottom())
            return number;
    }
    return 0;
}

// The page (from 1) and slice whose part of the body holds the line with text; {0, nullptr}
// when none does.
// The top of the line that holds what found found, in its text's layout.
qreal LineTopOf(const QTextDocument& text, const QTextCursor& found)
{
    const QTextBlock block = found.block();
    const QTextLine line = block.layout()->lineForTextPosition(found.selectionStart() - block.position());
    return text.documentLayout()->blockBoundingRect(block).top() - block.layout()->boundingRect().top()
        + line.y();
}

std::pair<int, const TBodySlice*> SliceOfText(const TPaginator& pages, const QString& text)
{
    for (int number = 1; number <= pages.PageCount(); ++number)
        for (const TBodySlice& slice : pages.Page(number).Slices) {
            const QTextCursor found = slice.Text->find(text);
            if (found.isNull())
                continue;
            const qreal y = LineTopOf(*slice.Text, found) + 1;
            if (y >= slice.Top && y < slice.Bottom)
                return {number, &slice};
        }
    return {0, nullptr};
}

// The page of the line with text and its top in points from the page's top; {0, 0} when none.
std::pair<int, qreal> LineTop(const TPaginator& pages, const QString& text)
{
    const auto [number, slice] = SliceOfText(pages, text);
    if (!slice)
        return {0, 0};
    const qreal y = LineTopOf(*slice->Text, slice->Text->find(text));
    return {number, slice->Origin.y() + (y - slice->Top) / Units};
}

QString PdfText(const QString& pdf, int page = 0)
{
    QStringList args{pdf, QStringLiteral("-")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l")
             << QString::number(page);
    QProcess process;
    process.start(QStringLiteral("pdftotext"), args);
    process.waitForFinished(60000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

} // namespace

class TestPaginator : public QObject {
    Q_OBJECT

private slots:
    void headerAndFooterFollowPrintHeaderFooter_data()
    {
        QTest::addColumn<TPrintHeaderFooter>("where");
        QTest::addColumn<bool>("onFirst");
        QTest::addColumn<bool>("onOthers");
        QTest::newRow("all pages") << TPrintHeaderFooter::wprOnAllPages << true << true;
        QTest::newRow("not on first") << TPrintHeaderFooter::wprNotOnFirstPage << false << true;
        QTest::newRow("only on first") << TPrintHeaderFooter::wprOnlyOnFirstPage << true << false;
        QTest::newRow("never") << TPrintHeaderFooter::wprNever << false << false;
    }

    void headerAndFooterFollowPrintHeaderFooter()
    {
        QFETCH(TPrintHeaderFooter, where);
        QFETCH(bool, onFirst);
        QFETCH(bool, onOthers);
        TReportDocument document;
        ReadRtf(
            document, Report("\\pard One\\par\\page\\pard Two\\par\\page\\pard Three\\par", headerAndFooter));
        document.PrintParameter.PrintHeaderFooter = where;
        const TPaginator pages(document);
        QCOMPARE(pages.PageCount(), 3);
        for (int number = 1; number <= 3; ++number) {
            const TLaidOutPage& page = pages.Page(number);
            const bool expected = number == 1 ? onFirst : onOthers;
            QCOMPARE(page.HeaderText != nullptr, expected);
            QCOMPARE(page.FooterText != nullptr, expected);
            if (!expected)
                continue;
            QVERIFY(page.HeaderText->toPlainText().contains(QLatin1String("HEADTEXT")));
            QVERIFY(page.FooterText->toPlainText().contains(QLatin1String("FOOTTEXT")));
            // 0.5" from the top edge; the footer's last line ends 0.5" above the bottom edge.
            QCOMPARE(page.HeaderOrigin.y(), 36.0);
            const qreal footerBottom
                = page.FooterOrigin.y() + page.FooterText->documentLayout()->documentSize().height() / Units;
            QCOMPARE(footerBottom, 792.0 - 36.0);
            QVERIFY(page.HeaderOrigin.y() < page.BodyOrigin().y());
        }
    }

    void reportVariablesChooseHeaderPages_data()
    {
        QTest::addColumn<QByteArray>("variables");
        QTest::addColumn<bool>("onFirst");
        QTest::addColumn<bool>("onOthers");
        QTest::newRow("none") << QByteArray() << true << true;
        QTest::newRow("NoPg1Head") << QByteArray("{\\*\\docvar {NoPg1Head}{1}}") << false << true;
        QTest::newRow("NoPg2Head") << QByteArray("{\\*\\docvar {NoPg2Head}{1}}") << true << false;
        QTest::newRow("both: NoPg2Head wins")
            << QByteArray("{\\*\\docvar {NoPg1Head}{1}}{\\*\\docvar {NoPg2Head}{1}}") << true << false;
        QTest::newRow("not 1") << QByteArray("{\\*\\docvar {NoPg1Head}{yes}}") << true << true;
    }

    void reportVariablesChooseHeaderPages()
    {
        QFETCH(QByteArray, variables);
        QFETCH(bool, onFirst);
        QFETCH(bool, onOthers);
        TReportDocument document;
        ReadRtf(document, Report("\\pard One\\par\\page\\pard Two\\par", variables + headerAndFooter));
        document.PrintParameter.PrintHeaderFooter = TPrintHeaderFooter::wprNever;
        TReportRules rules;
        rules.ApplyReportVariables(document);
        const TPaginator pages(document, rules.LayoutOptions(document));
        QCOMPARE(pages.PageCount(), 2);
        QCOMPARE(pages.Page(1).HeaderText != nullptr, onFirst);
        QCOMPARE(pages.Page(2).HeaderText != nullptr, onOthers);
    }

    void firstPageHeaderAndPageFields()
    {
        TReportDocument document;
        ReadRtf(document,
            Report("\\pard One\\par\\page\\pard Two\\par\\page\\pard Three\\par",
                "\\titlepg{\\headerf\\pard FIRSTHEAD\\par}{\\header\\pard OTHERHEAD\\par}"
                "{\\footer\\pard Page {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}} of "
                "{\\field{\\*\\fldinst NUMPAGES}{\\fldrslt 1}}\\par}"));
        const TPaginator pages(document);
        QCOMPARE(pages.PageCount(), 3);
        QCOMPARE(pages.Page(1).HeaderText->toPlainText().trimmed(), QStringLiteral("FIRSTHEAD"));
        // Title page without a first-page footer: none on page 1.
        QVERIFY(!pages.Page(1).FooterText);
        for (int number = 2; number <= 3; ++number) {
            QCOMPARE(pages.Page(number).HeaderText->toPlainText().trimmed(), QStringLiteral("OTHERHEAD"));
            QCOMPARE(pages.Page(number).FooterText->toPlainText().trimmed(),
                QStringLiteral("Page %1 of 3").arg(number));
        }
        // A header without page fields is one text for all its pages.
        QCOMPARE(pages.Page(2).HeaderText, pages.Page(3).HeaderText);
        QVERIFY(pages.Page(2).FooterText != pages.Page(3).FooterText);
        // The report keeps its own field results.
        QVERIFY(document.FooterForPage(2)->toPlainText().contains(QLatin1String("Page 1 of 1")));
    }

    void pageCountGrowsWithText()
    {
        int previous = 0;
        for (int lines : {1, 40, 60, 200, 400}) {
            TReportDocument document;
            ReadRtf(document, Report(Paragraphs(lines)));
            const TPaginator pages(document);
            QVERIFY2(pages.PageCount() >= previous, qPrintable(QString::number(lines)));
            previous = pages.PageCount();
            // Every line is on exactly one page, and no page's slice is taller than its area.
            int found = 0;
            for (int number = 1; number <= pages.PageCount(); ++number) {
                const TLaidOutPage& page = pages.Page(number);
                QVERIFY(page.BodyBottom() - page.BodyTop() <= (792 - 72 - 72) * Units + 0.01);
                found
                    += PageOfBlock(pages, QStringLiteral("Line of report text. %1").arg(lines - 1)) == number;
            }
            QCOMPARE(found, 1);
        }
        QCOMPARE(previous, 9); // 400 lines of 13.8 pt in 648 pt
    }

    void linesKeepTheirFractionalHeight_data()
    {
        QTest::addColumn<QByteArray>("font");
        QTest::addColumn<QByteArray>("tail");
        QTest::addColumn<double>("line");
        QTest::newRow("plain") << QByteArray("Liberation Serif") << QByteArray() << 13.8;
        // A page field makes the paginator lay the body out a second time.
        QTest::newRow("page field") << QByteArray("Liberation Serif")
                                    << QByteArray("{\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}") << 13.8;
        // Set in Carlito, whose line gap Qt would add whole: 17.3 pt.
        QTest::newRow("Calibri") << QByteArray("Calibri") << QByteArray() << 14.65;
        // As on Windows, in Arial's twin: Nimbus Sans would give 16.5 pt.
        QTest::newRow("Helvetica") << QByteArray("Helvetica") << QByteArray() << 13.8;
    }

    void linesKeepTheirFractionalHeight()
    {
        // Single-spaced 12-point lines are as far apart as a word processor puts them, not
        // rounded up to whole points; spacing after a paragraph and exact line heights are
        // kept at their size.
        QFETCH(QByteArray, font);
        QFETCH(QByteArray, tail);
        QFETCH(double, line);
        QByteArray body = "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 " + font + ";}}\\fs24 ";
        for (int i = 0; i < 30; ++i)
            body += "\\pard P" + QByteArray::number(i) + "\\par\n";
        body += "\\pard\\sa400 Spaced\\par\n\\pard\\sl-480\\slmult0 After " + tail
            + "\\par\n\\pard Next\\par\n}";
        const auto document = ReadRtf(body);
        const TPaginator pages(*document);
        const QTextDocument& text = *pages.Page(1).Body();
        const auto top = [&text](const QString& start) {
            for (QTextBlock block = text.begin(); block.isValid(); block = block.next())
                if (block.text().startsWith(start))
                    return text.documentLayout()->blockBoundingRect(block).top() / Units;
            return -1.0;
        };
        QVERIFY2(std::abs(top(QStringLiteral("P29")) - top(QStringLiteral("P0")) - 29 * line) < 0.5,
            qPrintable(QString::number((top(QStringLiteral("P29")) - top(QStringLiteral("P0"))) / 29)));
        QVERIFY(std::abs(top(QStringLiteral("After")) - top(QStringLiteral("Spaced")) - (line + 20)) < 0.5);
        QVERIFY(std::abs(top(QStringLiteral("Next")) - top(QStringLiteral("After")) - 24) < 0.5);
    }

    void pageBreaksStartPages()
    {
        TReportDocument document;
        ReadRtf(document, Report("\\pard A\\par\\page\\pard B\\par\\pard\\pagebb C\\par\\pard D\\par"));
        const TPaginator pages(document);
        QCOMPARE(pages.PageCount(), 3);
        QCOMPARE(PageOfBlock(pages, QStringLiteral("A")), 1);
        QCOMPARE(PageOfBlock(pages, QStringLiteral("B")), 2);
        QCOMPARE(PageOfBlock(pages, QStringLiteral("C")), 3);
        QCOMPARE(PageOfBlock(pages, QStringLiteral("D")), 3);
    }

    void keepRulesMoveParagraphs_data()
    {
        QTest::addColumn<QByteArray>("keep");
        QTest::addColumn<bool>("together");
        QTest::newRow("no rule") << QByteArray() << false;
        QTest::newRow("keep together") << QByteArray("\\keep") << true;
    }

    void keepRulesMoveParagraphs()
    {
        QFETCH(QByteArray, keep);
        QFETCH(bool, together);
        // 44 lines fill most of page 1; the long paragraph after them needs several lines.
        QByteArray long_;
        for (int i = 0; i < 12; ++i)
            long_ += "words of a long paragraph that wraps over many lines ";
        TReportDocument document;
        ReadRtf(document, Report(Paragraphs(44) + "\\pard" + keep + " KEEP " + long_ + "\\par"));
        const TPaginator pages(document);
        QCOMPARE(pages.PageCount(), 2);
        const int start = PageOfBlock(pages, QStringLiteral("KEEP"));
        const int end = PageOfBlock(pages, QStringLiteral("KEEP"), true);
        QCOMPARE(start == end, together);
        QCOMPARE(end, 2);
    }

    void keepWithNextMovesHeading()
    {
        for (const bool keepNext : {false, true}) {
            TReportDocument document;
            ReadRtf(document,
                Report(Paragraphs(45) + "\\pard" + QByteArray(keepNext ? "\\keepn" : "")
                    + " HEADING\\par\\pard BODY text\\par"));
            const TPaginator pages(document);
            QCOMPARE(PageOfBlock(pages, QStringLiteral("BODY")), 2);
            QCOMPARE(PageOfBlock(pages, QStringLiteral("HEADING")), keepNext ? 2 : 1);
        }
    }

    void lineSpacingSetsLinesPerPage_data()
    {
        QTest::addColumn<QByteArray>("spacing");
        QTest::addColumn<int>("perPage");
        // 648 pt of body height; 12 pt text is about 13.8 pt a line.
        QTest::newRow("exactly 24 pt") << QByteArray("\\sl-480\\slmult0") << 27;
        QTest::newRow("exactly 8 pt") << QByteArray("\\sl-160\\slmult0") << 81;
        QTest::newRow("at least 24 pt") << QByteArray("\\sl480\\slmult0") << 27;
        QTest::newRow("at least 6 pt") << QByteArray("\\sl120\\slmult0") << 46;
        QTest::newRow("double") << QByteArray("\\sl480\\slmult1") << 23;
        // Space after one paragraph and before the next add up: 14 pt lines 24 pt apart.
        QTest::newRow("12 pt before and after") << QByteArray("\\sb240\\sa240") << 17;
    }

    void lineSpacingSetsLinesPerPage()
    {
        QFETCH(QByteArray, spacing);
        QFETCH(int, perPage);
        QByteArray body;
        for (int i = 0; i < 200; ++i)
            body += "\\pard" + spacing + " P" + QByteArray::number(i) + ".\\par\n";
        TReportDocument document;
        ReadRtf(document, Report(body));
        const TPaginator pages(document);
        QCOMPARE(PageOfBlock(pages, QStringLiteral("P%1.").arg(perPage - 1)), 1);
        QCOMPARE(PageOfBlock(pages, QStringLiteral("P%1.").arg(perPage)), 2);
        QCOMPARE(pages.PageCount(), (200 + perPage - 1) / perPage);
    }

    void widowControlMovesLines_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QByteArray>("paragraph");
        QTest::addColumn<int>("before");
        QTest::addColumn<QString>("expected"); // the page of each of the four lines
        // 46 lines of 13.8 pt fit in 648 pt.
        QTest::newRow("orphan allowed") << QByteArray() << QByteArray() << 45 << QStringLiteral("1222");
        QTest::newRow("orphan moved")
            << QByteArray() << QByteArray("\\widctlpar") << 45 << QStringLiteral("2222");
        QTest::newRow("widow allowed") << QByteArray() << QByteArray() << 43 << QStringLiteral("1112");
        QTest::newRow("widow moved") << QByteArray() << QByteArray("\\widctlpar") << 43
                                     << QStringLiteral("1122");
        QTest::newRow("document default")
            << QByteArray("\\widowctrl") << QByteArray() << 43 << QStringLiteral("1122");
        QTest::newRow("paragraph turns it off")
            << QByteArray("\\widowctrl") << QByteArray("\\nowidctlpar") << 43 << QStringLiteral("1112");
        QTest::newRow("fits") << QByteArray() << QByteArray("\\widctlpar") << 40 << QStringLiteral("1111");
    }

    void widowControlMovesLines()
    {
        QFETCH(QByteArray, document);
        QFETCH(QByteArray, paragraph);
        QFETCH(int, before);
        QFETCH(QString, expected);
        TReportDocument report;
        ReadRtf(report,
            Report(
                Paragraphs(before) + "\\pard" + paragraph + " W1\\line W2\\line W3\\line W4\\par", document));
        const TPaginator pages(report);
        QString found;
        for (int line = 1; line <= 4; ++line)
            found += QString::number(PageOfText(pages, QStringLiteral("W%1").arg(line)));
        QCOMPARE(found, expected);
    }

    void tableRowMovesWhole()
    {
        QByteArray rows;
        for (int i = 0; i < 30; ++i)
            rows += "\\trowd\\cellx4000\\cellx8000\\pard\\intbl ROW" + QByteArray::number(i)
                + " first\\line second\\cell other\\cell\\row\n";
        TReportDocument document;
        ReadRtf(document, Report(Paragraphs(5) + rows + "\\pard after\\par"));
        const TPaginator pages(document);
        QVERIFY(pages.PageCount() >= 2);
        for (int i = 0; i < 30; ++i) {
            const QString row = QStringLiteral("ROW%1").arg(i);
            QVERIFY2(PageOfBlock(pages, row) == PageOfBlock(pages, row, true), qPrintable(row));
        }
    }

    void tableHeaderRowsRepeatOnEveryPage()
    {
        QByteArray rows;
        for (int i = 0; i < 3; ++i)
            rows += "\\trowd\\trhdr\\cellx4000\\cellx8000\\pard\\intbl HEADROW" + QByteArray::number(i)
                + "\\cell title\\cell\\row\n";
        for (int i = 0; i < 120; ++i)
            rows += "\\trowd\\cellx4000\\cellx8000\\pard\\intbl ROW" + QByteArray::number(i)
                + "\\cell value\\cell\\row\n";
        TReportDocument document;
        ReadRtf(document, Report(Paragraphs(40) + rows + "\\pard after\\par"));
        const TPaginator pages(document);
        QVERIFY(pages.PageCount() >= 3);
        // The header rows and the first row below them do not stay behind at page 1's foot.
        QCOMPARE(PageOfBlock(pages, QStringLiteral("HEADROW0")), PageOfBlock(pages, QStringLiteral("ROW0")));
        const int start = PageOfBlock(pages, QStringLiteral("ROW0"));
        for (int number = 1; number <= pages.PageCount(); ++number) {
            const TBodySlice& slice = pages.Page(number).Slices.front();
            const qreal repeat = slice.RepeatBottom - slice.RepeatTop;
            QCOMPARE(repeat > 0, number > start);
            // The repeated rows and the body share the page's area.
            QVERIFY(repeat + slice.Bottom - slice.Top <= (792 - 72 - 72) * Units + 0.01);
            QCOMPARE(slice.Origin.y(), slice.RepeatOrigin.y() + repeat / Units);
        }
        QTemporaryDir folder;
        const QString pdf = folder.filePath(QStringLiteral("out.pdf"));
        TReportRules().SavePdf(document, pdf);
        for (int number = start + 1; number <= pages.PageCount(); ++number) {
            const QString text = PdfText(pdf, number);
            QVERIFY2(text.trimmed().startsWith(QLatin1String("HEADROW0")), qPrintable(text));
            QVERIFY2(text.contains(QLatin1String("HEADROW2")), qPrintable(text));
        }
    }

    void secondPageMarginsOnlyWhenTopOrBottomDiffer_data()
    {
        QTest::addColumn<double>("left");
        QTest::addColumn<double>("top");
        QTest::addColumn<double>("bottom");
        QTest::addColumn<bool>("used");
        QTest::newRow("left only") << 2.0 << 0.0 << 0.0 << false;
        QTest::newRow("same top given") << 2.0 << 1.0 << 1.0 << false;
        QTest::newRow("top") << 0.0 << 2.0 << 0.0 << true;
        QTest::newRow("bottom") << 1.5 << 0.0 << 0.5 << true;
    }

    void secondPageMarginsOnlyWhenTopOrBottomDiffer()
    {
        QFETCH(double, left);
        QFETCH(double, top);
        QFETCH(double, bottom);
        QFETCH(bool, used);
        TReportDocument document;
        ReadRtf(document, Report(Paragraphs(150)));
        TReportRules rules;
        rules.SetSecondPageMargins(document, left, 0, top, bottom);
        QCOMPARE(rules.FUseSecondPageMargins, used);
        const TPaginator pages(document, rules.LayoutOptions(document));
        const TPageMargins first{1440, 1440, 1440, 1440};
        QCOMPARE(pages.Page(1).Margins, first);
        const TPageMargins second = used ? rules.FSecondPageMargins : first;
        for (int number = 2; number <= pages.PageCount(); ++number) {
            QCOMPARE(pages.Page(number).Margins, second);
            QCOMPARE(pages.Page(number).BodyOrigin(), QPointF(second.Left / 20.0, second.Top / 20.0));
        }
        // The text continues without a gap or a repeat where the width changes.
        QCOMPARE(PageOfBlock(pages, QStringLiteral("Line of report text. 149")), pages.PageCount());
        int found = 0;
        for (int i = 0; i < 150; ++i)
            found += PageOfBlock(pages, QStringLiteral("Line of report text. %1").arg(i)) > 0;
        QCOMPARE(found, 150);
    }

    void longBodiesKeepEveryLine_data()
    {
        QTest::addColumn<int>("paragraphs");
        QTest::addColumn<int>("perPage");
        QTest::addColumn<QByteArray>("spacing");
        QTest::newRow("one layout") << 1500 << 46 << QByteArray();
        // More paragraphs than one layout of the body takes: laid out in pieces.
        QTest::newRow("many layouts") << 12000 << 46 << QByteArray();
        // Fewer paragraphs, but taller than one layout holds.
        QTest::newRow("space below") << 1600 << 2 << QByteArray("\\sa12000 ");
        QTest::newRow("space below beyond a page") << 1400 << 1 << QByteArray("\\sa31680 ");
        QTest::newRow("space above beyond a page") << 1400 << 1 << QByteArray("\\sb31680 ");
        QTest::newRow("exact line beyond a page") << 1400 << 1 << QByteArray("\\sl-31680 ");
        QTest::newRow("pictures beyond a page") << 700 << 1 << vmr::testing::RtfPicture(100, 31680);
    }

    void longBodiesKeepEveryLine()
    {
        QFETCH(int, paragraphs);
        QFETCH(int, perPage);
        QFETCH(QByteArray, spacing);
        TReportDocument document;
        ReadRtf(document, Report(Paragraphs(paragraphs, spacing + "Line")));
        const TPaginator pages(document);
        QCOMPARE(pages.PageCount(), (paragraphs + perPage - 1) / perPage);
        // Every paragraph on one page, in order, and each full page as full as the first.
        int next = 0;
        for (int number = 1; number <= pages.PageCount(); ++number) {
            const TLaidOutPage& page = pages.Page(number);
            QCOMPARE(page.Slices.size(), size_t(1));
            const TBodySlice& slice = page.Slices.front();
            int onPage = 0;
            for (QTextBlock block = FirstBlockReaching(*slice.Text, slice.Top); block.isValid();
                 block = block.next()) {
                const qreal top = slice.Text->documentLayout()->blockBoundingRect(block).top();
                if (top + 1 < slice.Top)
                    continue;
                if (top + 1 >= slice.Bottom)
                    break;
                QCOMPARE(block.text().remove(QChar::ObjectReplacementCharacter),
                    QStringLiteral("Line %1").arg(next));
                ++next;
                ++onPage;
            }
            if (number < pages.PageCount())
                QCOMPARE(onPage, perPage);
        }
        QCOMPARE(next, paragraphs);
    }

    void rowHeightsAfterTallBodies()
    {
        TReportDocument document;
        ReadRtf(document,
            Report(Paragraphs(1400, "\\sa31680 Line")
                + "\\trowd\\trrh-400\\cellx2000\\pard\\intbl cell\\par clipped\\cell\\row\\pard after\\par"));
        const TPaginator pages(document);
        QCOMPARE(pages.PageCount(), 1400);
        // The exact row height still leaves out the line that does not fit.
        const std::pair<const char*, int> expected[] = {{"cell", 1400}, {"after", 1400}, {"clipped", 0}};
        for (const auto& [text, page] : expected)
            QCOMPARE(PageOfText(pages, QString::fromLatin1(text)), page);
    }

    void spaceAboveAfterBreaks_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QByteArray>("extra");
        QTest::addColumn<int>("page");
        QTest::addColumn<bool>("kept");
        const QByteArray page = "\\pard A\\par\\page\\pard";
        const QByteArray column = "\\cols2\\pard A\\par\\column\\pard";
        QTest::newRow("manual page break") << page << QByteArray() << 2 << true;
        QTest::newRow("page break before")
            << QByteArray("\\pard A\\par\\pard\\pagebb") << QByteArray() << 2 << true;
        QTest::newRow("column break") << column << QByteArray() << 1 << true;
        QTest::newRow("manual page break, left out") << page << QByteArray("\\sprsspbf") << 2 << false;
        QTest::newRow("column break, left out") << column << QByteArray("\\sprsspbf") << 1 << false;
        QTest::newRow("natural break") << Paragraphs(46) + "\\pard" << QByteArray() << 2 << false;
    }

    void spaceAboveAfterBreaks()
    {
        // 12 points above "Next", which starts a page or column, move it down unless the break
        // is a natural one or the report asks to leave the space out.
        QFETCH(QByteArray, body);
        QFETCH(QByteArray, extra);
        QFETCH(int, page);
        QFETCH(bool, kept);
        const auto spaced = ReadRtf(Report(body + "\\sb240 Next\\par", extra));
        const auto plain = ReadRtf(Report(body + " Next\\par", extra));
        const auto [spacedPage, spacedTop] = LineTop(TPaginator(*spaced), QStringLiteral("Next"));
        const auto [plainPage, plainTop] = LineTop(TPaginator(*plain), QStringLiteral("Next"));
        QCOMPARE(spacedPage, page);
        QCOMPARE(plainPage, page);
        QVERIFY2(qAbs(spacedTop - plainTop - (kept ? 12 : 0)) < 0.2,
            qPrintable(QString::number(spacedTop - plainTop)));
    }

    void spaceAboveAfterBreaksInLongBodies()
    {
        // Pages after manual breaks across the layouts of a long body all show the space above
        // their first paragraph.
        QByteArray body;
        for (int page = 0; page < 240; ++page)
            body += Paragraphs(40) + "\\page\\pard\\sb240 Head " + QByteArray::number(page) + "\\par\n";
        const TPaginator pages(*ReadRtf(Report(body)));
        QCOMPARE(pages.PageCount(), 241);
        for (int number = 2; number <= pages.PageCount(); ++number) {
            const TBodySlice& slice = pages.Page(number).Slices.front();
            QTextBlock block = FirstBlockReaching(*slice.Text, slice.Top);
            while (block.isValid()
                && slice.Text->documentLayout()->blockBoundingRect(block).bottom() < slice.Top + 1)
                block = block.next();
            QVERIFY2(block.text().startsWith(QLatin1String("Head ")), qPrintable(block.text()));
            const qreal top
                = slice.Origin.y() + (LineTopOf(*slice.Text, QTextCursor(block)) - slice.Top) / Units;
            QVERIFY2(qAbs(top - 84) < 0.2, qPrintable(QStringLiteral("page %1: %2").arg(number).arg(top)));
        }
    }

    void pageFieldsOfLongBodiesShowTheirPage()
    {
        TReportDocument document;
        ReadRtf(document,
            Report(Paragraphs(12000, "Line")
                + "\\pard Last on {\\field{\\*\\fldinst PAGE}{\\fldrslt 1}}\\par\n"));
        const TPaginator pages(document);
        QCOMPARE(pages.PageCount(), 261);
        const auto [number, slice] = SliceOfText(pages, QStringLiteral("Last on 261"));
        QCOMPARE(number, 261);
        QVERIFY(slice);
    }

    void pagesHoldOnlyTheirOwnLines_data()
    {
        QTest::addColumn<QByteArray>("format");
        // Lines given less room than their fonts ask for: a word processor's single line of
        // Calibri, and exact spacing.
        QTest::newRow("calibri single") << QByteArray("\\f0\\fs36 ");
        QTest::newRow("exact spacing") << QByteArray("\\f1\\fs32\\sl-260\\slmult0 ");
    }

    void pagesHoldOnlyTheirOwnLines()
    {
        QFETCH(QByteArray, format);
        QByteArray words;
        for (int i = 1; i <= 900; ++i)
            words += "w" + QByteArray::number(i) + "x ";
        QTemporaryDir folder;
        const auto document = ReadRtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Calibri;}{\\f1 Liberation Serif;}}\\pard"
            + format + words + "\\par}");
        const TPaginator pages(*document);
        QVERIFY(pages.PageCount() >= 2);
        const QString pdf = folder.filePath(QStringLiteral("out.pdf"));
        TPageRenderer(pages).WritePdf(pdf, TPdfInfo());
        QStringList read;
        for (int number = 1; number <= pages.PageCount(); ++number)
            read
                += PdfText(pdf, number).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        QCOMPARE(read.size(), 900);
        QCOMPARE(read.front(), QStringLiteral("w1x"));
        QCOMPARE(read.back(), QStringLiteral("w900x"));
    }

    void pdfTextReadsBackAsWritten()
    {
        // No ligature glyphs that lose letters when the PDF is read back (Carlito's "ti"), no
        // small capitals drawn at the screen's size, a replacement character where a report
        // holds half of a surrogate pair, and an empty box for characters no font has (a
        // private-use one and a Gothic letter).
        QTemporaryDir folder;
        const auto document
            = ReadRtf("{\\rtf1\\ansi{\\fonttbl{\\f0 Calibri;}{\\f1 Liberation Serif;}}\\f0\\fs24 "
                      "\\pard supercalifragilistic office\\par\\pard\\f1 fluffy "
                      "{\\scaps Small Caps} half \\u-10240 ? pair \\u-3913 ? \\u-10240 ?\\u-8398 ?\\par}");
        const QString pdf = folder.filePath(QStringLiteral("out.pdf"));
        TPageRenderer(TPaginator(*document)).WritePdf(pdf, TPdfInfo());
        const QString text = PdfText(pdf).simplified();
        QCOMPARE(text,
            QStringLiteral("supercalifragilistic office fluffy SMALL CAPS half \uFFFD pair \u25A1 \u25A1"));
    }

    void cjkTextKeepsItsCharacters()
    {
        // Japanese in a font no Linux machine has, by code page and by Unicode, and Chinese:
        // font fallback reaches the installed CJK family, so no character becomes a box.
        QTemporaryDir folder;
        const auto document = ReadRtf("{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset128 MS Mincho;}{\\f1 SimSun;}}"
                                      "\\pard\\f0\\fs24 \\'93\\'fa\\'96\\'7b \\u12459?\\u12523?\\u12486?\\par"
                                      "\\pard\\f1 \\u30149?\\u21382?\\par}");
        const QString pdf = folder.filePath(QStringLiteral("out.pdf"));
        TPageRenderer(TPaginator(*document)).WritePdf(pdf, TPdfInfo());
        QCOMPARE(PdfText(pdf).simplified(), QStringLiteral("\u65E5\u672C \u30AB\u30EB\u30C6 \u75C5\u5386"));
    }

    void pdfLeavesOutHiddenTextAndNamesTheProducer()
    {
        QTemporaryDir folder;
        TReportDocument document;
        ReadRtf(document,
            Report("\\pard Visible {\\v SECRETWORD }text\\par{\\v\\pard HIDDENLINE\\par}\\pard "
                   "{\\protect Protected} end\\par\\page\\pard SECONDPAGE\\par",
                headerAndFooter));
        TReportRules rules;
        const QString pdf = folder.filePath(QStringLiteral("out.pdf"));
        rules.SavePdf(document, pdf);
        const QString text = PdfText(pdf);
        QVERIFY2(text.contains(QLatin1String("Visible text")), qPrintable(text));
        QVERIFY(text.contains(QLatin1String("Protected end")));
        QVERIFY(text.contains(QLatin1String("HEADTEXT")));
        QVERIFY(!text.contains(QLatin1String("SECRETWORD")));
        QVERIFY(!text.contains(QLatin1String("HIDDENLINE")));
        // A page holds no text of its neighbours, not even clipped away.
        const QString second = PdfText(pdf, 2);
        QVERIFY2(second.contains(QLatin1String("SECONDPAGE")), qPrintable(second));
        QVERIFY2(!second.contains(QLatin1String("end")), qPrintable(second));
        QVERIFY(!PdfText(pdf, 1).contains(QLatin1String("SECONDPAGE")));
        // The report itself keeps its hidden text.
        QVERIFY(document.Body().toPlainText().contains(QLatin1String("SECRETWORD")));

        QProcess info;
        info.start(QStringLiteral("pdfinfo"), {pdf});
        info.waitForFinished(60000);
        const QString details = QString::fromUtf8(info.readAllStandardOutput());
        QVERIFY2(details.contains(QLatin1String("Producer:        Velmora https://")), qPrintable(details));
        QVERIFY(details.contains(QLatin1String("Author:          Velmora")));
        QVERIFY(details.contains(QLatin1String("Pages:           2")));
        QVERIFY(details.contains(QLatin1String("612 x 792 pts")));
    }

    void landscapeAndWatermark()
    {
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("mark.BMP"));
        QVERIFY(SaveSolidImage(file, QSize(10, 10), Qt::blue, "BMP"));
        TReportDocument document;
        ReadRtf(document, Report("\\pard x\\par"));
        document.Header.Landscape = true;
        const TPaginator pages(document);
        QCOMPARE(pages.PageSize(), QSizeF(792, 612));
        TPageRenderer renderer(pages);
        QCOMPARE(renderer.PageImage(1, 36).pixel(5, 5), qRgb(255, 255, 255));
        renderer.SetWatermark(true, file);
        const QImage image = renderer.PageImage(1, 36);
        QCOMPARE(image.size(), QSize(396, 306));
        QCOMPARE(image.pixel(5, 5), qRgb(0, 0, 255));
        QCOMPARE(image.pixel(390, 300), qRgb(0, 0, 255));
        renderer.SetWatermark(true, folder.filePath(QStringLiteral("mark.png")));
        QCOMPARE(renderer.PageImage(1, 36).pixel(5, 5), qRgb(255, 255, 255));
    }

    void sectionsSetUpTheirOwnPages_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("sizes"); // per page: width x height, left margin in twips
        const QByteArray a = "\\pard AAA\\par\n";
        const QByteArray b = "\\pard BBB\\par\n";
        QTest::newRow("one section") << a << QStringList{QStringLiteral("612x792 1440")};
        QTest::newRow("landscape section")
            << a + "\\sect\\sectd\\lndscpsxn\\pgwsxn12240\\pghsxn15840\\marglsxn720 " + b
            << QStringList{QStringLiteral("612x792 1440"), QStringLiteral("792x612 720")};
        QTest::newRow("A5 section keeps the paper's margins after sectd")
            << a + "\\sect\\sectd\\pgwsxn8391\\pghsxn11906 " + b
            << QStringList{QStringLiteral("612x792 1440"), QStringLiteral("419.55x595.3 1440")};
        QTest::newRow("without sectd a section inherits") << "\\marglsxn2000 " + a + "\\sect\\pghsxn12000 "
                + b << QStringList{QStringLiteral("612x792 2000"), QStringLiteral("612x600 2000")};
        QTest::newRow("continuous") << a + "\\sect\\sectd\\sbknone " + b
                                    << QStringList{QStringLiteral("612x792 1440")};
        QTest::newRow("odd page leaves page 2 blank")
            << a + "\\sect\\sectd\\sbkodd " + b
            << QStringList{QStringLiteral("612x792 1440"), QStringLiteral("612x792 1440"),
                   QStringLiteral("612x792 1440")};
        QTest::newRow("even page") << a + "\\sect\\sectd\\sbkeven "
                + b << QStringList{QStringLiteral("612x792 1440"), QStringLiteral("612x792 1440")};
        QTest::newRow("table starts a section")
            << a + "\\sect\\sectd\\lndscpsxn \\trowd\\cellx2000\\pard\\intbl BBB\\cell\\row\n\\pard CCC\\par"
            << QStringList{QStringLiteral("612x792 1440"), QStringLiteral("792x612 1440")};
    }

    void sectionsSetUpTheirOwnPages()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, sizes);
        TReportDocument document;
        ReadRtf(document, Report(body));
        const TPaginator pages(document);
        QStringList got;
        for (int number = 1; number <= pages.PageCount(); ++number) {
            const TLaidOutPage& page = pages.Page(number);
            QVERIFY(page.Body() && !page.Slices.empty());
            got << QStringLiteral("%1x%2 %3")
                       .arg(page.Size.width())
                       .arg(page.Size.height())
                       .arg(page.Margins.Left);
        }
        QCOMPARE(got, sizes);
        QCOMPARE(SliceOfText(pages, QStringLiteral("AAA")).first, 1);
        if (body.contains("BBB"))
            QCOMPARE(SliceOfText(pages, QStringLiteral("BBB")).first, pages.PageCount());

        // The PDF and the page images have each page's size.
        QTemporaryDir folder;
        const QString pdf = folder.filePath(QStringLiteral("sections.pdf"));
        TPageRenderer renderer(pages);
        renderer.WritePdf(pdf, {});
        QProcess info;
        info.start(QStringLiteral("pdfinfo"),
            {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                QString::number(pages.PageCount()), pdf});
        info.waitForFinished(60000);
        const QString details = QString::fromUtf8(info.readAllStandardOutput());
        for (int number = 1; number <= pages.PageCount(); ++number) {
            const QSizeF size = pages.Page(number).Size;
            const QString line = QStringLiteral("Page %1 size: %2 x %3 pts")
                                     .arg(number, 4)
                                     .arg(qRound(size.width()))
                                     .arg(qRound(size.height()));
            QVERIFY2(details.simplified().contains(line.simplified()), qPrintable(details));
            QCOMPARE(renderer.PageImage(number, 72).size(), size.toSize());
        }
        QVERIFY(PdfText(pdf, pages.PageCount())
                    .contains(body.contains("BBB") ? QLatin1String("BBB") : QLatin1String("AAA")));
    }

    void sectionsShowTheirOwnHeaders_data()
    {
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QStringList>("expected"); // per page: header|footer, empty when none
        QTest::newRow("own, and a footer linked to the previous section's")
            << QByteArray("{\\header H1}{\\footer F1}\\pard A\\par\\sect\\sectd{\\header H2}{\\footer F2}"
                          "\\pard B\\par\\sect\\sectd{\\header H3}\\pard C\\par")
            << QStringList{QStringLiteral("H1|F1"), QStringLiteral("H2|F2"), QStringLiteral("H3|F2")};
        QTest::newRow("none of its own: the first section's")
            << QByteArray("{\\header H1}\\pard A\\par\\sect\\sectd\\pard B\\par")
            << QStringList{QStringLiteral("H1|"), QStringLiteral("H1|")};
        QTest::newRow("title page of a later section")
            << QByteArray("{\\header H1}\\pard A\\par\\sect\\sectd\\titlepg{\\headerf T2}{\\header H2}"
                          "\\pard B\\par\\page\\pard C\\par")
            << QStringList{QStringLiteral("H1|"), QStringLiteral("T2|"), QStringLiteral("H2|")};
        QTest::newRow("title page linked to the first section's first-page header")
            << QByteArray("\\titlepg{\\headerf T1}{\\header H1}\\pard A\\par\\page\\pard B\\par"
                          "\\sect\\sectd\\titlepg{\\header H2}\\pard C\\par\\page\\pard D\\par")
            << QStringList{QStringLiteral("T1|"), QStringLiteral("H1|"), QStringLiteral("T1|"),
                   QStringLiteral("H2|")};
        QTest::newRow("facing pages")
            << QByteArray("\\facingp{\\headerl L1}{\\headerr R1}\\pard A\\par\\page\\pard B\\par"
                          "\\sect\\sectd{\\headerr R2}\\pard C\\par\\page\\pard D\\par")
            << QStringList{QStringLiteral("R1|"), QStringLiteral("L1|"), QStringLiteral("R2|"),
                   QStringLiteral("L1|")};
        QTest::newRow("a section without text hands its headers on")
            << QByteArray("{\\header H1}\\pard A\\par\\sect\\sectd{\\header H2}{\\footer F2}"
                          "\\sect\\sectd{\\footer F3}\\pard B\\par")
            << QStringList{QStringLiteral("H1|"), QStringLiteral("H2|F3")};
        QTest::newRow("a tall header pushes the body down")
            << QByteArray("{\\header H1}\\pard A\\par\\sect\\sectd{\\header H2\\par 2\\par 3\\par 4\\par "
                          "5\\par 6\\par 7\\par 8\\par 9}\\pard B\\par")
            << QStringList{QStringLiteral("H1|"), QStringLiteral("H2 2 3 4 5 6 7 8 9|")};
    }

    void sectionsShowTheirOwnHeaders()
    {
        QFETCH(QByteArray, body);
        QFETCH(QStringList, expected);
        const auto text
            = [](const QTextDocument* part) { return part ? part->toPlainText().simplified() : QString(); };
        const auto first = ReadRtf(Report(body));
        // What the pages show survives writing the report and reading it back.
        const auto second = ReadRtf(TRTFWriter().Write(*first));
        for (const TReportDocument* document : {first.get(), second.get()}) {
            const TPaginator pages(*document);
            QStringList got;
            for (int number = 1; number <= pages.PageCount(); ++number) {
                const TLaidOutPage& page = pages.Page(number);
                got << text(page.HeaderText) + QLatin1Char('|') + text(page.FooterText);
                if (page.HeaderText)
                    QVERIFY(page.HeaderOrigin.y()
                            + page.HeaderText->documentLayout()->documentSize().height() / Units
                        <= page.BodyOrigin().y() + 0.01);
            }
            QCOMPARE(got, expected);
        }
    }

    void corpusSectionsShowTheirHeaders()
    {
        const QString path
            = QStringLiteral(VELMORA_CORPUS_DIR "/rtf-public/rtfpipe__phprtflite_document_sections.rtf");
        if (!QFileInfo::exists(path))
            QSKIP("corpus not found");
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        TReportDocument document;
        ReadRtf(document, file.readAll());
        const TPaginator pages(document);
        const QStringList headers{QStringLiteral("Right document header"),
            QStringLiteral("Left document header"), QStringLiteral("Overriden right section header"),
            QStringLiteral("Overriden left section header"), QStringLiteral("Right document header")};
        QCOMPARE(pages.PageCount(), int(headers.size()));
        for (int number = 1; number <= pages.PageCount(); ++number) {
            QVERIFY(pages.Page(number).HeaderText);
            const QString text = pages.Page(number).HeaderText->toPlainText().simplified();
            QVERIFY2(
                text.contains(headers[number - 1] + QStringLiteral(". This is page - %1 of 5 -").arg(number)),
                qPrintable(text));
        }
        // The section's own header is printed, not only chosen.
        QTemporaryDir folder;
        const QString pdf = folder.filePath(QStringLiteral("sections.pdf"));
        TPageRenderer(pages).WritePdf(pdf, {});
        QVERIFY(PdfText(pdf, 3).simplified().contains(QLatin1String("Overriden right section header")));
    }

    void columnsSetTextSideBySide()
    {
        TReportDocument document;
        // What a footer's text says of sections (Word writes \\sectd into some) leaves the
        // body's columns alone.
        ReadRtf(document,
            Report("\\cols2\\colsx720\\linebetcol {\\footer\\pard\\sectd\\cols1 Foot\\par}"
                + Paragraphs(60, "Left")
                + "\\pard Right 1\\par\\column\\pard "
                  "After the break\\par"));
        const TPaginator pages(document);
        const auto [firstPage, first] = SliceOfText(pages, QStringLiteral("Left 0"));
        const auto [secondPage, second] = SliceOfText(pages, QStringLiteral("Left 59"));
        QCOMPARE(firstPage, 1);
        QCOMPARE(secondPage, 1);
        // Two columns of (468 - 36) / 2 points side by side, a line between them.
        QCOMPARE(first->Text->textWidth() / Units, 216.0);
        QCOMPARE(first->Origin, QPointF(72, 72));
        QCOMPARE(second->Origin, QPointF(72 + 216 + 36, 72));
        QCOMPARE(pages.Page(1).ColumnLines.size(), size_t(1));
        QCOMPARE(pages.Page(1).ColumnLines.front().x1(), 72 + 216 + 18.0);
        // The column break starts the next column: page 2's first.
        const auto [breakPage, afterBreak] = SliceOfText(pages, QStringLiteral("After the break"));
        QCOMPARE(breakPage, 2);
        QCOMPARE(afterBreak->Origin.x(), 72.0);
        QCOMPARE(SliceOfText(pages, QStringLiteral("Right 1")).first, 1);

        QTemporaryDir folder;
        const QString pdf = folder.filePath(QStringLiteral("columns.pdf"));
        TPageRenderer(pages).WritePdf(pdf, {});
        QProcess text;
        text.start(QStringLiteral("pdftotext"),
            {QStringLiteral("-layout"), QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                QStringLiteral("1"), pdf, QStringLiteral("-")});
        text.waitForFinished(60000);
        const QString output = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY2(
            output.contains(QRegularExpression(QStringLiteral("Left 0 +Left \\d\\d"))), qPrintable(output));
    }

    void columnsOfTheirOwnWidths()
    {
        TReportDocument document;
        ReadRtf(document,
            Report("\\cols2\\colno1\\colw2000\\colsr500\\colno2\\colw5000 " + Paragraphs(80, "Text")));
        const TPaginator pages(document);
        const std::vector<TBodySlice>& slices = pages.Page(1).Slices;
        QCOMPARE(slices.size(), size_t(2));
        QCOMPARE(slices[0].Text->textWidth() / Units, 100.0);
        QCOMPARE(slices[1].Text->textWidth() / Units, 250.0);
        QCOMPARE(slices[1].Origin.x(), 72.0 + 100 + 25);
        // The wide column continues the narrow one's text.
        QCOMPARE(SliceOfText(pages, QStringLiteral("Text 79")).second, &slices[1]);
        QCOMPARE(SliceOfText(pages, QStringLiteral("Text 0")).second, &slices[0]);
    }

    void continuousSectionGoesOnBelowBalancedColumns()
    {
        TReportDocument document;
        ReadRtf(document,
            Report("\\sectd\\cols2 " + Paragraphs(21, "Col") + "\\sect\\sectd\\sbknone \\pard Below\\par"
                + "\\sect\\sectd\\sbknone\\cols3 " + Paragraphs(3, "Three")
                + "\\sect\\sectd\\sbknone \\pard End\\par"));
        const TPaginator pages(document);
        QCOMPARE(pages.PageCount(), 1);
        const TLaidOutPage& page = pages.Page(1);
        QCOMPARE(page.Slices.size(), size_t(7));
        const TBodySlice& left = page.Slices[0];
        const TBodySlice& right = page.Slices[1];
        QCOMPARE(right.Origin.y(), left.Origin.y());
        // 21 lines: 11 in the first column, 10 in the second.
        const qreal line = (left.Bottom - left.Top) / 11;
        QVERIFY2(std::abs((right.Bottom - right.Top) - 10 * line) < 1, qPrintable(QString::number(line)));
        const auto [belowPage, below] = SliceOfText(pages, QStringLiteral("Below"));
        QCOMPARE(belowPage, 1);
        QCOMPARE(below->Text->textWidth() / Units, 468.0);
        QVERIFY(std::abs(below->Origin.y() - (left.Origin.y() + (left.Bottom - left.Top) / Units)) < 0.01);
        // The three-column section below, balanced: one line in each column.
        const auto [threePage, three] = SliceOfText(pages, QStringLiteral("Three 2"));
        QCOMPARE(threePage, 1);
        QVERIFY(three->Origin.y() > below->Origin.y());
        QVERIFY(three->Origin.x() > 72 + 2 * 150);
    }

    void sectionsRoundTrip()
    {
        const QByteArray rtf
            = Report("\\cols2\\colsx500 \\pard A\\par\\column\\pard B\\par"
                     "\\sect\\sectd\\sbkodd\\lndscpsxn\\pgwsxn16838\\pghsxn11906\\marglsxn700"
                     "\\margrsxn800\\margtsxn900\\margbsxn1000\\headery300\\footery400\\titlepg"
                     "\\cols3\\linebetcol\\colno1\\colw3000\\colsr400\\colno2\\colw2000 \\pard C\\par"
                     "\\sect\\sectd\\sbknone \\trowd\\cellx2000\\pard\\intbl D\\cell\\row\n"
                     "\\sect\\sectd\\sbkcol\\pard E\\par");
        const auto read = ReadRtf(rtf);
        const QString dump = DumpDocument(*read);
        QVERIFY2(dump.contains(QLatin1String("columns=2/500")), qPrintable(dump));
        QVERIFY(dump.contains(QLatin1String("columnbreak")));
        QVERIFY(dump.contains(QLatin1String(
            "section=4 page=16838x11906 landscape margins=700,800,900,1000 header=300 footer=400 titlepg "
            "columns=3/720 linebetween column1=3000/400 column2=2000/-1")));
        QVERIFY(dump.contains(QLatin1String("table 1x1")));
        QVERIFY(dump.contains(QLatin1String("section=0 page=12240x15840 margins=1440,1440,1440,1440")));
        QVERIFY(dump.contains(QLatin1String("section=1 ")));
        QCOMPARE(DumpDocument(*ReadRtf(TRTFWriter().Write(*read))), dump);
    }
};

QTEST_MAIN(TestPaginator)
#include "testpaginator.moc"
