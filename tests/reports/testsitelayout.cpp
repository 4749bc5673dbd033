/*
 * Tests how a site's settings are applied to a report document, and how the external converter
 * library is loaded and called. TFixture joins a document, its rules and a TSiteLayout, which gets
 * its site, order and exams from the in-memory TFixedRecords; a TScriptedPlayer takes the place of
 * the dictation player where markers carry times. A slot ending in _data fills the rows, and the
 * slot of the same name runs once for each row. The sites path, the ads.ini path and the converter
 * instance are shared by the whole process, so the tests that set them also reset them.
 */
#include "TestFiles.h"
#include "TestStrings.h"
#include "common/Exception.h"
#include "common/StartupSettings.h"
#include "reports/site/TSiteLayout.h"
#include "reports/site/TWPConverter.h"
#include "server/TDictationPlayer.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <map>

using namespace vmr::reports;
using vmr::testing::ErrorMessage;
using vmr::testing::FileTree;
using vmr::testing::ReadAll;
using vmr::testing::Strings;
using vmr::testing::WriteAll;

// Lets the enumeration travel in a QVariant, which addColumn and QFETCH need. The macro has to
// stand at global scope, ahead of the first use of the type as a column.
Q_DECLARE_METATYPE(vmr::reports::TPrintHeaderFooter)

namespace {

// Answers from plain fields that a test fills in. An empty optional means that there is no such
// record.
class TFixedRecords : public TSiteRecords {
public:
    std::optional<TSiteSettings> SiteRecord;
    std::optional<TOrderRecord> OrderRecord;
    std::map<QString, TExamRecord> ExamRecords;
    // Kept apart from ExamRecords, so that a test can fill in exams and still report the table as
    // closed.
    bool ExamTableOpen = false;

    std::optional<TSiteSettings> Site() override { return SiteRecord; }
    std::optional<TOrderRecord> Order() override { return OrderRecord; }
    bool ExamsOpen() override { return ExamTableOpen; }
    std::optional<TExamRecord> FindExam(const QString& orderNo) override
    {
        // An unknown number gives nullopt and not an empty record; orderAndExamLines relies on
        // this for exam 404.
        const auto found = ExamRecords.find(orderNo);
        return found == ExamRecords.end() ? std::nullopt : std::optional(found->second);
    }
};

// Reports the position and job a test has set, and keeps each seek in order, in milliseconds.
// Opening, playing and pausing have no effect.
class TScriptedPlayer : public vmr::server::TDictationPlayer {
public:
    std::optional<qint64> Position;
    QString Job;
    QList<qint64> Seeks;

    void Open(const QString&, const QString&) override { }
    void Play() override { }
    void Pause() override { }
    std::optional<qint64> PositionMs() const override { return Position; }
    QString CurrentJob() const override { return Job; }
    void SetPositionMs(qint64 milliseconds) override { Seeks.append(milliseconds); }
};

// A document, its rules and the layout over them, with a site record.
struct TFixture {
    TReportDocument Document;
    TReportRules Rules;
    TFixedRecords Records;
    // Built over Document and Rules, so it has to be declared after them: members are constructed
    // in the order of declaration and destroyed in reverse.
    TSiteLayout Layout{Document, Rules};

    // Without a site the records stay empty, but the layout still has a record source to ask. With
    // one, the site's font and size equal the document's default, 12 points, so a test sees a
    // change only where it sets another value.
    explicit TFixture(bool withSite = true)
    {
        if (withSite) {
            Records.SiteRecord = TSiteSettings();
            Records.SiteRecord->Site = QStringLiteral("clin1");
            Records.SiteRecord->PointSize = 12;
            Records.SiteRecord->FontName = QStringLiteral("Liberation Serif");
        }
        // The layout gets the address of a member, so a fixture must stay where it was built and
        // not be copied.
        Layout.SetRecords(&Records);
        QFont font(QStringLiteral("Liberation Serif"));
        font.setPointSizeF(12);
        Document.SetDefaultFont(font);
    }
    // Only for a fixture made with a site; without one this would dereference an empty optional.
    TSiteSettings& Site() { return *Records.SiteRecord; }
    void SetText(const QString& text) { Document.Body().setPlainText(text); }
    // Paragraphs of body text at 12 points until the report has pages pages; full: as many
    // as those pages hold.
    void FillPages(int pages, bool full = false)
    {
        QTextCursor cursor(&Document.Body());
        QTextCharFormat format;
        format.setFontPointSize(12);
        int line = 0;
        auto add = [&] {
            if (line++ > 0)
                cursor.insertBlock();
            // The size is set on the text itself. With the default font alone the fragments would
            // carry no size, and Sizes would read 0.
            cursor.insertText(QStringLiteral("Findings line %1 of the report.").arg(line), format);
        };
        // The pages are counted again after each line, so this stops at the first line that
        // reaches the last page wanted. That page is then nearly empty.
        while (Layout.PageCount() < pages)
            add();
        // Goes on until one line spills onto a page too many; that line is taken out again below.
        while (full && Layout.PageCount() == pages)
            add();
        if (full) {
            // The last line began a page of its own.
            cursor.movePosition(QTextCursor::StartOfBlock, QTextCursor::KeepAnchor);
            cursor.removeSelectedText();
            // Removing the text leaves an empty paragraph, which would still hold the extra page.
            // Deleting the paragraph separator joins it to the line before.
            cursor.deletePreviousChar();
        }
    }
    // One entry for each run of equally formatted text, in document order. An empty paragraph has
    // no runs and adds nothing.
    std::vector<double> Sizes()
    {
        std::vector<double> sizes;
        for (QTextBlock block = Document.Body().begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                sizes.push_back(it.fragment().charFormat().fontPointSize());
        return sizes;
    }
};

} // namespace

// The slots call TSiteLayout directly and compare what it did to the document, the rules and the
// player.
class TestSiteLayout : public QObject {
    Q_OBJECT

private slots:
    void pageLayout_data()
    {
        QTest::addColumn<QList<double>>("size"); // width, height
        QTest::addColumn<QList<double>>("second"); // left, right, top, bottom
        QTest::addColumn<int>("widthTwips");
        QTest::addColumn<int>("heightTwips");
        QTest::addColumn<bool>("secondPageMargins");
        // With no size given the page becomes 8.5 by 11.5 inches: 8.5 * 1440 = 12240 and 11.5 *
        // 1440 = 16560 twips. Second page margins of 0 differ from the first page's 1 inch but do
        // not count as set.
        QTest::newRow("0 size") << QList<double>{0, 0} << QList<double>{0, 0, 0, 0} << 12240 << 16560
                                << false;
        // Rounded, not cut off: 8.27 * 1440 = 11908.8 gives 11909, and 11.69 * 1440 = 16833.6
        // gives 16834.
        QTest::newRow("A4") << QList<double>{8.27, 11.69} << QList<double>{0, 0, 0, 0} << 11909 << 16834
                            << false;
        QTest::newRow("second page top differs")
            << QList<double>{0, 0} << QList<double>{1, 1, 2, 1} << 12240 << 16560 << true;
        // Left and right alone do not turn on second page margins; the row above shows that a
        // different top does.
        QTest::newRow("second page left and right differ, top and bottom equal")
            << QList<double>{0, 0} << QList<double>{2, 2, 1, 1} << 12240 << 16560 << false;
    }

    void pageLayout()
    {
        QFETCH(QList<double>, size);
        QFETCH(QList<double>, second);
        TFixture fixture;
        TSiteSettings& site = fixture.Site();
        // 1 inch all round is the value the second page margins in the rows are measured against,
        // and gives the 1440 twips checked below.
        site.LeftMargin = site.RightMargin = site.TopMargin = site.BottomMargin = 1;
        site.PageWidth = size[0];
        site.PageHeight = size[1];
        site.Left2Margin = second[0];
        site.Right2Margin = second[1];
        site.Top2Margin = second[2];
        site.Bottom2Margin = second[3];
        // Differs from the fixture's 12 points, so the default font checked below can only have
        // got its 14 from the site.
        site.PointSize = 14;
        QVERIFY(fixture.Layout.ApplyPageLayout(true));
        QTEST(fixture.Document.Header.PageWidth, "widthTwips");
        QTEST(fixture.Document.Header.PageHeight, "heightTwips");
        QCOMPARE(fixture.Document.Header.LeftMargin, 1440);
        QTEST(fixture.Rules.FUseSecondPageMargins, "secondPageMargins");
        QCOMPARE(fixture.Document.DefaultFont().pointSizeF(), 14.0);
        QVERIFY(fixture.Document.Modified());
    }

    void withoutSiteNothingHappens()
    {
        TFixture fixture(false);
        // A copy of the whole header, so that a change to any field it compares shows up, not just
        // to the page size.
        const TPageHeader before = fixture.Document.Header;
        QVERIFY(!fixture.Layout.ApplyPageLayout(true));
        QCOMPARE(fixture.Layout.ApplyPrintLayout(0), 0);
        QVERIFY(fixture.Document.Header == before);
        QCOMPARE(fixture.Layout.IncMarkerText(), QString());
        QCOMPARE(fixture.Layout.OrderAndExamLines(), QString());
        QVERIFY(!fixture.Document.Modified());
        // Called without ErrorMessage around it, so an exception here would fail the test. With a
        // site that does not allow fitting, the same call refuses.
        fixture.Layout.FitToPage(); // nothing to refuse either
    }

    void headerFlags_data()
    {
        QTest::addColumn<bool>("noPage1");
        QTest::addColumn<bool>("noPage2");
        QTest::addColumn<TPrintHeaderFooter>("expected");
        QTest::newRow("neither") << false << false << TPrintHeaderFooter::wprOnAllPages;
        QTest::newRow("not on page 1") << true << false << TPrintHeaderFooter::wprNotOnFirstPage;
        QTest::newRow("only on page 1") << false << true << TPrintHeaderFooter::wprOnlyOnFirstPage;
        // When both pages are excluded the page 2 flag decides, so the header is still printed on
        // page 1.
        QTest::newRow("both: page 2 wins") << true << true << TPrintHeaderFooter::wprOnlyOnFirstPage;
    }

    void headerFlags()
    {
        QFETCH(bool, noPage1);
        QFETCH(bool, noPage2);
        TFixture fixture;
        // No row expects wprNever, so a call that left the value alone would fail in each of them.
        fixture.Document.PrintParameter.PrintHeaderFooter = TPrintHeaderFooter::wprNever;
        fixture.Site().NoPg1Head = noPage1;
        fixture.Site().NoPg2Head = noPage2;
        fixture.Layout.ApplyHeaderFlags();
        QTEST(fixture.Document.PrintParameter.PrintHeaderFooter, "expected");
    }

    void printLayout_data()
    {
        QTest::addColumn<QString>("orphanCtrl");
        QTest::addColumn<int>("reserved");
        QTest::addColumn<int>("expected");
        // Only AUTOMATIC together with a reserved argument of 0 returns the site's MinLines, here
        // 3. Either one changed gives 0.
        QTest::newRow("automatic") << QStringLiteral("AUTOMATIC") << 0 << 3;
        QTest::newRow("reserved argument set") << QStringLiteral("AUTOMATIC") << 1 << 0;
        QTest::newRow("other") << QStringLiteral("NONE") << 0 << 0;
    }

    void printLayout()
    {
        QFETCH(QString, orphanCtrl);
        QFETCH(int, reserved);
        TFixture fixture;
        fixture.Site().OrphanCtrl = orphanCtrl;
        fixture.Site().MinLines = 3;
        fixture.Site().Landscape = true;
        fixture.Site().NoPg1Head = true;
        // The result concerns the minimum lines alone: landscape and the header flags checked
        // below are applied in the rows that return 0 as well.
        QTEST(fixture.Layout.ApplyPrintLayout(reserved), "expected");
        QVERIFY(fixture.Document.Header.Landscape);
        QCOMPARE(fixture.Document.PrintParameter.PrintHeaderFooter, TPrintHeaderFooter::wprNotOnFirstPage);
    }

    void defaultTabStop_data()
    {
        QTest::addColumn<bool>("withSite");
        QTest::addColumn<double>("tabSize");
        QTest::addColumn<int>("expected");
        // Without a site, or with a tab size of 0, the stop is a quarter inch: 0.25 * 1440 = 360
        // twips.
        QTest::newRow("no site") << false << 0.0 << 360;
        QTest::newRow("no tab size") << true << 0.0 << 360;
        QTest::newRow("quarter inch") << true << 0.25 << 360;
        // 0.3337 * 1440 = 480.528, which rounds up to 481; cutting off the fraction would give
        // 480.
        QTest::newRow("rounded") << true << 0.3337 << 481;
    }

    void defaultTabStop()
    {
        QFETCH(bool, withSite);
        QFETCH(double, tabSize);
        TFixture fixture(withSite);
        if (withSite)
            fixture.Site().TabSize = tabSize;
        fixture.Layout.ApplyDefaultTabStop();
        QTEST(fixture.Document.Header.DefaultTabstop, "expected");
        // Holds in the row without a site too: unlike ApplyPageLayout, this call writes its
        // default and marks the document as changed.
        QVERIFY(fixture.Document.Modified());
    }

    void fitToPageRefusals_data()
    {
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<int>("pages");
        QTest::addColumn<int>("minimum");
        QTest::addColumn<QString>("message");
        // Each row fails one condition only. Here there are two pages and room to shrink from 12
        // to 8 points, so the missing permission is the sole reason to refuse.
        QTest::newRow("not allowed") << false << 2 << 8 << "This site does not allow Fit-to-Page";
        QTest::newRow("one page") << true << 1 << 8 << "Report already fits on one page!";
        // The minimum equals the size in use, so there is no smaller size to try although the
        // report has two pages.
        QTest::newRow("minimum at the site size")
            << true << 2 << 12 << "Report already using minimum font size";
    }

    void fitToPageRefusals()
    {
        QFETCH(bool, allowed);
        QFETCH(int, pages);
        QFETCH(int, minimum);
        TFixture fixture;
        fixture.Site().FitToPage = allowed;
        fixture.Site().MinFont = minimum;
        fixture.FillPages(pages);
        QTEST(ErrorMessage([&] { fixture.Layout.FitToPage(); }), "message");
        // A refusal must come before any text is resized.
        for (const double size : fixture.Sizes())
            QCOMPARE(size, 12.0);
    }

    void fitToPage_data()
    {
        QTest::addColumn<int>("minimum");
        QTest::addColumn<bool>("full"); // the third page full: one point less cannot lose it
        QTest::addColumn<bool>("breaks"); // page breaks that no font size removes
        QTest::addColumn<int>("expectedPages");
        QTest::newRow("stops at two pages") << 4 << false << false << 2;
        // From 12 points only 11 may be tried. The third page is full, so that one step cannot
        // lose it, and the size has to go back to 12.
        QTest::newRow("stops at the minimum, size back") << 11 << true << false << 3;
        QTest::newRow("page breaks: never drops, size back") << 4 << false << true << 3;
    }

    void fitToPage()
    {
        QFETCH(int, minimum);
        QFETCH(bool, full);
        QFETCH(bool, breaks);
        QFETCH(int, expectedPages);
        TFixture fixture;
        fixture.Site().FitToPage = true;
        fixture.Site().MinFont = minimum;
        // With breaks, the pages come from the two forced breaks added below and not from the
        // amount of text, so the filling stops at one.
        fixture.FillPages(breaks ? 1 : 3, full);
        if (breaks) {
            QTextCursor cursor(&fixture.Document.Body());
            for (int page = 0; page < 2; ++page) {
                cursor.movePosition(QTextCursor::End);
                QTextBlockFormat format;
                format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
                cursor.insertBlock(format);
                cursor.insertText(QStringLiteral("Next page"));
            }
        }
        // Makes sure that the starting point is right; otherwise the page counts after fitting
        // would prove nothing.
        QCOMPARE(fixture.Layout.PageCount(), 3);
        fixture.Layout.FitToPage();
        QCOMPARE(fixture.Layout.PageCount(), expectedPages);
        // The size FitToPage settled on is left in the rules, and each run of text must have
        // exactly that size.
        const double size = fixture.Rules.DefaultFontSize;
        for (const double each : fixture.Sizes())
            QCOMPARE(each, size);
        // No permitted size lost a page, so the original 12 points must be back in both the rules
        // and the text.
        if (expectedPages == 3) {
            QCOMPARE(size, 12.0);
            return;
        }
        // The largest size that loses the page: one point more keeps three pages.
        QVERIFY(size < 12 && size >= minimum);
        QTextCursor all(&fixture.Document.Body());
        all.select(QTextCursor::Document);
        QTextCharFormat larger;
        larger.setFontPointSize(size + 1);
        // Merging changes the size and leaves other formatting as it is. If two pages were still
        // enough at one point more, FitToPage would have shrunk the text further than needed.
        all.mergeCharFormat(larger);
        QCOMPARE(fixture.Layout.PageCount(), 3);
    }

    void markerText_data()
    {
        QTest::addColumn<QString>("site");
        QTest::addColumn<QString>("expected");
        QTest::newRow("empty") << ""
                               << "<Incomplete>";
        QTest::newRow("underscores") << "(Underscores)"
                                     << "________";
        QTest::newRow("own") << "[???]"
                             << "[???]";
        // The template comes back unfilled; a time is put in only when InsertIncMarker places the
        // marker.
        QTest::newRow("timed") << "<INC HH:MM:SS>"
                               << "<INC HH:MM:SS>";
    }

    void markerText()
    {
        TFixture fixture;
        QFETCH(QString, site);
        fixture.Site().IncMarker = site;
        QTEST(fixture.Layout.IncMarkerText(), "expected");
    }

    // Feeds each hit back in as the start of the next search. The plain markers come first, in any
    // case; when they run out, the search starts again from the top for timed ones, and after
    // those it returns nothing once. The next call begins with the plain markers again.
    void markerSearchAlternates()
    {
        TFixture fixture;
        TScriptedPlayer player;
        fixture.Layout.SetPlayer(&player);
        // The plain and timed markers are interleaved, so the order of the hits shows that one
        // kind is finished before the other begins.
        fixture.SetText(QStringLiteral("A <Incomplete> B <INC 00:01:05> C <incomplete> D <INC 01:02:bad> E"));
        bool started = false;
        QTextCursor at;
        QStringList found;
        for (int i = 0; i < 7; ++i) {
            at = fixture.Layout.FindNextIncMarker(at, started, true);
            found.append(at.isNull() ? QStringLiteral("-") : at.selectedText());
        }
        // The fourth hit lacks its closing bracket because the selection is 14 characters long,
        // the length of <INC HH:MM:SS>, and bad is one character longer than SS.
        QCOMPARE(found,
            Strings({"<Incomplete>", "<incomplete>", "<INC 00:01:05>", "<INC 01:02:bad", "-", "<Incomplete>",
                "<incomplete>"}));
        // 00:01:05 is 65 seconds, so 65000 ms. The marker with bad in place of the seconds is
        // still found but moves nothing.
        QCOMPARE(player.Seeks, (QList<qint64>{65000}));
    }

    void markerSearchWithoutPlayerStep()
    {
        TFixture fixture;
        TScriptedPlayer player;
        fixture.Layout.SetPlayer(&player);
        // A timed marker in the site record, here in small letters, makes the very first search
        // look for timed markers instead of plain ones.
        fixture.Site().IncMarker = QStringLiteral("<inc hh:mm:ss>");
        fixture.SetText(QStringLiteral("x <INC 00:00:09> y"));
        bool started = false;
        const QTextCursor found = fixture.Layout.FindNextIncMarker(QTextCursor(), started, false);
        QCOMPARE(found.selectedText(), QStringLiteral("<INC 00:00:09>"));
        QVERIFY(started);
        QVERIFY(fixture.Layout.FTimedSearch);
        // The time 00:00:09 is readable, but the last argument was false, so the player must stay
        // where it is.
        QVERIFY(player.Seeks.isEmpty());
    }

    void insertMarker_data()
    {
        QTest::addColumn<QString>("marker");
        QTest::addColumn<bool>("siteBold");
        QTest::addColumn<bool>("typingBold");
        QTest::addColumn<QString>("job");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("markerBold");
        QTest::newRow("bold") << "" << true << false << ""
                              << " <Incomplete> " << true;
        QTest::newRow("site says plain") << "" << false << false << ""
                                         << " <Incomplete> " << false;
        QTest::newRow("typing already bold") << "" << true << true << ""
                                             << " <Incomplete> " << true;
        QTest::newRow("timed, same job") << "<INC HH:MM:SS>" << true << false << "J7"
                                         << " <INC 01:02:03> " << true;
        // The player holds J8 while the order belongs to J7, so its position says nothing about
        // this report and the plain marker is used instead.
        QTest::newRow("timed, other job") << "<INC HH:MM:SS>" << true << false << "J8"
                                          << " <Incomplete> " << true;
    }

    void insertMarker()
    {
        QFETCH(QString, marker);
        QFETCH(bool, siteBold);
        QFETCH(bool, typingBold);
        QFETCH(QString, job);
        TFixture fixture;
        TScriptedPlayer player;
        player.Job = job;
        // 1 hour, 2 minutes and 3 seconds in milliseconds, which the timed row expects as
        // 01:02:03.
        player.Position = (3600 + 120 + 3) * 1000;
        fixture.Layout.SetPlayer(&player);
        fixture.Records.OrderRecord = TOrderRecord{QStringLiteral("100"), {}, QStringLiteral("J7")};
        fixture.Site().IncMarker = marker;
        fixture.Site().IncBold = siteBold;
        fixture.SetText(QStringLiteral("ab"));
        QTextCursor cursor(&fixture.Document.Body());
        cursor.setPosition(1);
        QTextCharFormat typing;
        typing.setFontWeight(typingBold ? QFont::Bold : QFont::Normal);
        // Returns the format to go on typing with. It must keep the boldness that was passed in,
        // so that a bold marker does not make the text after it bold.
        const QTextCharFormat after = fixture.Layout.InsertIncMarker(cursor, typing);
        QFETCH(QString, text);
        QCOMPARE(fixture.Document.Body().toPlainText(), QStringLiteral("a") + text + QStringLiteral("b"));
        QTextCursor inside(&fixture.Document.Body());
        inside.setPosition(4);
        QTEST(inside.charFormat().fontWeight() >= QFont::Bold, "markerBold");
        QCOMPARE(after.fontWeight() >= QFont::Bold, typingBold);
        QVERIFY(fixture.Document.Modified());
    }

    void sitePicture_data()
    {
        QTest::addColumn<QString>("folderOnDisk"); // the site folder as it exists, empty: none
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("fromSiteFolder");
        QTest::addColumn<QString>("error");
        QTest::addColumn<QStringList>("tree");
        // A folder made for site clin1 is named in capitals, while one that already exists is used
        // in the case it has, as the next two rows show.
        QTest::newRow("copied into a new folder")
            << ""
            << "logo.png" << false << "" << Strings({"CLIN1/", "CLIN1/logo.png"});
        QTest::newRow("folder found in its own case")
            << "Clin1"
            << "logo.png" << false << "" << Strings({"Clin1/", "Clin1/logo.png"});
        QTest::newRow("already in the site folder")
            << "clin1"
            << "logo.png" << true << "" << Strings({"clin1/", "clin1/logo.png"});
        // The refusal comes before anything is created: the sites folder stays empty.
        QTest::newRow("blank in the name") << ""
                                           << " my logo.png " << false
                                           << "Graphic file:  my logo.png\r\rFile name contains blanks.\r\r"
                                              "Rename the file without any blank characters before inserting."
                                           << QStringList{};
    }

    void sitePicture()
    {
        QFETCH(QString, folderOnDisk);
        QFETCH(QString, name);
        QFETCH(bool, fromSiteFolder);
        QTemporaryDir root;
        const QString sites = root.filePath(QStringLiteral("sites/"));
        // With an empty folder name this makes only the sites folder and leaves the site's own one
        // to TakeSitePicture.
        QDir().mkpath(sites + folderOnDisk);
        vmr::common::gSitesPath = sites;
        const QString source
            = fromSiteFolder ? sites + folderOnDisk + QLatin1Char('/') + name : root.filePath(name);
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        // The format is named because QImage would otherwise go by the suffix, and the name that
        // ends in a blank has no suffix it knows.
        QVERIFY(image.save(source, "PNG"));
        TFixture fixture;
        QString error;
        QString taken;
        try {
            taken = fixture.Layout.TakeSitePicture(source);
        } catch (const vmr::common::Exception& e) {
            error = e.Message();
        }
        QTEST(error, "error");
        QTEST(FileTree(sites), "tree");
        if (error.isEmpty()) {
            QCOMPARE(ReadAll(taken), ReadAll(source));
            QTextCursor cursor(&fixture.Document.Body());
            // The record holds a bare file name, so the picture has to be found in the site folder
            // that was just filled.
            fixture.Site().Bitmap1 = name;
            QVERIFY(fixture.Layout.InsertSitePicture(cursor, 1));
            // No second picture is set in the record, so nothing is inserted and the result is
            // false.
            QVERIFY(!fixture.Layout.InsertSitePicture(cursor, 2));
            // QTextDocument stores an inline image as this single character.
            QCOMPARE(fixture.Document.Body().characterAt(0), QChar::ObjectReplacementCharacter);
        }
        vmr::common::gSitesPath.clear();
    }

    void orderAndExamLines_data()
    {
        QTest::addColumn<bool>("examsOpen");
        QTest::addColumn<bool>("orderOpen");
        QTest::addColumn<QString>("expected");
        // The order's own number comes first, then its further exams in their order. 200 yields
        // one line for each entry of its list, cut at the ^, and its own description is not used.
        // 404 has no record and is left out. 300 has no list and shows its description. Each line
        // ends with a carriage return.
        QTest::newRow("both open") << true << true << "100 Chest X-ray\r200 CT head\r200 CT neck\r300 Knee\r";
        QTest::newRow("no exams") << false << true << "";
        QTest::newRow("no order") << true << false << "";
    }

    void orderAndExamLines()
    {
        QFETCH(bool, examsOpen);
        QFETCH(bool, orderOpen);
        TFixture fixture;
        fixture.Records.ExamTableOpen = examsOpen;
        if (orderOpen)
            fixture.Records.OrderRecord = TOrderRecord{QStringLiteral("100"),
                {QStringLiteral("200"), QStringLiteral("404"), QStringLiteral("300")}, QStringLiteral("J1")};
        fixture.Records.ExamRecords[QStringLiteral("100")]
            = {QStringLiteral("100"), QStringLiteral("Chest X-ray"), 1, {}};
        fixture.Records.ExamRecords[QStringLiteral("200")] = {QStringLiteral("200"),
            QStringLiteral("ignored"), 2, {QStringLiteral("CT head^70450"), QStringLiteral("CT neck^70490")}};
        fixture.Records.ExamRecords[QStringLiteral("300")]
            = {QStringLiteral("300"), QStringLiteral("Knee"), 0, {}};
        QTEST(fixture.Layout.OrderAndExamLines(), "expected");
    }

    void insertFileOptions()
    {
        // Compared in full, so the order of the options and the comma after the last one count
        // too.
        QCOMPARE(TSiteLayout::InsertFileOptions(),
            QStringLiteral("AUTO-IgnorePageSize,-IgnorePageMargins,-IgnoreDefaultTabStop,-IgnoreColorTable,"
                           "-IgnoreFonts,-IgnoreFontSize,"));
    }

    void wordSplitting_data()
    {
        QTest::addColumn<QByteArray>("file"); // empty: no delimiters.txt
        QTest::addColumn<QString>("expected");
        QTest::newRow("no file") << QByteArray() << "/-";
        QTest::newRow("first line") << QByteArray("/-+.\r\nsecond\n") << "/-+.";
        // A file whose first line is empty means no splitting characters at all; it does not bring
        // back the default /-. It holds a line end because an empty array here stands for no file.
        QTest::newRow("empty file") << QByteArray("\n") << "";
    }

    void wordSplitting()
    {
        QFETCH(QByteArray, file);
        QTemporaryDir folder;
        if (!file.isEmpty())
            WriteAll(folder.filePath(QStringLiteral("delimiters.txt")), file);
        QTEST(TSiteLayout::WordSplittingCharacters(folder.path()), "expected");
    }

    void converter_data()
    {
        QTest::addColumn<QString>("library");
        QTest::addColumn<QByteArray>("result");
        QTest::addColumn<QString>("error"); // start of the message
        QTest::addColumn<bool>("loadedAfter");
        QTest::newRow("success") << VELMORA_FAKE_WPCONV << QByteArray("0") << "" << true;
        // Code 13 has a message of its own and also unloads the library, whereas code 7 below
        // leaves it loaded.
        QTest::newRow("fast saved") << VELMORA_FAKE_WPCONV << QByteArray("13")
                                    << "Cannot convert because document was \"Fast Saved\" in MS Word"
                                    << false;
        QTest::newRow("other code") << VELMORA_FAKE_WPCONV << QByteArray("7") << "WPConvert return code = 7"
                                    << true;
        QTest::newRow("no library") << "/nonexistent/libwpconv.so" << QByteArray("0")
                                    << "LoadLibrary of wpconv.dll failed (/nonexistent/libwpconv.so: "
                                    << false;
        // This library can be loaded but lacks the function, so it must be released again.
        QTest::newRow("no function") << VELMORA_NO_WPCONV << QByteArray("0")
                                     << "GetProcAddress of wpconv failed (" VELMORA_NO_WPCONV ": " << false;
    }

    void converter()
    {
        QFETCH(QString, library);
        QFETCH(QByteArray, result);
        QFETCH(QString, error);
        QTemporaryDir folder;
        const QString ini = folder.filePath(QStringLiteral("ads.ini"));
        WriteAll(ini, "[velmora]\nConverterLibrary=" + library.toUtf8() + "\n");
        vmr::common::gAdsIniPath = ini;
        const QString log = folder.filePath(QStringLiteral("calls.txt"));
        // The fake library runs inside this process and takes its log file and return code from
        // the environment, so both have to be set before Convert.
        qputenv("FAKE_WPCONV_LOG", log.toUtf8());
        qputenv("FAKE_WPCONV_RESULT", result);
        TWPConverter& converter = TWPConverter::Instance();
        // The instance outlives each row and some rows leave a library loaded. Unloading makes
        // Convert load the one named in this row's ads.ini.
        converter.Unload();
        const QString message = ErrorMessage([&] {
            converter.Convert(QStringLiteral("RTF"), QStringLiteral("/t/wpconv.tmp"), QStringLiteral("ASC-D"),
                QStringLiteral("/out/report.txt"), QString(), QStringLiteral("/tmp/u/"), QString());
        });
        // Every text starts with an empty string, so a row without an error needs its own check.
        // The others compare only the start, as the rest is the loader's own wording.
        QVERIFY2(error.isEmpty() ? message.isEmpty() : message.startsWith(error), qPrintable(message));
        QTEST(converter.Loaded(), "loadedAfter");
        // Only the fake library writes the log: seven arguments, one to a line, with the empty
        // ones as empty lines. They must arrive unchanged even when the call returns an error
        // code.
        if (library == QLatin1String(VELMORA_FAKE_WPCONV))
            QCOMPARE(ReadAll(log), QByteArray("RTF\n/t/wpconv.tmp\nASC-D\n/out/report.txt\n\n/tmp/u/\n\n"));
        converter.Unload();
        vmr::common::gAdsIniPath.clear();
    }

    void converterDefaultName()
    {
        // With no ads.ini to name a library, the name falls back to the built-in one.
        vmr::common::gAdsIniPath.clear();
        QCOMPARE(TWPConverter::LibraryName(), QStringLiteral("libwpconv.so"));
    }
};

// Fonts and the layout of a QTextDocument need a GUI application object, which this macro creates
// before the tests run.
QTEST_MAIN(TestSiteLayout)
#include "testsitelayout.moc"
