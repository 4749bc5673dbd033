#include "TestFiles.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/mount.h>

using vmr::testing::WriteAll;

class TestRenderCommand : public QObject {
    Q_OBJECT

private slots:
    // Every page file is whole: a full disk leaves no partial page and no temporary file.
    void pngPagesAreWhole_data()
    {
        QTest::addColumn<QByteArray>("disk"); // tmpfs options, empty: the ordinary disk
        QTest::addColumn<bool>("succeeds");
        QTest::newRow("room enough") << QByteArray() << true;
        QTest::newRow("full disk") << QByteArray("size=12k") << false;
    }
    void pngPagesAreWhole()
    {
        QFETCH(QByteArray, disk);
        QFETCH(bool, succeeds);
        QTemporaryDir dir;
        const QString report = dir.filePath(QStringLiteral("r.rtf"));
        QByteArray rtf = "{\\rtf1\\ansi ";
        for (int page = 1; page <= 3; ++page)
            rtf += "{\\fs96 Page " + QByteArray::number(page) + " of the report}\\page ";
        WriteAll(report, rtf + "}");
        const QString out = dir.filePath(QStringLiteral("pages"));
        QVERIFY(QDir().mkpath(out));
        if (!disk.isEmpty()
            && ::mount("tmpfs", QFile::encodeName(out).constData(), "tmpfs", 0, disk.constData()) != 0)
            QSKIP("a small filesystem cannot be mounted here");
        QProcess tool;
        tool.start(
            QStringLiteral(VELMORA_TOOL), {QStringLiteral("render"), report, QStringLiteral("--png"), out});
        QVERIFY(tool.waitForFinished(60000));
        const QString errors = QString::fromLocal8Bit(tool.readAllStandardError());
        const QStringList files = QDir(out).entryList(QDir::Files | QDir::Hidden);
        for (const QString& file : files) {
            QVERIFY2(file.startsWith(QStringLiteral("page-")), qPrintable(file));
            QVERIFY2(!QImage(QDir(out).filePath(file)).isNull(), qPrintable(file));
        }
        if (!disk.isEmpty())
            ::umount2(QFile::encodeName(out).constData(), MNT_DETACH);
        QCOMPARE(tool.exitCode() == 0, succeeds);
        if (succeeds)
            QCOMPARE(files.size(), 3);
        else
            QVERIFY2(errors.contains(QStringLiteral("No space left on device")), qPrintable(errors));
    }
};

QTEST_MAIN(TestRenderCommand)
#include "testrendercommand.moc"
