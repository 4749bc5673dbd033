#include "reports/layout/TPaginator.h"
#include "reports/metafile/MetafileBitmaps.h"
#include "reports/metafile/TMetafile.h"
#include "reports/model/DocumentProperties.h"
#include "reports/render/TPageRenderer.h"
#include "reports/rtf/DocumentFiles.h"
#include "reports/rtf/TRTFWriter.h"

#include <QBuffer>
#include <QPainter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QtEndian>
#include <initializer_list>

using namespace vmr::reports;

namespace {

void Put16(QByteArray& out, int value)
{
    const quint16 v = static_cast<quint16>(value);
    out.append(static_cast<char>(v & 0xFF)).append(static_cast<char>(v >> 8));
}

void Put32(QByteArray& out, qint64 value)
{
    const quint32 v = static_cast<quint32>(value);
    for (int i = 0; i < 4; ++i)
        out.append(static_cast<char>((v >> (8 * i)) & 0xFF));
}

// A WMF built record by record; parameters are 16-bit words in file order.
class TWmfBuilder {
public:
    void Record(int function, std::initializer_list<int> words, const QByteArray& tail = QByteArray())
    {
        QByteArray record;
        Put32(record, 3 + static_cast<qint64>(words.size()) + (tail.size() + 1) / 2);
        Put16(record, function);
        for (const int word : words)
            Put16(record, word);
        record += tail;
        if (tail.size() % 2)
            record.append('\0');
        FRecords += record;
    }
    QByteArray Bytes(const QRect& placeable = QRect()) const
    {
        QByteArray out;
        if (placeable.isValid()) {
            Put32(out, 0x9AC6CDD7);
            Put16(out, 0);
            Put16(out, placeable.left());
            Put16(out, placeable.top());
            Put16(out, placeable.right() + 1);
            Put16(out, placeable.bottom() + 1);
            Put16(out, 1440);
            Put32(out, 0);
            Put16(out, 0);
        }
        Put16(out, 1);
        Put16(out, 9);
        Put16(out, 0x300);
        Put32(out, (18 + FRecords.size() + 6) / 2);
        Put16(out, 8);
        Put32(out, 0);
        Put16(out, 0);
        out += FRecords;
        Put32(out, 3);
        Put16(out, 0);
        return out;
    }

private:
    QByteArray FRecords;
};

// An EMF built record by record; parameters are 32-bit values.
class TEmfBuilder {
public:
    void Record(quint32 type, std::initializer_list<qint64> values, const QByteArray& tail = QByteArray())
    {
        QByteArray record;
        Put32(record, type);
        Put32(record, 8 + static_cast<qint64>(values.size()) * 4 + (tail.size() + 3) / 4 * 4);
        for (const qint64 value : values)
            Put32(record, value);
        record += tail;
        while (record.size() % 4)
            record.append('\0');
        FRecords += record;
    }
    // A frame of 100 x 100 reference pixels, 1 pixel = 0.1 mm.
    QByteArray Bytes() const
    {
        QByteArray header;
        Put32(header, 1);
        Put32(header, 88);
        for (const int v : {0, 0, 99, 99, 0, 0, 1000, 1000})
            Put32(header, v);
        Put32(header, 0x464D4520);
        Put32(header, 0x10000);
        Put32(header, 0);
        Put32(header, 0);
        Put16(header, 8);
        Put16(header, 0);
        for (const int v : {0, 0, 0, 1000, 1000, 100, 100})
            Put32(header, v);
        QByteArray out = header + FRecords;
        Put32(out, 14);
        Put32(out, 20);
        Put32(out, 0);
        Put32(out, 0);
        Put32(out, 20);
        qToLittleEndian<quint32>(static_cast<quint32>(out.size()), out.data() + 48);
        return out;
    }

private:
    QByteArray FRecords;
};

// A 2 x 2 bitmap, 24 bits: bottom row blue, green; top row red, white.
QByteArray Dib24()
{
    QByteArray dib;
    for (const qint64 v : {40, 2, 2})
        Put32(dib, v);
    Put16(dib, 1);
    Put16(dib, 24);
    for (int i = 0; i < 6; ++i)
        Put32(dib, 0);
    dib += QByteArray::fromHex("ff0000"
                               "00ff00"
                               "0000"
                               "0000ff"
                               "ffffff"
                               "0000");
    return dib;
}

QImage Played(const QByteArray& bytes, QSize size = QSize(100, 100))
{
    return TMetafile(bytes).ToImage(size);
}

QColor At(const QImage& image, int x, int y)
{
    return image.pixelColor(x, y);
}

int DarkPixels(const QImage& image, const QRect& area)
{
    int dark = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x)
            if (qGray(image.pixel(x, y)) < 128)
                ++dark;
    return dark;
}

// A red square over the top-left quarter of a 0..200 window, no outline.
QByteArray RedSquareWmf(bool placeable)
{
    TWmfBuilder wmf;
    if (!placeable) {
        wmf.Record(0x020B, {0, 0});
        wmf.Record(0x020C, {200, 200});
    }
    wmf.Record(0x02FC, {0, 0x00FF, 0x0000, 0});
    wmf.Record(0x02FA, {5, 0, 0, 0, 0});
    wmf.Record(0x012D, {0});
    wmf.Record(0x012D, {1});
    wmf.Record(0x041B, {100, 100, 0, 0});
    return wmf.Bytes(placeable ? QRect(0, 0, 200, 200) : QRect());
}

} // namespace

class TestMetafile : public QObject {
    Q_OBJECT

private slots:
    void wmfShapesFollowTheWindow_data();
    void wmfShapesFollowTheWindow();
    void emfMappingPolygonAndBitmap();
    void objectTableSelectDeleteAndSavedStates();
    void textIsDrawnAndStaysTextInPdf();
    void dibBitCounts_data();
    void dibBitCounts();
    void damagedFilesDrawWhatTheyCan_data();
    void damagedFilesDrawWhatTheyCan();
    void truncatedAndScrambledFilesNeverCrash();
    void readerShowsMetafileAndWriterKeepsItsBytes();
};

void TestMetafile::wmfShapesFollowTheWindow_data()
{
    QTest::addColumn<bool>("placeable");
    QTest::newRow("window records") << false;
    QTest::newRow("placeable header") << true;
}

void TestMetafile::wmfShapesFollowTheWindow()
{
    QFETCH(bool, placeable);
    const QByteArray bytes = RedSquareWmf(placeable);
    const TMetafile metafile(bytes);
    QCOMPARE(metafile.Kind(), TMetafile::EKind::Wmf);
    if (placeable)
        QCOMPARE(metafile.NaturalSize(), QSizeF(10, 10));
    const QImage image = Played(bytes);
    QCOMPARE(At(image, 25, 25), QColor(Qt::red));
    QCOMPARE(At(image, 45, 45), QColor(Qt::red));
    QCOMPARE(At(image, 55, 55), QColor(Qt::white));
    QCOMPARE(At(image, 75, 25), QColor(Qt::white));
}

void TestMetafile::emfMappingPolygonAndBitmap()
{
    TEmfBuilder emf;
    // Anisotropic: logical 0..10 spans the 100 reference pixels.
    emf.Record(17, {8});
    emf.Record(9, {10, 10});
    emf.Record(11, {100, 100});
    emf.Record(39, {1, 0, 0x00FF00, 0});
    emf.Record(37, {1});
    emf.Record(37, {0x80000008});
    // A triangle over the left half (16-bit points).
    QByteArray points;
    for (const int v : {0, 0, 5, 5, 0, 10})
        Put16(points, v);
    emf.Record(86, {0, 0, 0, 0, 3}, points);
    // The 2 x 2 bitmap stretched over the right half's lower quarter.
    const QByteArray dib = Dib24();
    emf.Record(
        81, {0, 0, 0, 0, 5, 5, 0, 0, 2, 2, 80, 40, 80 + 40, dib.size() - 40, 0, 0x00CC0020, 5, 5}, dib);
    // Transfers without a bitmap: one that leaves the destination as it is (as some programs
    // write over all of a picture) paints nothing; a pattern copy paints the brush.
    emf.Record(76, {0, 0, 0, 0, 0, 0, 10, 10, 0x00AA0029, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    emf.Record(76, {0, 0, 0, 0, 8, 0, 2, 2, 0x00F00021, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0});
    const QImage image = Played(emf.Bytes());
    QCOMPARE(At(image, 10, 50), QColor(Qt::green));
    QCOMPARE(At(image, 45, 10), QColor(Qt::white));
    QCOMPARE(At(image, 90, 10), QColor(Qt::green));
    // Bottom-up rows: the first row of the bits is the bottom one.
    QCOMPARE(At(image, 60, 60), QColor(Qt::red));
    QCOMPARE(At(image, 90, 60), QColor(Qt::white));
    QCOMPARE(At(image, 60, 90), QColor(Qt::blue));
    QCOMPARE(At(image, 90, 90), QColor(Qt::green));
}

void TestMetafile::objectTableSelectDeleteAndSavedStates()
{
    TWmfBuilder wmf;
    wmf.Record(0x020B, {0, 0});
    wmf.Record(0x020C, {100, 100});
    wmf.Record(0x02FA, {5, 0, 0, 0, 0});
    wmf.Record(0x012D, {0});
    wmf.Record(0x02FC, {0, 0x00FF, 0x0000, 0});
    wmf.Record(0x012D, {1});
    wmf.Record(0x001E, {});
    wmf.Record(0x01F0, {1});
    // The freed slot takes the blue brush.
    wmf.Record(0x02FC, {0, 0x0000, 0x00FF, 0});
    wmf.Record(0x012D, {1});
    wmf.Record(0x041B, {50, 50, 0, 0});
    // Back to the saved red brush; a clip keeps the right half out.
    wmf.Record(0x0127, {-1});
    wmf.Record(0x0416, {100, 75, 50, 50});
    wmf.Record(0x041B, {100, 100, 50, 50});
    const QImage image = Played(wmf.Bytes());
    QCOMPARE(At(image, 25, 25), QColor(Qt::blue));
    QCOMPARE(At(image, 60, 60), QColor(Qt::red));
    QCOMPARE(At(image, 90, 90), QColor(Qt::white));
}

void TestMetafile::textIsDrawnAndStaysTextInPdf()
{
    TEmfBuilder emf;
    QByteArray font;
    for (const qint64 v : {-20, 0, 0, 0, 700})
        Put32(font, v);
    font += QByteArray(8, '\0');
    for (const QChar c : QStringLiteral("Arial"))
        Put16(font, c.unicode());
    font += QByteArray(64 - 10, '\0');
    emf.Record(82, {1}, font);
    emf.Record(37, {1});
    emf.Record(18, {1});
    QByteArray text;
    for (const QChar c : QStringLiteral("Zebra"))
        Put16(text, c.unicode());
    // Reference point (10, 40), 5 characters at offset 76, no dx.
    emf.Record(84, {0, 0, 0, 0, 1, 0, 0, 10, 40, 5, 76, 0, 0, 0, 0, 0, 0}, text);
    const QByteArray bytes = emf.Bytes();
    const QImage image = Played(bytes);
    QVERIFY(DarkPixels(image, QRect(10, 40, 60, 22)) > 40);
    QCOMPARE(DarkPixels(image, QRect(0, 0, 100, 36)), 0);
    QCOMPARE(DarkPixels(image, QRect(0, 70, 100, 30)), 0);

    const QString pdftotext = QStandardPaths::findExecutable(QStringLiteral("pdftotext"));
    if (pdftotext.isEmpty())
        QSKIP("pdftotext is not installed");
    QTemporaryDir dir;
    const QString rtf = dir.filePath(QStringLiteral("t.rtf"));
    QFile file(rtf);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("{\\rtf1\\ansi Before {\\pict\\emfblip\\picwgoal1440\\pichgoal1440 " + bytes.toHex()
        + "} after\\par}");
    file.close();
    TReportDocument document;
    LoadDocumentFile(rtf, document, QString(), false);
    TPaginator pages(document);
    const QString pdf = dir.filePath(QStringLiteral("t.pdf"));
    TPageRenderer(pages).WritePdf(pdf, TPdfInfo());
    QProcess process;
    process.start(pdftotext, {pdf, QStringLiteral("-")});
    QVERIFY(process.waitForFinished(30000));
    QVERIFY2(process.readAllStandardOutput().contains("Zebra"), "the picture's text is text in the PDF");
}

void TestMetafile::dibBitCounts_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<QByteArray>("pixels");
    // One row of two pixels: red then blue (palette: 0 red, 1 blue).
    QTest::newRow("1 bit") << 1 << QByteArray::fromHex("40000000");
    QTest::newRow("4 bits") << 4 << QByteArray::fromHex("01000000");
    QTest::newRow("8 bits") << 8 << QByteArray::fromHex("00010000");
    QTest::newRow("16 bits") << 16 << QByteArray::fromHex("007c1f00");
    QTest::newRow("24 bits") << 24 << QByteArray::fromHex("0000ffff00000000");
    QTest::newRow("32 bits") << 32 << QByteArray::fromHex("0000ff00ff000000");
}

void TestMetafile::dibBitCounts()
{
    QFETCH(int, bits);
    QFETCH(QByteArray, pixels);
    QByteArray dib;
    for (const qint64 v : {40, 2, 1})
        Put32(dib, v);
    Put16(dib, 1);
    Put16(dib, bits);
    for (int i = 0; i < 6; ++i)
        Put32(dib, i == 4 && bits <= 8 ? 2 : 0);
    if (bits <= 8)
        dib += QByteArray::fromHex("0000ff00"
                                   "ff000000");
    const QImage image = DecodePackedDib(dib + pixels);
    QCOMPARE(image.size(), QSize(2, 1));
    QCOMPARE(image.pixelColor(0, 0), QColor(Qt::red));
    QCOMPARE(image.pixelColor(1, 0), QColor(Qt::blue));

    // Past the size cap, and pixel rows missing.
    QByteArray huge = dib;
    qToLittleEndian<qint32>(100000, huge.data() + 4);
    qToLittleEndian<qint32>(100000, huge.data() + 8);
    QVERIFY(DecodePackedDib(huge + pixels).isNull());
    QCOMPARE(DecodePackedDib(dib).pixelColor(0, 0), QColor(Qt::white));
}

void TestMetafile::damagedFilesDrawWhatTheyCan_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("red");

    TWmfBuilder hugePolygon;
    hugePolygon.Record(0x0324, {0x7FFF, 0, 0, 10, 10});
    QTest::newRow("polygon count past the record") << hugePolygon.Bytes() << false;

    QByteArray cut = RedSquareWmf(false);
    cut.chop(6);
    QTest::newRow("end record missing") << cut << true;
    cut.chop(4);
    QTest::newRow("last record cut") << cut << false;

    QByteArray zeroSize = RedSquareWmf(false);
    zeroSize.insert(18, QByteArray::fromHex("00000000ffff"));
    QTest::newRow("record of size zero") << zeroSize << false;

    TWmfBuilder objects;
    for (int i = 0; i < 300; ++i)
        objects.Record(0x02FC, {0, 0, 0, 0});
    objects.Record(0x012D, {60000});
    objects.Record(0x01F0, {65535});
    for (int i = 0; i < 2000; ++i)
        objects.Record(0x001E, {});
    objects.Record(0x0127, {-32768});
    objects.Record(0x0127, {30000});
    QTest::newRow("object and state abuse") << objects.Bytes() + RedSquareWmf(false).mid(18) << false;

    TEmfBuilder emf;
    emf.Record(
        81, {0, 0, 0, 0, 0, 0, 0, 0, 40000, 40000, 80, 0x7FFFFFF0, 0x7FFFFFF0, 100, 0, 0x00CC0020, 10, 10});
    emf.Record(84, {0, 0, 0, 0, 1, 0, 0, 0, 0, 0x7FFFFFFF, 76, 0, 0, 0, 0, 0, 0x7FFFFFFF});
    emf.Record(8, {0, 0, 0, 0, 0x7FFFFFFF, 0x7FFFFFFF, 0x7FFFFFFF});
    emf.Record(37, {0xFFFFFFFF});
    emf.Record(38, {0x7FFFFFFF, 0, 1, 0, 0});
    emf.Record(35, {0x7F800000, 0x7FC00000, 0, 0, 0x7F7FFFFF, 0});
    emf.Record(43, {0, 0, 100, 100});
    QTest::newRow("emf offsets and counts past the record") << emf.Bytes() << false;
}

void TestMetafile::damagedFilesDrawWhatTheyCan()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, red);
    const QImage image = Played(bytes);
    QVERIFY(!image.isNull());
    QCOMPARE(At(image, 25, 25) == QColor(Qt::red), red);
}

void TestMetafile::truncatedAndScrambledFilesNeverCrash()
{
    const QByteArray wmf = RedSquareWmf(true);
    TEmfBuilder emfBuilder;
    emfBuilder.Record(81, {0, 0, 0, 0, 0, 0, 0, 0, 2, 2, 80, 40, 120, 16, 0, 0x00CC0020, 50, 50}, Dib24());
    const QByteArray emf = emfBuilder.Bytes();
    for (const QByteArray& source : {wmf, emf}) {
        for (qsizetype length = 0; length <= source.size(); ++length)
            Played(source.left(length), QSize(16, 16));
        QRandomGenerator random(7);
        for (int round = 0; round < 300; ++round) {
            QByteArray scrambled = source;
            for (int i = 0; i < 4; ++i)
                scrambled[random.bounded(scrambled.size())] = static_cast<char>(random.bounded(256));
            Played(scrambled, QSize(16, 16));
        }
    }
}

void TestMetafile::readerShowsMetafileAndWriterKeepsItsBytes()
{
    const QByteArray bytes = RedSquareWmf(false);
    QByteArray rtf = "{\\rtf1\\ansi {\\pict\\wmetafile8\\picw1000\\pich1000\\picwgoal1440\\pichgoal1440 "
        + bytes.toHex() + "}\\par}";
    for (int pass = 0; pass < 2; ++pass) {
        TReportDocument document;
        QBuffer buffer(&rtf);
        buffer.open(QIODevice::ReadOnly);
        LoadDocument(buffer, document, QString(), nullptr);
        QTextImageFormat format;
        for (auto it = document.Body().begin().begin(); !it.atEnd(); ++it)
            if (it.fragment().charFormat().isImageFormat())
                format = it.fragment().charFormat().toImageFormat();
        QVERIFY(format.isValid());
        QCOMPARE(format.property(Prop::ImageData).toByteArray(), bytes);
        QVERIFY(!format.boolProperty(Prop::ImagePlaceholder));
        const QImage shown
            = document.Body().resource(QTextDocument::ImageResource, QUrl(format.name())).value<QImage>();
        QVERIFY(!shown.isNull());
        QCOMPARE(shown.pixelColor(shown.width() / 4, shown.height() / 4), QColor(Qt::red));
        QCOMPARE(shown.pixelColor(shown.width() * 3 / 4, shown.height() * 3 / 4), QColor(Qt::white));
        rtf = TRTFWriter().Write(document);
        QVERIFY(rtf.contains("\\wmetafile8"));
    }
}

QTEST_MAIN(TestMetafile)
#include "testmetafile.moc"
