/*
 * Runs the extraction window against a small ZIP archive and checks its texts, its gauges, its
 * visibility and the files it leaves. Before each test, init empties the target folder and writes
 * the archive again, so no test depends on what another left. The extracting tests then call
 * OpenZip before ExtractAll, and read the outcome as text through the Extract helper.
 */
#include "../intake/ZipFixture.h"
#include "TestFiles.h"
#include "intake/IntakeErrors.h"
#include "ui/TfrmZipForge.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using vmr::intake::EZipError;
using vmr::testing::MakeZip;
using vmr::testing::WriteAll;
using vmr::ui::TfrmZipForge;

namespace {

// Turns the outcome into text a test can compare: empty for success, the message for an EZipError.
// Other exception types pass through.
QString Extract(TfrmZipForge& form)
{
    try {
        form.ExtractAll();
    } catch (const EZipError& e) {
        return e.Message();
    }
    return QString();
}

} // namespace

class TestZipForge : public QObject {
    Q_OBJECT

private:
    QTemporaryDir FDir;
    QString FArchive;
    QString FTarget;

private slots:
    void init()
    {
        FArchive = FDir.filePath(QStringLiteral("temp.zip"));
        FTarget = FDir.filePath(QStringLiteral("reports"));
        // The temporary folder lives as long as the test object, so reports from one test would
        // otherwise satisfy the file checks of the next.
        QDir(FTarget).removeRecursively();
        // The large entry comes first and three.rtf last, so a cancel during the first entry must
        // leave three.rtf unwritten. The backslash in the second name must become a subfolder.
        WriteAll(FArchive,
            MakeZip({{"one.rtf", QByteArray(300000, 'a')}, {"sub\\two.rtf", "2"}, {"three.rtf", "3"}}));
    }

    void controls()
    {
        TfrmZipForge form;
        QCOMPARE(form.objectName(), QStringLiteral("frmZipForge"));
        QCOMPARE(form.windowTitle(), QStringLiteral("Archive Progress"));
        QCOMPARE(form.txtFileName->text(), QStringLiteral("[ ]"));
        QCOMPARE(form.btnCancel->text(), QStringLiteral("Cancel Request"));
        QCOMPARE(form.GaugeFile->maximum(), 100);
        QCOMPARE(form.GaugeOverall->maximum(), 100);
        QVERIFY(!form.isVisible());
    }

    // Shown only while it extracts, with the entry's file name and both gauges moving.
    void progressShown()
    {
        TfrmZipForge form;
        QProgressBar fileGauge;
        QList<bool> visibleDuringProgress;
        QStringList names;
        // The slot runs inside ExtractAll, at the moment the gauge changes. It only records,
        // because a failing QVERIFY would return from the lambda and not from the test.
        connect(&fileGauge, &QProgressBar::valueChanged, this, [&] {
            visibleDuringProgress.append(form.isVisible());
            names.append(form.txtFileName->text());
        });
        form.OpenZip(FArchive, FTarget, true, &fileGauge);
        QCOMPARE(Extract(form), QString());
        QVERIFY(!form.isVisible());
        // An empty list contains no false either, so the first half is needed to prove that
        // progress was reported at all.
        QVERIFY(!visibleDuringProgress.isEmpty() && !visibleDuringProgress.contains(false));
        QVERIFY(names.contains(QStringLiteral("two.rtf")));
        QCOMPARE(fileGauge.value(), 100);
        QCOMPARE(form.GaugeFile->value(), 0); // replaced by the caller's gauge
        QCOMPARE(form.GaugeOverall->value(), 100);
        QVERIFY(QFile::exists(FTarget + QStringLiteral("/sub/two.rtf")));
    }

    void cancelButton()
    {
        TfrmZipForge form;
        // The first change of the gauge presses the button while ExtractAll is still running, so
        // no event loop or timer is needed.
        connect(form.GaugeFile, &QProgressBar::valueChanged, form.btnCancel, &QPushButton::click);
        form.OpenZip(FArchive, FTarget, true);
        QCOMPARE(Extract(form), QStringLiteral("Cancelled by user."));
        QVERIFY(!form.isVisible());
        QVERIFY(!QFile::exists(FTarget + QStringLiteral("/three.rtf")));
        QCOMPARE(QDir(FTarget).entryList(QDir::Files | QDir::Hidden), QStringList()); // no partial file
    }

    // Without progress the window stays hidden, so nothing can cancel it.
    void progressOff()
    {
        TfrmZipForge form;
        QProgressBar overall;
        bool shown = false;
        connect(form.GaugeFile, &QProgressBar::valueChanged, this, [&] { shown = true; });
        connect(&overall, &QProgressBar::valueChanged, this, [&] { shown = true; });
        form.OpenZip(FArchive, FTarget, false, nullptr, &overall);
        QCOMPARE(Extract(form), QString());
        // The flag records a change of either gauge, not the window's visibility, which the next
        // check covers.
        QVERIFY(!shown);
        QVERIFY(!form.isVisible());
        QCOMPARE(form.txtFileName->text(), QStringLiteral("[ ]"));
        QVERIFY(QFile::exists(FTarget + QStringLiteral("/three.rtf")));
    }
};

QTEST_MAIN(TestZipForge)
#include "testzipforge.moc"
