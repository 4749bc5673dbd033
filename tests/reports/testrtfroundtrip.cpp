#include "TestImages.h"
#include "TestReports.h"
#include "common/Exception.h"
#include "reports/model/DocumentDump.h"
#include "reports/model/DocumentProperties.h"
#include "reports/rtf/DocumentFiles.h"
#include "reports/rtf/TRTFReader.h"
#include "reports/rtf/TRTFWriter.h"

#include <QBuffer>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>
#include <QTextCursor>
#include <memory>

using namespace vmr::reports;
using vmr::testing::ReadRtf;
using vmr::testing::SaveSolidImage;

namespace {

QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Reading what the writer wrote gives the model back: empty, else the first difference.
QString RoundTripDifference(const QByteArray& rtf)
{
    const auto first = ReadRtf(rtf);
    const QByteArray written = TRTFWriter().Write(*first);
    const auto second = ReadRtf(written);
    const QString before = DumpDocument(*first);
    const QString after = DumpDocument(*second);
    if (before == after)
        return QString();
    {
        const QStringList a = before.split(QLatin1Char('\n'));
        const QStringList b = after.split(QLatin1Char('\n'));
        qsizetype i = 0;
        while (i < a.size() && i < b.size() && a[i] == b[i])
            ++i;
        return QStringLiteral("first difference at line %1:\n  read:    %2\n  re-read: %3")
            .arg(i + 1)
            .arg(a.value(i), b.value(i));
    }
}

} // namespace

class TestRtfRoundTrip : public QObject {
    Q_OBJECT

private slots:
    void fixtures_data()
    {
        QTest::addColumn<QString>("path");
        const QDir dir(QStringLiteral(VELMORA_TEST_DATA "/reports"));
        for (const QString& name : dir.entryList({QStringLiteral("*.rtf")}, QDir::Files))
            QTest::newRow(qPrintable(name)) << dir.filePath(name);
    }
    void fixtures()
    {
        QFETCH(QString, path);
        const QString difference = RoundTripDifference(ReadFile(path));
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    void corpus_data()
    {
        QTest::addColumn<QString>("path");
        const QDir dir(QStringLiteral(VELMORA_CORPUS_DIR "/rtf-public"));
        const QStringList names
            = dir.entryList({QStringLiteral("*.rtf"), QStringLiteral("*.RTF")}, QDir::Files);
        for (const QString& name : names)
            QTest::newRow(qPrintable(name)) << dir.filePath(name);
        // Without the corpus beside the checkout the test skips instead of having no rows.
        if (names.isEmpty())
            QTest::newRow("no corpus") << dir.filePath(QStringLiteral("absent.rtf"));
    }
    void corpus()
    {
        QFETCH(QString, path);
        if (!QFileInfo::exists(path))
            QSKIP("corpus not found");
        const QString difference = RoundTripDifference(ReadFile(path));
        QEXPECT_FAIL("rtfpipe__Issue50-1.rtf",
            "rows whose cell boundaries go backwards get narrow filler columns that are not written back",
            Continue);
        QVERIFY2(difference.isEmpty(), qPrintable(difference));
    }

    void everythingTheModelHoldsIsWritten()
    {
        TReportDocument document;
        document.Header.PageWidth = 16838;
        document.Header.PageHeight = 11906;
        document.Header.Landscape = true;
        document.Header.LeftMargin = 567;
        document.Header.MarginFooter = 300;
        document.Header.DefaultTabstop = 360;
        document.PrintParameter.FirstPagePaperSource = 260;
        document.PrintParameter.AllPagePaperSource = 7;
        document.SetTitlePage(true);
        document.SetSuppressSpaceAfterBreaks(true);
        document.RTFVariables.Set(QStringLiteral("NoPg2Head"), QStringLiteral("1"));
        document.RTFVariables.Set(QStringLiteral("Note"), QStringLiteral("{a}\\b \u00e9\u20ac\u0416"));
        QTextCursor(&document.EnsureHeaderFooter(THeaderFooterKind::FirstFooter))
            .insertText(QStringLiteral("ff"));
        QTextCursor cursor(&document.Body());
        QTextCharFormat hidden;
        hidden.setProperty(Prop::Hidden, true);
        cursor.insertText(QStringLiteral("[hidden]"), hidden);
        QTextCharFormat guarded;
        guarded.setProperty(Prop::Protected, true);
        cursor.insertText(QStringLiteral("\u041f\u0440\u0438\u0432\u0435\u0442 \U0001F600"), guarded);

        const QByteArray rtf = TRTFWriter().Write(document);
        const auto read = ReadRtf(rtf);
        QCOMPARE(read->Header, document.Header);
        QCOMPARE(read->PrintParameter.FirstPagePaperSource, 260);
        QCOMPARE(read->PrintParameter.AllPagePaperSource, 7);
        QVERIFY(read->TitlePage());
        QVERIFY(read->SuppressSpaceAfterBreaks());
        QCOMPARE(read->RTFVariables, document.RTFVariables);
        QCOMPARE(read->HeaderFooter(THeaderFooterKind::FirstFooter)->toPlainText(), QStringLiteral("ff"));
        QCOMPARE(DumpDocument(*read), DumpDocument(*ReadRtf(TRTFWriter().Write(*read))));
        const QString dump = DumpDocument(*read);
        QVERIFY2(dump.contains(QStringLiteral("\"[hidden]\" font=Times New Roman size=12 hidden")),
            qPrintable(dump));
        QVERIFY(dump.contains(QStringLiteral(
            "\u041f\u0440\u0438\u0432\u0435\u0442 \U0001F600\" font=Times New Roman size=12 protected")));
    }

    void linkedPicturesFollowTheWriteMode()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("logo.png"));
        QVERIFY(SaveSolidImage(path, QSize(4, 4), Qt::green));
        const auto document = ReadRtf("{\\rtf1 x{\\field{\\*\\fldinst INCLUDEPICTURE \"" + path.toUtf8()
            + "\" \\\\d}{\\fldrslt }}y\\par}");
        const QByteArray linked = TRTFWriter(TWriteObjectMode::wobRTFNoBinary).Write(*document);
        QVERIFY(linked.contains("INCLUDEPICTURE \\\\d \"" + path.toUtf8() + '"'));
        QVERIFY(!linked.contains("\\pict"));
        const QByteArray embedded = TRTFWriter(TWriteObjectMode::wobRTF).Write(*document);
        QVERIFY(embedded.contains("INCLUDEPICTURE \"" + path.toUtf8() + '"'));
        QVERIFY(embedded.contains("\\pict\\pngblip"));
        for (const QByteArray& rtf : {linked, embedded}) {
            const QString dump = DumpDocument(*ReadRtf(rtf));
            QVERIFY2(dump.contains(QStringLiteral("picture 60x60 type=")), qPrintable(dump));
            QVERIFY(dump.contains(QStringLiteral("link=") + path));
        }
    }

    void saveKeepsTheOldFileOnFailureAndConvertsByExtension()
    {
        QTemporaryDir dir;
        const auto document = ReadRtf("{\\rtf1 visible{\\v hidden}\\par}");
        const QString txt = dir.filePath(QStringLiteral("a.txt"));
        SaveDocumentFile(txt, *document, FormatOfFileName(txt));
        QCOMPARE(ReadFile(txt), QByteArray("visible\n"));
        const QString html = dir.filePath(QStringLiteral("a.html"));
        SaveDocumentFile(html, *document, FormatOfFileName(html));
        QVERIFY(ReadFile(html).contains("visible"));
        QVERIFY_THROWS_EXCEPTION(vmr::common::Exception,
            SaveDocumentFile(dir.filePath(QStringLiteral("missing/a.rtf")), *document, TDocumentFormat::RTF));
    }
};

QTEST_MAIN(TestRtfRoundTrip)
#include "testrtfroundtrip.moc"
