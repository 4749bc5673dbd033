#include "TestFiles.h"
#include "common/Exception.h"
#include "reports/model/DocumentProperties.h"
#include "reports/render/TReportRules.h"
#include "reports/rtf/TRTFReader.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <QTextImageFormat>

using namespace vmr::reports;
using vmr::testing::ReadAll;

Q_DECLARE_METATYPE(vmr::reports::TPrintHeaderFooter)

namespace {

// "name|value|name|value"
QStringList Pairs(const char* text)
{
    return QString::fromLatin1(text).split(QLatin1Char('|'));
}

} // namespace

class TestReportRules : public QObject {
    Q_OBJECT

private slots:
    void applyReportVariables_data()
    {
        QTest::addColumn<QStringList>("variables"); // name, value, name, value, ...
        QTest::addColumn<TPrintHeaderFooter>("where");
        QTest::addColumn<QString>("fontName");
        QTest::addColumn<double>("fontSize");
        QTest::addColumn<int>("orphanLines");
        QTest::newRow("none keeps the font, clears orphans")
            << QStringList() << TPrintHeaderFooter::wprOnAllPages << QStringLiteral("Courier") << 10.0 << 0;
        QTest::newRow("both header flags")
            << Pairs("NoPg1Head|1|NoPg2Head|1") << TPrintHeaderFooter::wprOnlyOnFirstPage
            << QStringLiteral("Courier") << 10.0 << 0;
        QTest::newRow("NoPg1Head") << Pairs("nopg1head|1") << TPrintHeaderFooter::wprNotOnFirstPage
                                   << QStringLiteral("Courier") << 10.0 << 0;
        QTest::newRow("font and .5") << Pairs("FONT|Arial|SIZE|.5") << TPrintHeaderFooter::wprOnAllPages
                                     << QStringLiteral("Arial") << 0.5 << 0;
        QTest::newRow("empty font, bad size") << Pairs("FONT||SIZE|big") << TPrintHeaderFooter::wprOnAllPages
                                              << QStringLiteral("Courier") << 0.0 << 0;
        QTest::newRow("orphan lines") << Pairs("ORPHANCONTROL|3") << TPrintHeaderFooter::wprOnAllPages
                                      << QStringLiteral("Courier") << 10.0 << 3;
        QTest::newRow("orphan text") << Pairs("ORPHANCONTROL|x") << TPrintHeaderFooter::wprOnAllPages
                                     << QStringLiteral("Courier") << 10.0 << 0;
    }

    void applyReportVariables()
    {
        QFETCH(QStringList, variables);
        QFETCH(TPrintHeaderFooter, where);
        QFETCH(QString, fontName);
        QFETCH(double, fontSize);
        QFETCH(int, orphanLines);
        TReportDocument document;
        document.PrintParameter.PrintHeaderFooter = TPrintHeaderFooter::wprNever;
        for (qsizetype i = 0; i + 1 < variables.size(); i += 2)
            document.RTFVariables.Set(variables[i], variables[i + 1]);
        TReportRules rules;
        rules.DefaultFontName = QStringLiteral("Courier");
        rules.DefaultFontSize = 10;
        rules.FOrphanLines = 7;
        rules.ApplyReportVariables(document);
        QCOMPARE(document.PrintParameter.PrintHeaderFooter, where);
        QCOMPARE(rules.DefaultFontName, fontName);
        QCOMPARE(rules.DefaultFontSize, fontSize);
        QCOMPARE(rules.FOrphanLines, orphanLines);
        if (fontSize != 0) {
            QCOMPARE(document.DefaultFont().family(), fontName);
            QCOMPARE(document.DefaultFont().pointSizeF(), fontSize);
        }
    }

    void setPageLayout_data()
    {
        QTest::addColumn<int>("oldHeader");
        QTest::addColumn<double>("header");
        QTest::addColumn<double>("footer");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("height");
        QTest::addColumn<int>("headerTwips");
        QTest::addColumn<int>("footerTwips");
        QTest::addColumn<int>("widthTwips");
        QTest::addColumn<int>("heightTwips");
        QTest::newRow("zeros: 8.5 x 11.5, 288")
            << 0 << 0.0 << 0.0 << 0.0 << 0.0 << 288 << 288 << 12240 << 16560;
        QTest::newRow("kept header margin")
            << 500 << 0.0 << 0.75 << 8.27 << 11.69 << 500 << 1080 << 11909 << 16834;
        QTest::newRow("given margins") << 500 << 0.3 << 0.4 << 14.0 << 8.5 << 432 << 576 << 20160 << 12240;
    }

    void setPageLayout()
    {
        QFETCH(int, oldHeader);
        QFETCH(double, header);
        QFETCH(double, footer);
        QFETCH(double, width);
        QFETCH(double, height);
        TReportDocument document;
        document.Header.MarginHeader = oldHeader;
        document.Header.MarginFooter = 0;
        document.SetModified(false);
        TReportRules().SetPageLayout(document, true, 1.25, 0, 0.5, 1.0, header, footer, width, height);
        const TPageHeader& page = document.Header;
        QTEST(page.MarginHeader, "headerTwips");
        QTEST(page.MarginFooter, "footerTwips");
        QTEST(page.PageWidth, "widthTwips");
        QTEST(page.PageHeight, "heightTwips");
        QVERIFY(page.Landscape);
        QCOMPARE(page.LeftMargin, 1800);
        QCOMPARE(page.RightMargin, 0);
        QCOMPARE(page.TopMargin, 720);
        QCOMPARE(page.BottomMargin, 1440);
        QVERIFY(document.Modified());
    }

    void secondPageMargins()
    {
        TReportDocument document;
        TReportRules rules;
        rules.SetSecondPageMargins(document, 0.5, -1, 0, 0);
        QCOMPARE(rules.FSecondPageMargins, (TPageMargins{720, 1800, 1440, 1440}));
        QVERIFY(!rules.FUseSecondPageMargins);
        rules.SetSecondPageMargins(document, 0, 0, 1.0, 0.5);
        QCOMPARE(rules.FSecondPageMargins, (TPageMargins{1800, 1800, 1440, 720}));
        QVERIFY(rules.FUseSecondPageMargins);

        // The page-measure rule: once per page, the first page's margins on page 1.
        TPageMargins margins{1, 2, 3, 4};
        rules.MeasurePage(document, 2, margins);
        QCOMPARE(margins, rules.FSecondPageMargins);
        QCOMPARE(rules.FLastMeasuredPage, 2);
        margins = {1, 2, 3, 4};
        rules.MeasurePage(document, 2, margins);
        QCOMPARE(margins, (TPageMargins{1, 2, 3, 4}));
        rules.MeasurePage(document, 1, margins);
        QCOMPARE(margins, (TPageMargins{1800, 1800, 1440, 1440}));
    }

    void saveAsEmbedSwitchAndLinks()
    {
        QTemporaryDir folder;
        QImage image(8, 8, QImage::Format_RGB32);
        image.fill(Qt::green);
        const QString picture = folder.filePath(QStringLiteral("scan.png"));
        QVERIFY(image.save(picture, "PNG"));

        TReportDocument document;
        QTextCursor cursor(&document.Body());
        cursor.insertText(QStringLiteral("Report "));
        QTextImageFormat format;
        format.setName(AddImageResource(document.Body(), image));
        format.setWidth(8);
        format.setHeight(8);
        format.setProperty(Prop::ImageLinkFile, picture);
        cursor.insertImage(format);
        document.SetModified(false);

        TReportRules rules;
        const QString embedded = folder.filePath(QStringLiteral("embedded.rtf"));
        rules.SaveAs(document, embedded, 0, QStringLiteral("RTF-alwaysembed"));
        QVERIFY(ReadAll(embedded).contains("\\pict"));
        const QString linked = folder.filePath(QStringLiteral("linked.rtf"));
        rules.SaveAs(document, linked, 0, QString());
        QByteArray data = ReadAll(linked);
        QVERIFY(!data.contains("\\pict"));
        QVERIFY(data.contains("scan.png"));

        rules.ImagesPath = QStringLiteral("https://images.example/site");
        rules.SaveAs(document, linked, 0, QString());
        QVERIFY(ReadAll(linked).contains("https://images.example/site/scan.png"));
        rules.ImagesPath = QStringLiteral("none");
        rules.SaveAs(document, linked, 0, QString());
        data = ReadAll(linked);
        QVERIFY(data.contains("\"scan.png\""));
        // Saving rewrites only the file: the report keeps its link and is not marked modified.
        QTextCursor at(&document.Body());
        at.setPosition(8);
        QCOMPARE(at.charFormat().stringProperty(Prop::ImageLinkFile), picture);
        QVERIFY(!document.Modified());

        // Kinds 2 and 3 are the plain-text writers.
        for (const int kind : {2, 3}) {
            const QString text = folder.filePath(QStringLiteral("a%1.txt").arg(kind));
            rules.SaveAs(document, text, kind, QString());
            QVERIFY(ReadAll(text).contains("Report"));
            QVERIFY(ReadAll(text).endsWith("\r\n"));
        }
        QVERIFY_THROWS_EXCEPTION(vmr::common::EVmrError,
            rules.SaveAs(document, folder.filePath(QStringLiteral("b.txt")), 5, QString()));
        QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("b.txt"))));
        rules.SaveAs(document, folder.filePath(QStringLiteral("a.htm")), 1, QString());
        QVERIFY(ReadAll(folder.filePath(QStringLiteral("a.htm"))).contains("Report"));
    }
};

QTEST_MAIN(TestReportRules)
#include "testreportrules.moc"
