#include "reports/layout/TPictureObject.h"
#include "reports/model/DocumentProperties.h"

#include <QAbstractTextDocumentLayout>
#include <QImage>
#include <QTest>
#include <QTextDocument>
#include <QTextImageFormat>

using namespace vmr::reports;

// The size a picture takes in a text, for the editor and for paper alike.
class TestPictureObject : public QObject {
    Q_OBJECT

private slots:
    void intrinsicSize_data()
    {
        QTest::addColumn<QSizeF>("given"); // points; 0 leaves a side to the picture
        QTest::addColumn<QSize>("pixels"); // empty: no picture data
        QTest::addColumn<int>("deviceDpi"); // 0: no layout device
        QTest::addColumn<QSizeF>("expected"); // layout units
        QTest::newRow("given") << QSizeF(72, 36) << QSize(40, 40) << 0 << QSizeF(72, 36);
        QTest::newRow("width keeps the ratio") << QSizeF(144, 0) << QSize(80, 40) << 0 << QSizeF(144, 72);
        QTest::newRow("height keeps the ratio") << QSizeF(0, 36) << QSize(80, 40) << 0 << QSizeF(72, 36);
        QTest::newRow("pixels as points") << QSizeF() << QSize(100, 50) << 0 << QSizeF(100, 50);
        QTest::newRow("no data: an inch") << QSizeF() << QSize() << 0 << QSizeF(72, 72);
        QTest::newRow("points on a 72 dpi device") << QSizeF(72, 36) << QSize(40, 40) << 72 << QSizeF(72, 36);
        QTest::newRow("points on a 144 dpi device")
            << QSizeF(72, 36) << QSize(40, 40) << 144 << QSizeF(144, 72);
    }

    void intrinsicSize()
    {
        QFETCH(QSizeF, given);
        QFETCH(QSize, pixels);
        QFETCH(int, deviceDpi);
        QFETCH(QSizeF, expected);
        QTextDocument text;
        QImage device(1, 1, QImage::Format_ARGB32);
        if (deviceDpi > 0) {
            device.setDotsPerMeterX(qRound(deviceDpi / 0.0254));
            device.setDotsPerMeterY(qRound(deviceDpi / 0.0254));
            text.documentLayout()->setPaintDevice(&device);
        }
        QTextImageFormat format;
        if (!pixels.isEmpty()) {
            QImage image(pixels, QImage::Format_RGB32);
            image.fill(Qt::black);
            format.setName(AddImageResource(text, image));
        } else {
            format.setName(QStringLiteral("missing"));
        }
        if (given.width() > 0)
            format.setWidth(given.width());
        if (given.height() > 0)
            format.setHeight(given.height());
        TPictureObject pictures;
        const QSizeF size = pictures.intrinsicSize(&text, 0, format);
        QVERIFY2(std::abs(size.width() - expected.width()) < 0.6
                && std::abs(size.height() - expected.height()) < 0.6,
            qPrintable(QStringLiteral("%1 x %2").arg(size.width()).arg(size.height())));
    }
};

QTEST_MAIN(TestPictureObject)
#include "testpictureobject.moc"
