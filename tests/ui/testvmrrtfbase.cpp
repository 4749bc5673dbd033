#include "TScriptedUserInterface.h"
#include "common/Exception.h"
#include "ui/TFormPreview.h"
#include "ui/TVmrRTFFile.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using vmr::ui::TFormPreview;
using vmr::ui::TVmrRTFBase;
using vmr::ui::TVmrRTFFile;

namespace {

class TFailingPreview : public TVmrRTFBase {
protected:
    void ShowPreview(const vmr::reports::TPaginator&) override
    {
        throw vmr::common::Exception(QStringLiteral("no preview"));
    }
};

QString WriteReport(const QTemporaryDir& folder, const QByteArray& rtf)
{
    const QString path = folder.filePath(QStringLiteral("report.rtf"));
    QFile file(path);
    if (file.open(QIODevice::WriteOnly))
        file.write(rtf);
    return path;
}

} // namespace

class TestVmrRTFBase : public QObject {
    Q_OBJECT

private slots:
    // The editor shows lengths in Qt's measure; its plain text still has the report's indents.
    void saveAsPlainTextFromTheEditor()
    {
        QTemporaryDir folder;
        TVmrRTFFile document;
        document.Init(false);
        document.LoadWithOptions(
            WriteReport(folder, "{\\rtf1\\ansi\\pard\\li720 Indented\\par\\pard\\qc Title\\par}"), QString(),
            true);
        document.SetViewMode(3, 0);
        const QString text = folder.filePath(QStringLiteral("report.txt"));
        document.SaveAs(text, 2, QString());
        QFile file(text);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), "     Indented\r\n" + QByteArray(35, ' ') + "Title\r\n");
        QVERIFY(!document.Report().Modified());
    }

    void initDefaults()
    {
        TVmrRTFFile document;
        QCOMPARE(document.NoPasteImages(), true);
        document.SetNoPasteImages(false);
        document.Init(false);
        QVERIFY(document.NoPasteImages());
        QVERIFY(!document.Report().Modified());
        QCOMPARE(document.ViewMode(), 0);
        QVERIFY(document.isReadOnly());
        QCOMPARE(document.Report().Header.DefaultTabstop, 360);
        QVERIFY(document.Report().PrintParameter.RespectPhysicalMargins);
        QCOMPARE(document.DefaultFontName(), QString());
        QCOMPARE(document.DefaultFontSize(), 0.0);
        QVERIFY(!document.ShowWatermark());

        TVmrRTFFile spelling;
        try {
            spelling.Init(true);
            QFAIL("no error");
        } catch (const vmr::common::Exception& error) {
            QCOMPARE(error.Message(), QStringLiteral("Init called before SetSpellCheckPaths!"));
        }
        QTemporaryDir files;
        spelling.SetSpellCheckPaths(QStringLiteral("a"), QStringLiteral("b"), files.path());
        spelling.Init(true);
        QVERIFY(spelling.SpellChecker());
        QVERIFY(!spelling.SpellChecker()->HasDictionary());
    }

    void viewModes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("readOnly");
        QTest::addColumn<bool>("caret");
        QTest::addColumn<bool>("invisibleShown");
        QTest::addColumn<QColor>("protectedColor");
        QTest::newRow("0") << 0 << true << false << false << QColor(Qt::black);
        QTest::newRow("1") << 1 << true << true << false << QColor(0, 0, 128);
        QTest::newRow("3") << 3 << false << true << true << QColor(0, 0, 128);
        QTest::newRow("6") << 6 << false << true << false << QColor(Qt::black);
    }

    void viewModes()
    {
        QFETCH(int, mode);
        TVmrRTFFile document;
        document.Init(false);
        document.SetViewMode(3, 0);
        document.SetViewMode(mode, 0);
        QCOMPARE(document.ViewMode(), mode);
        QTEST(document.isReadOnly(), "readOnly");
        QTEST(document.CaretShown(), "caret");
        QTEST(document.ShowInvisibleText(), "invisibleShown");
        QTEST(document.ProtectedTextColor(), "protectedColor");
    }

    void previewShowsPagesAndRestoresViewMode()
    {
        QTemporaryDir folder;
        TVmrRTFFile document;
        document.Init(false);
        QByteArray body;
        for (int i = 0; i < 100; ++i)
            body += "\\pard Line " + QByteArray::number(i) + "\\par\n";
        document.LoadWithOptions(WriteReport(folder, "{\\rtf1\\ansi\\fs24 " + body + "}"), QString(), true);
        document.SetViewMode(3, 0);
        int shownPages = 0;
        QTimer::singleShot(0, qApp, [&] {
            auto* preview = qobject_cast<TFormPreview*>(QApplication::activeModalWidget());
            QVERIFY(preview);
            QCOMPARE(document.ViewMode(), 6);
            preview->ShowPage(99);
            shownPages = preview->CurrentPage();
            preview->accept();
        });
        document.Preview();
        QCOMPARE(shownPages, 3);
        QCOMPARE(document.ViewMode(), 3);
        QVERIFY(!document.isReadOnly());

        TFailingPreview failing;
        failing.Init(false);
        failing.SetViewMode(1, 0);
        QVERIFY_THROWS_EXCEPTION(vmr::common::Exception, failing.Preview());
        QCOMPARE(failing.ViewMode(), 1);
        QVERIFY(failing.isReadOnly());
    }

    void pastedPicturesAreRefused()
    {
        vmr::testing::TScriptedUserInterface ui;
        TVmrRTFFile document;
        document.Init(false);
        document.SetViewMode(3, 0);
        QImage image(4, 4, QImage::Format_RGB32);
        image.fill(Qt::red);
        QApplication::clipboard()->setImage(image);
        document.paste();
        QCOMPARE(document.Report().Body().toPlainText(), QString());
        QCOMPARE(ui.Messages.size(), 1);
        QCOMPARE(ui.Messages.first().second,
            QStringLiteral(
                "Pasting of images is not allowed. Please use insert the image as a \"linked\" file."));
    }

    void layoutCommandsReachTheReport()
    {
        TVmrRTFFile document;
        document.Init(false);
        document.SetPageLayout(false, 1, 1, 1, 1, 0, 0, 0, 0);
        QCOMPARE(document.Report().Header.PageHeight, 16560);
        document.SetSecondPageMargins(0, 0, 2, 0);
        QVERIFY(document.Rules().FUseSecondPageMargins);
        bool handled = true;
        document.ExecuteCommand(9999, handled);
        QVERIFY(!handled);
        document.ClearReport();
        QVERIFY(document.Report().Modified());
        QCOMPARE(document.textCursor().position(), 0);
    }
};

QTEST_MAIN(TestVmrRTFBase)
#include "testvmrrtfbase.moc"
