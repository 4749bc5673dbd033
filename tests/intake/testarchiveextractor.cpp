/*
 * Runs the ZIP extractor on archives built for each case and compares the message raised with the
 * files found afterwards. MakeZip supplies the bytes, TPlace stores them beside a target folder,
 * runs the extraction and turns an EZipError into text, so that success compares equal to an empty
 * string. The refused and damaged cases come from tables and stand between good entries, which
 * shows that a failed entry does not end the run. The remaining tests cover links and folders
 * already on disk, unusual archives and cancelling.
 */
#include "TestFiles.h"
#include "ZipFixture.h"
#include "intake/IntakeErrors.h"
#include "intake/TArchiveExtractor.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vmr::intake;
using vmr::testing::FileTree;
using vmr::testing::MakeZip;
using vmr::testing::ReadAll;
using vmr::testing::TZipEntry;
using vmr::testing::WriteAll;

// QTest::addColumn and QFETCH pass the list through Qt's meta-type system; the macro has to stand
// outside every namespace.
Q_DECLARE_METATYPE(QList<TZipEntry>)

namespace {

const QString TestData = QStringLiteral(VELMORA_TEST_DATA "/intake/");

// A place with the archive beside the target folder, so that an escape would show.
struct TPlace {
    // Members are initialised in the order declared, so Base must stay ahead of the two paths made
    // from it. Its destructor removes the folder with everything extracted.
    QTemporaryDir Base;
    QString Archive = Base.filePath(QStringLiteral("archive.zip"));
    // Only a path: a test that needs something in the folder beforehand has to create it first.
    QString Target = Base.filePath(QStringLiteral("target"));

    // The message raised, or the empty text.
    QString Extract(TArchiveExtractor& extractor)
    {
        // Opening stands inside the try as well, so an EZipError from either call becomes text.
        // Any other exception passes through to the caller.
        try {
            extractor.OpenZip(Archive, Target, false);
            extractor.ExtractAll();
        } catch (const EZipError& e) {
            return e.Message();
        }
        return QString();
    }
    QString Extract(const QByteArray& zip)
    {
        WriteAll(Archive, zip);
        TArchiveExtractor extractor;
        return Extract(extractor);
    }
    // Folders are listed with a closing slash, so the pattern drops "target/" itself as well as
    // "target/a.rtf", while a stray "escape.rtf" stays in the list.
    QStringList Outside() const
    {
        return FileTree(Base.path()).filter(QRegularExpression(QStringLiteral("^(?!target/)")));
    }
};

// Asks to stop when it reaches the named entry.
class TCancellingExtractor : public TArchiveExtractor {
public:
    QString StopAt;
    // The request is made before the base handler runs, and the handler's result is passed on
    // unchanged.
    bool ArchiverFileProgress(const QString& entryName, double percent) override
    {
        if (entryName == StopAt)
            RequestCancel();
        return TArchiveExtractor::ArchiverFileProgress(entryName, percent);
    }
};

} // namespace

class TestArchiveExtractor : public QObject {
    Q_OBJECT

private slots:
    void extractsEveryEntryInItsFolder()
    {
        TPlace place;
        QVERIFY(QDir().mkpath(place.Target));
        const QString readOnly = place.Target + QStringLiteral("/report1.rtf");
        WriteAll(readOnly, "an older report1");
        // With write permission gone, simply opening the old file for writing would be refused to
        // an ordinary user; the extraction is still expected to replace it.
        QVERIFY(QFile::setPermissions(readOnly, QFileDevice::ReadOwner));

        QVERIFY(QFile::copy(TestData + QStringLiteral("reports.zip"), place.Archive));
        TArchiveExtractor extractor;
        QCOMPARE(place.Extract(extractor), QString());
        QCOMPARE(FileTree(place.Target),
            (QStringList{
                QStringLiteral("report1.rtf"), QStringLiteral("sub/"), QStringLiteral("sub/report2.rtf")}));
        QVERIFY(ReadAll(readOnly).startsWith("{\\rtf1\\ansi {\\b Report 1}"));
        // The expected time is fixed, so the file has to carry the time of its entry and not that
        // of the test run.
        QCOMPARE(
            QFileInfo(readOnly).lastModified().toUTC(), QDateTime(QDate(2026, 1, 2), QTime(3, 4), Qt::UTC));
        // The test closes nothing itself: the archive has to be closed by the time ExtractAll is
        // done.
        QVERIFY(!extractor.Archiver().IsOpen());

        TPlace other;
        // Three spellings that are accepted: backslashes separate folders, a closing slash makes
        // an empty folder and a leading "./" is dropped. The first entry also needs both parent
        // folders made.
        const QByteArray zip = MakeZip({{"deep\\in\\c.rtf", "c"}, {"empty/", ""}, {"./d.rtf", "d"}});
        QCOMPARE(other.Extract(zip), QString());
        QCOMPARE(FileTree(other.Target),
            (QStringList{QStringLiteral("d.rtf"), QStringLiteral("deep/"), QStringLiteral("deep/in/"),
                QStringLiteral("deep/in/c.rtf"), QStringLiteral("empty/")}));
    }

    void refusedEntries_data()
    {
        QTest::addColumn<QList<TZipEntry>>("bad");
        QTest::addColumn<QString>("message");
        const auto outside = [](const char* name) {
            return QStringLiteral("Archive error: Entry \"%1\" would be written outside the target folder")
                .arg(QString::fromUtf8(name));
        };
        // Some names are refused although they would resolve to a place inside:
        // "sub/../escape.rtf" is just "escape.rtf". Deleting "../" from "..././escape.rtf" would
        // leave "../escape.rtf", so cutting out the bad part is no substitute for refusing.
        for (const char* name :
            {"../escape.rtf", "..\\..\\escape.rtf", "a/./../../escape.rtf", "..././escape.rtf",
                "sub/../escape.rtf", "C:/escape.rtf", "c:escape.rtf", "\\escape.rtf", "%BASE%/escape.rtf"})
            QTest::newRow(name) << QList<TZipEntry>{{name, "escaped"}} << outside(name);
        QTest::newRow("symbolic link")
            << QList<TZipEntry>{{"link.rtf", "../escape.rtf", false, true}}
            << QStringLiteral("Archive error: Entry \"link.rtf\" is a symbolic link");
        // The test itself puts a "before.rtf" holding "first" ahead of this one, which makes this
        // entry the repeat.
        QTest::newRow("repeated name")
            << QList<TZipEntry>{{"before.rtf", "second"}}
            << QStringLiteral("Archive error: Entry \"before.rtf\" appears twice in the archive");
        QTest::newRow("no name") << QList<TZipEntry>{{"./", ""}}
                                 << QStringLiteral("Archive error: Entry \"./\" names no file or folder");
        // MakeZip encrypts the entry with a password that the test does not hand to the extractor.
        QTest::newRow("encrypted") << QList<TZipEntry>{{"secret.rtf", "protected report", true}}
                                   << QStringLiteral("Archive error: Invalid password");
    }

    // A refused entry is skipped, the others land, and nothing is written outside.
    void refusedEntries()
    {
        QFETCH(QList<TZipEntry>, bad);
        QFETCH(QString, message);
        TPlace place;
        // The temporary folder is not known when the table is filled, so its path replaces the
        // mark here, in the entry name and in the expected message alike. This gives an absolute
        // name.
        for (TZipEntry& entry : bad) {
            entry.Name.replace("%BASE%", QFile::encodeName(place.Base.path()));
            message.replace(QStringLiteral("%BASE%"), place.Base.path());
        }
        const QByteArray zip = MakeZip(
            QList<TZipEntry>{{"before.rtf", "first"}} + bad + QList<TZipEntry>{{"after.rtf", "last"}});
        // MakeZip returns no bytes when libzip fails; this stops such a failure from being taken
        // for a result of the extractor.
        QVERIFY(!zip.isEmpty());
        QCOMPARE(place.Extract(zip), message);
        QCOMPARE(
            FileTree(place.Target), (QStringList{QStringLiteral("after.rtf"), QStringLiteral("before.rtf")}));
        QCOMPARE(ReadAll(place.Target + QStringLiteral("/before.rtf")), QByteArray("first"));
        QCOMPARE(place.Outside(), QStringList{QStringLiteral("archive.zip")});
    }

    // A link already in the target folder does not lead an entry out of it.
    void linkInTheTargetFolder()
    {
        TPlace place;
        QVERIFY(QDir().mkpath(place.Target));
        QVERIFY(QDir().mkpath(place.Base.filePath(QStringLiteral("elsewhere"))));
        QVERIFY(QFile::link(
            place.Base.filePath(QStringLiteral("elsewhere")), place.Target + QStringLiteral("/away")));
        // Neither name contains "..", so only the link on disk leads out. The second entry would
        // also need a new folder behind the link, and both failures must appear in one counted
        // message.
        QCOMPARE(place.Extract(MakeZip({{"away/x.rtf", "x"}, {"away/new/y.rtf", "y"}})),
            QStringLiteral(
                "Archive error: 2 entries failed: Entry \"away/x.rtf\" would be written outside the "
                "target folder; Entry \"away/new/y.rtf\" would be written outside the target folder"));
        QCOMPARE(FileTree(place.Base.filePath(QStringLiteral("elsewhere"))), QStringList());
    }

    void damagedEntries_data()
    {
        QTest::addColumn<int>("damage");
        QTest::addColumn<QString>("message");
        QTest::newRow("changed byte") << 0 << QStringLiteral("Archive error: CRC error");
        QTest::newRow("more than declared")
            << 1 << QStringLiteral("Archive error: Entry \"middle.rtf\" holds more data than it declares");
        QTest::newRow("less than declared") << 2 << QStringLiteral("Archive error: Zip archive inconsistent");
        QTest::newRow("beyond the size limit")
            << 3
            << QStringLiteral(
                   "Archive error: Entry \"middle.rtf\" is larger than the archive size limit of 3000 bytes");
    }

    // The damaged entry leaves no file, not even a partial one; the others are extracted.
    void damagedEntries()
    {
        QFETCH(int, damage);
        QFETCH(QString, message);
        // Ten bytes repeated 400 times make 4000: more than the 100 declared in case 1, less than
        // the 8000 declared in case 2 and above the limit of 3000 in case 3.
        const QByteArray content = QByteArray("DAMAGE-ME ").repeated(400);
        // The last flag stores the middle entry uncompressed, so its content can be found and
        // changed in the archive bytes.
        QByteArray zip = MakeZip(
            {{"first.rtf", "first"}, {"middle.rtf", content, false, false, true}, {"last.rtf", "last"}});
        // Offset 1000 is the start of a repetition, a 'D', so the 'X' is sure to differ and the
        // recorded CRC no longer fits.
        if (damage == 0)
            zip[zip.indexOf(content) + 1000] = 'X';
        if (damage == 1)
            vmr::testing::SetDeclaredSize(zip, "middle.rtf", 100);
        if (damage == 2)
            vmr::testing::SetDeclaredSize(zip, "middle.rtf", 8000);
        TPlace place;
        WriteAll(place.Archive, zip);
        TArchiveExtractor extractor;
        // The other cases set the present limit again, which changes nothing.
        extractor.Archiver().SetSizeLimit(damage == 3 ? 3000 : extractor.Archiver().SizeLimit());
        QCOMPARE(place.Extract(extractor), message);
        QCOMPARE(
            FileTree(place.Target), (QStringList{QStringLiteral("first.rtf"), QStringLiteral("last.rtf")}));
    }

    void targetFileInTheWay()
    {
        TPlace place;
        QVERIFY(QDir().mkpath(place.Target + QStringLiteral("/a.rtf")));
        const QString message = place.Extract(MakeZip({{"a.rtf", "a"}, {"b.rtf", "b"}}));
        QVERIFY2(message.startsWith(QStringLiteral("Archive error: Cannot write \"") + place.Target),
            qPrintable(message));
        // The closing slash in "a.rtf/" shows that the folder is still a folder, and "b.rtf" that
        // the run went on.
        QCOMPARE(FileTree(place.Target), (QStringList{QStringLiteral("a.rtf/"), QStringLiteral("b.rtf")}));
    }

    void archiveItself()
    {
        TPlace place;
        // The end record alone, 4 signature bytes and 18 zeros, is the smallest valid ZIP file.
        QCOMPARE(place.Extract(QByteArrayLiteral("PK\x05\x06") + QByteArray(18, 0)), QString()); // no entries
        QCOMPARE(FileTree(place.Target), QStringList());

        TPlace missing; // no file at the path: nothing to do
        TArchiveExtractor extractor;
        QCOMPARE(missing.Extract(extractor), QString());
        QCOMPARE(FileTree(missing.Base.path()), QStringList());

        // Directory records that point far beyond the end of the file are not sought.
        TPlace beyond;
        // This has to be set before the extraction, as it acts on warnings printed later. The
        // message returned below is not compared.
        QTest::failOnWarning(QRegularExpression(QStringLiteral("Cannot set file position")));
        beyond.Extract(QByteArray::fromHex("000000000000504b050600000000000000000000000000000000"
                                           "00009f00ffffff504b06072e2fffffffffffffffffff504b0647"
                                           "ff504b05060000000003ffffff406f6de22effffff29ff"));
        QCOMPARE(beyond.Outside(), QStringList{QStringLiteral("archive.zip")});

        TPlace garbage; // as after a wrong key: the library's own text, no prefix
        QCOMPARE(garbage.Extract(QByteArray("this is not an archive at all, just bytes")),
            QStringLiteral("Not a zip archive"));
        // The target folder is missing from the list, so it must not be created for a file that
        // cannot be opened as an archive.
        QCOMPARE(FileTree(garbage.Base.path()), QStringList{QStringLiteral("archive.zip")});
    }

    void cancel()
    {
        TPlace place;
        WriteAll(place.Archive, MakeZip({{"one.rtf", "1"}, {"two.rtf", "2"}, {"three.rtf", "3"}}));
        TCancellingExtractor extractor;
        extractor.StopAt = QStringLiteral("two.rtf");
        QCOMPARE(place.Extract(extractor), QStringLiteral("Cancelled by user."));
        QCOMPARE(FileTree(place.Target), QStringList{QStringLiteral("one.rtf")});

        // A recorded failure is reported rather than the cancel.
        TPlace failed;
        WriteAll(failed.Archive, MakeZip({{"secret.rtf", "s", true}, {"two.rtf", "2"}, {"three.rtf", "3"}}));
        // The same extractor runs again, still stopping at "two.rtf". This message needs
        // "secret.rtf" to be tried first, so the earlier cancel must not end the new run at once.
        QCOMPARE(failed.Extract(extractor), QStringLiteral("Archive error: Invalid password"));
        QCOMPARE(FileTree(failed.Target), QStringList());
    }
};

// Runs the tests under QCoreApplication, without a display. The moc output is included below
// because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestArchiveExtractor)
#include "testarchiveextractor.moc"
