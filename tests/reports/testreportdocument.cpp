#include "reports/model/DocumentProperties.h"
#include "reports/model/TReportDocument.h"

#include <QTest>
#include <QTextCursor>

using namespace vmr::reports;

class TestReportDocument : public QObject {
    Q_OBJECT

private slots:
    void startsWithRtfDefaults()
    {
        TReportDocument doc;
        QCOMPARE(doc.Header.PageWidth, 12240);
        QCOMPARE(doc.Header.PageHeight, 15840);
        QCOMPARE(doc.Header.LeftMargin, 1800);
        QCOMPARE(doc.Header.TopMargin, 1440);
        QCOMPARE(doc.Header.DefaultTabstop, 720);
        QCOMPARE(doc.PrintParameter.PrintHeaderFooter, TPrintHeaderFooter::wprOnAllPages);
        QVERIFY(!doc.HasHeaderOrFooter());
        QVERIFY(!doc.Modified());
    }

    void variablesKeepOrderAndMatchWithoutCase()
    {
        TRTFVariables vars;
        vars.Set(QStringLiteral("NoPg1Head"), QStringLiteral("1"));
        vars.Set(QStringLiteral("FONT"), QStringLiteral("Arial"));
        vars.Set(QStringLiteral("nopg1head"), QStringLiteral("0"));
        QCOMPARE(vars.Count(), 2);
        QCOMPARE(vars.Entries().first().first, QStringLiteral("NoPg1Head"));
        QCOMPARE(vars.Value(QStringLiteral("NOPG1HEAD")), QStringLiteral("0"));
        QVERIFY(vars.Value(QStringLiteral("SIZE")).isEmpty());
        QVERIFY(vars.Remove(QStringLiteral("font")));
        QVERIFY(!vars.Contains(QStringLiteral("FONT")));
    }

    void titlePageRuleChoosesHeaders()
    {
        TReportDocument doc;
        QTextDocument& all = doc.EnsureHeaderFooter(THeaderFooterKind::Header);
        QCOMPARE(doc.HeaderForPage(1), &all);
        doc.SetTitlePage(true);
        QCOMPARE(doc.HeaderForPage(1), nullptr);
        QCOMPARE(doc.HeaderForPage(2), &all);
        QTextDocument& first = doc.EnsureHeaderFooter(THeaderFooterKind::FirstHeader);
        QCOMPARE(doc.HeaderForPage(1), &first);
    }

    void modifiedFollowsBodyAndClearResets()
    {
        TReportDocument doc;
        QTextCursor(&doc.Body()).insertText(QStringLiteral("x"));
        QVERIFY(doc.Modified());
        doc.SetModified(false);
        QVERIFY(!doc.Modified());
        doc.Header.PageWidth = 100;
        doc.RTFVariables.Set(QStringLiteral("a"), QStringLiteral("b"));
        doc.EnsureHeaderFooter(THeaderFooterKind::Footer);
        doc.EnsureSectionHeaderFooter(2, THeaderFooterKind::Header);
        doc.Clear();
        QCOMPARE(doc.Header, TPageHeader());
        QVERIFY(doc.RTFVariables.IsEmpty());
        QVERIFY(!doc.HasHeaderOrFooter());
        QVERIFY(doc.Body().isEmpty());
    }

    void fieldKinds_data()
    {
        QTest::addColumn<QString>("instruction");
        QTest::addColumn<int>("kind");
        QTest::newRow("page") << QStringLiteral(" PAGE  \\* MERGEFORMAT ") << int(TFieldKind::Page);
        QTest::newRow("numpages") << QStringLiteral("NUMPAGES") << int(TFieldKind::NumPages);
        QTest::newRow("date") << QStringLiteral("DATE \\@ \"dd.MM.yyyy\"") << int(TFieldKind::Date);
        QTest::newRow("link") << QStringLiteral(" HYPERLINK \"http://x\" ") << int(TFieldKind::Hyperlink);
        QTest::newRow("other") << QStringLiteral("TOC \\o") << int(TFieldKind::Other);
    }
    void fieldKinds()
    {
        QFETCH(QString, instruction);
        QFETCH(int, kind);
        QCOMPARE(int(FieldKindOf(instruction)), kind);
    }
};

QTEST_MAIN(TestReportDocument)
#include "testreportdocument.moc"
