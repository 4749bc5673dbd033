#include "TestFiles.h"
#include "TestStrings.h"
#include "common/Exception.h"
#include "common/StartupSettings.h"
#include "data/EADSDatabaseError.h"
#include "reports/model/DocumentProperties.h"
#include "reports/site/TWPConverter.h"
#include "server/TDictationPlayer.h"
#include "ui/TReportEditingCommands.h"
#include "ui/TVmrRTF.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextDocumentFragment>

using namespace vmr::reports;
using vmr::testing::ErrorMessage;
using vmr::testing::ReadAll;
using vmr::testing::Strings;
using vmr::testing::WriteAll;
using vmr::ui::TVmrRTF;
namespace Prop = vmr::reports::Prop;

namespace {

const QString kReport = QStringLiteral(VELMORA_TEST_DATA "/reports/report.rtf");

class TRecords : public TSiteRecords {
public:
    std::optional<TSiteSettings> SiteRecord;
    std::optional<TOrderRecord> OrderRecord;
    bool Fail = false;

    std::optional<TSiteSettings> Site() override
    {
        if (Fail)
            throw vmr::data::EADSDatabaseError(7008, QStringLiteral("SITES cannot be read"));
        return SiteRecord;
    }
    std::optional<TOrderRecord> Order() override { return OrderRecord; }
    bool ExamsOpen() override { return true; }
    std::optional<TExamRecord> FindExam(const QString& orderNo) override
    {
        return TExamRecord{orderNo, QStringLiteral("Exam of ") + orderNo, 1, {}};
    }
};

// The report document with its file dialog answered by the test.
class TDocument : public TVmrRTF {
public:
    QString Answer;
    QString AskedFolder;

protected:
    QString ChooseFile(const QString&, const QString& folder, const QString&) override
    {
        AskedFolder = folder;
        return Answer;
    }
};

struct TEditor {
    QTemporaryDir Root;
    TRecords Records;
    TDocument RTF;

    explicit TEditor(bool withSite = true)
    {
        vmr::common::gSitesPath = Root.filePath(QStringLiteral("sites/"));
        vmr::common::gTempPath = Root.filePath(QStringLiteral("temp/"));
        QDir().mkpath(vmr::common::gTempPath);
        if (withSite) {
            TSiteSettings site;
            site.Site = QStringLiteral("clin1");
            site.FontName = QStringLiteral("Liberation Serif");
            site.PointSize = 13;
            site.LeftMargin = 0.5;
            site.TabSize = 0.75;
            Records.SiteRecord = site;
        }
        RTF.resize(800, 600);
        RTF.Init(false);
        RTF.SetSiteRecords(&Records);
        RTF.LoadWithOptions(kReport, QStringLiteral("RTF"), true);
        RTF.SetViewMode(3, 0);
        RTF.SetModified(false);
    }
    ~TEditor()
    {
        vmr::common::gSitesPath.clear();
        vmr::common::gTempPath.clear();
    }
    TSiteSettings& Site() { return *Records.SiteRecord; }
    void Run(int command)
    {
        bool handled = false;
        RTF.ExecuteCommand(command, handled);
        QVERIFY(handled);
    }
    void PlaceAtStart()
    {
        QTextCursor cursor(RTF.document());
        RTF.setTextCursor(cursor);
    }
    QString Text() const { return RTF.document()->toPlainText(); }
};

QString SavePicture(const QString& path)
{
    QImage image(8, 6, QImage::Format_RGB32);
    image.fill(Qt::blue);
    image.save(path, "PNG");
    return path;
}

} // namespace

class TestVmrRTF : public QObject {
    Q_OBJECT

private slots:
    void pageLayoutCommand()
    {
        TEditor editor;
        editor.Run(110);
        const TPageHeader& page = editor.RTF.Report().Header;
        QCOMPARE(page.PageWidth, 12240);
        QCOMPARE(page.PageHeight, 16560);
        QCOMPARE(page.LeftMargin, 720);
        QCOMPARE(editor.RTF.Report().DefaultFont().pointSizeF(), 13.0);
        QVERIFY(editor.RTF.Report().Modified());
    }

    void withoutSiteTheReportKeepsItsLayout()
    {
        TEditor editor(false);
        const TPageHeader before = editor.RTF.Report().Header;
        for (const int command : {110, 115, 207, 209})
            editor.Run(command);
        editor.RTF.SetViewMode(6, 0);
        QVERIFY(editor.RTF.Report().Header == before);
    }

    void tabStopCommand()
    {
        TEditor editor;
        editor.Run(118);
        QCOMPARE(editor.RTF.Report().Header.DefaultTabstop, 1080);
    }

    void findMarkerCommand()
    {
        TEditor editor;
        editor.PlaceAtStart();
        editor.RTF.textCursor().insertText(QStringLiteral("Size <Incomplete> cm. "));
        editor.Run(114);
        QCOMPARE(editor.RTF.textCursor().selectedText(), QStringLiteral("<Incomplete>"));
        editor.Run(114); // only one: the search turns to the timed markers
        QCOMPARE(editor.RTF.textCursor().selectedText(), QStringLiteral("<Incomplete>"));
        QVERIFY(editor.RTF.SiteLayout().FTimedSearch == false);
    }

    void insertMarkerCommand()
    {
        TEditor editor;
        editor.PlaceAtStart();
        editor.Run(206);
        QVERIFY(editor.Text().startsWith(QStringLiteral(" <Incomplete> Patient")));
        QTextCursor inside(editor.RTF.document());
        inside.setPosition(3);
        QCOMPARE(inside.charFormat().fontWeight(), int(QFont::Bold));
        QVERIFY(editor.RTF.currentCharFormat().fontWeight() < QFont::Bold);
        QVERIFY(editor.RTF.Report().Modified());
    }

    void fitToPageCommand_data()
    {
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<QString>("error");
        QTest::newRow("fits") << true << "";
        QTest::newRow("refused") << false << "This site does not allow Fit-to-Page";
    }

    void fitToPageCommand()
    {
        QFETCH(bool, allowed);
        TEditor editor;
        editor.Site().FitToPage = allowed;
        editor.Site().MinFont = 6;
        QTextCursor end(editor.RTF.document());
        end.movePosition(QTextCursor::End);
        end.insertText(QStringLiteral("\n\n\n")); // trailing empty lines go
        QTextCursor selection(editor.RTF.document());
        selection.setPosition(2);
        selection.setPosition(6, QTextCursor::KeepAnchor);
        editor.RTF.setTextCursor(selection);
        QTEST(ErrorMessage([&] { editor.Run(115); }), "error");
        const QTextCursor after = editor.RTF.textCursor();
        QVERIFY(!after.hasSelection());
        QVERIFY(after.atEnd());
        QVERIFY(!editor.Text().endsWith(QStringLiteral("\n")));
        QVERIFY(editor.RTF.Report().Modified());
        // The report's page break keeps its two pages at any size: the site's size comes back.
        if (allowed)
            QCOMPARE(editor.RTF.DefaultFontSize(), 13.0);
        QCOMPARE(editor.RTF.LayoutPages()->PageCount(), 2);
    }

    void sitePictureCommands()
    {
        TEditor editor;
        const QString picture = SavePicture(editor.Root.filePath(QStringLiteral("logo.png")));
        editor.RTF.Answer = picture;
        editor.PlaceAtStart();
        editor.Run(204);
        const QString inSite = vmr::common::gSitesPath + QStringLiteral("CLIN1/logo.png");
        QCOMPARE(editor.RTF.AskedFolder, vmr::common::gSitesPath + QStringLiteral("CLIN1/"));
        QCOMPARE(ReadAll(inSite), ReadAll(picture));
        QTextCursor first(editor.RTF.document());
        first.setPosition(1, QTextCursor::KeepAnchor);
        QCOMPARE(first.charFormat().property(Prop::ImageLinkFile).toString(), inSite);
        editor.Site().Bitmap2 = QStringLiteral("logo.png");
        editor.PlaceAtStart();
        editor.Run(208);
        QTextCursor second(editor.RTF.document());
        second.setPosition(1, QTextCursor::KeepAnchor);
        QVERIFY(!second.charFormat().property(Prop::ImageData).toByteArray().isEmpty());
    }

    void pictureWithBlankIsRefused()
    {
        TEditor editor;
        editor.RTF.Answer = SavePicture(editor.Root.filePath(QStringLiteral("my logo.png")));
        QVERIFY(ErrorMessage([&] {
            editor.Run(204);
        }).startsWith(QStringLiteral("Graphic file:  my logo.png\r\r")));
        QVERIFY(!QFileInfo::exists(vmr::common::gSitesPath));
        QVERIFY(!editor.RTF.Report().Modified());
    }

    void insertFileCommand()
    {
        TEditor editor;
        const QString file = editor.Root.filePath(QStringLiteral("addendum.rtf"));
        WriteAll(file, "{\\rtf1{\\fonttbl{\\f0 Courier New;}}\\paperw5000\\f0\\fs40 Addendum text\\par}");
        editor.RTF.Answer = file;
        editor.PlaceAtStart();
        editor.Run(205);
        QVERIFY(editor.Text().startsWith(QStringLiteral("Addendum text")));
        QCOMPARE(editor.RTF.Report().Header.PageWidth, 12240);
        for (QTextBlock block = editor.RTF.document()->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it) {
                QCOMPARE(it.fragment().charFormat().fontPointSize(), 13.0);
                QCOMPARE(it.fragment().charFormat().fontFamilies().toStringList().value(0),
                    QStringLiteral("Liberation Serif"));
            }
    }

    void orderAndExamCommand()
    {
        TEditor editor;
        editor.Records.OrderRecord = TOrderRecord{QStringLiteral("100"), {QStringLiteral("200")}, QString()};
        editor.PlaceAtStart();
        editor.Run(209);
        QVERIFY2(editor.Text().startsWith(QStringLiteral("100 Exam of 100\n200 Exam of 200\nPatient")),
            qPrintable(editor.Text().left(60)));
    }

    void normalCommand()
    {
        TEditor editor;
        editor.RTF.SetDefaultFontName(QStringLiteral("Liberation Sans"));
        editor.RTF.SetDefaultFontSize(10);
        QTextCursor cursor(editor.RTF.document());
        cursor.setPosition(9);
        cursor.setPosition(17, QTextCursor::KeepAnchor); // "Jane Doe", bold
        editor.RTF.setTextCursor(cursor);
        editor.Run(305);
        const QTextCharFormat format = editor.RTF.textCursor().charFormat();
        QVERIFY(format.fontWeight() < QFont::Bold);
        QCOMPARE(format.fontPointSize(), 10.0);
    }

    void viewModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<QColor>("protectedColour");
        QTest::addColumn<int>("pageHeight");
        QTest::addColumn<TPrintHeaderFooter>("headers");
        // The report's own variables say "not on page 1".
        QTest::newRow("editor") << 3 << QColor(0, 0, 128) << 15840 << TPrintHeaderFooter::wprOnAllPages;
        QTest::newRow("read-only") << 2 << QColor(Qt::black) << 15840 << TPrintHeaderFooter::wprOnAllPages;
        QTest::newRow("print") << 6 << QColor(Qt::black) << 16560 << TPrintHeaderFooter::wprOnlyOnFirstPage;
        QTest::newRow("7") << 7 << QColor(0, 0, 128) << 15840 << TPrintHeaderFooter::wprOnAllPages;
    }

    void viewModes()
    {
        QFETCH(int, mode);
        TEditor editor;
        editor.Site().NoPg2Head = true;
        editor.RTF.Report().PrintParameter.PrintHeaderFooter = TPrintHeaderFooter::wprNotOnFirstPage;
        if (mode != 7)
            editor.RTF.Report().PrintParameter.PrintHeaderFooter = TPrintHeaderFooter::wprOnAllPages;
        editor.RTF.SetViewMode(mode, 0);
        QTEST(editor.RTF.ProtectedTextColor(), "protectedColour");
        QTEST(editor.RTF.Report().Header.PageHeight, "pageHeight");
        QTEST(editor.RTF.Report().PrintParameter.PrintHeaderFooter, "headers");
    }

    void saveAsPlainText_data()
    {
        QTest::addColumn<bool>("convert");
        QTest::addColumn<int>("kind");
        QTest::addColumn<bool>("converted");
        QTest::newRow("converter") << true << 2 << true;
        QTest::newRow("no conversion flag") << false << 2 << false;
        QTest::newRow("kind 3 never") << true << 3 << false;
    }

    void saveAsPlainText()
    {
        QFETCH(bool, convert);
        QFETCH(int, kind);
        QFETCH(bool, converted);
        TEditor editor;
        editor.Site().Convert = convert;
        const QString ini = editor.Root.filePath(QStringLiteral("ads.ini"));
        WriteAll(ini, "[velmora]\nConverterLibrary=" VELMORA_FAKE_WPCONV "\n");
        vmr::common::gAdsIniPath = ini;
        const QString log = editor.Root.filePath(QStringLiteral("calls.txt"));
        qputenv("FAKE_WPCONV_LOG", log.toUtf8());
        qputenv("FAKE_WPCONV_RESULT", "0");
        const QString target = editor.Root.filePath(QStringLiteral("report.txt"));
        editor.RTF.SaveAs(target, kind, QString());
        const QStringList calls = QString::fromUtf8(ReadAll(log)).split(QLatin1Char('\n'));
        QCOMPARE(!ReadAll(log).isEmpty(), converted);
        QCOMPARE(QFileInfo::exists(target), !converted); // the stand-in writes nothing
        if (converted) {
            QCOMPARE(calls.value(0), QStringLiteral("RTF"));
            QCOMPARE(calls.value(1), vmr::common::gTempPath + QStringLiteral("wpconv.tmp"));
            QCOMPARE(calls.value(2), QStringLiteral("ASC-D"));
            QCOMPARE(calls.value(3), target);
            QVERIFY(!QFileInfo::exists(calls.value(1)));
        }
        TWPConverter::Instance().Unload();
        vmr::common::gAdsIniPath.clear();
    }

    void databaseErrorIsTheCommandsError()
    {
        TEditor editor;
        editor.Records.Fail = true;
        for (const int command : {110, 115, 118, 206}) {
            QString message;
            try {
                editor.Run(command);
            } catch (const vmr::data::EDatabaseError&) {
                QFAIL("a database error left the command");
            } catch (const vmr::common::EVmrError& error) {
                message = error.Message();
            }
            QCOMPARE(message, QStringLiteral("SITES cannot be read"));
        }
    }

    void wordSplitting()
    {
        TEditor editor;
        QTemporaryDir folder;
        const QString previous = QDir::currentPath();
        QDir::setCurrent(folder.path());
        editor.RTF.SetWordSplitting(true);
        QVERIFY(editor.RTF.IsWordDelimiter(QLatin1Char('/')) && editor.RTF.IsWordDelimiter(QLatin1Char('-')));
        WriteAll(folder.filePath(QStringLiteral("delimiters.txt")), "-+\n");
        editor.RTF.SetWordSplitting(false);
        QDir::setCurrent(previous);
        QVERIFY(editor.RTF.IsWordDelimiter(QLatin1Char('/')));
        QVERIFY(!editor.RTF.IsWordDelimiter(QLatin1Char('-')));
    }
};

QTEST_MAIN(TestVmrRTF)
#include "testvmrrtf.moc"
