/*
 * Checks the file helpers of vmr::common on real files, with nearly every test working in its own
 * QTemporaryDir that vanishes when the test ends. The helpers at the top create, read, protect and
 * list files, so that a test can compare the folder's content before and after a call. Failures
 * are expected as false, as a negative or coded number, or as an Exception with an exact text,
 * depending on the function. Two things are shared by the whole process and need care: the current
 * directory, which tests save and put back, and the scripted user interface, whose ProcessEvents
 * counter shows how often a wait or a long listing let events run.
 */
#include "TestStrings.h"
#include "common/Exception.h"
#include "common/FileUtils.h"

#include "TScriptedUserInterface.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

using namespace vmr::common;
using vmr::testing::Strings;

namespace {

// Replaces whatever the file held. The check macros return from this helper alone, so after a
// failure the test is marked as failed but its body runs on.
void WriteFile(const QString& path, const QByteArray& data)
{
    QFile file(path);
    QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
    QCOMPARE(file.write(data), data.size());
}

// The marker keeps a file that can't be opened apart from an empty one in comparisons.
QByteArray ReadFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// Sets the complete permission set, not just the write bit. Reading stays allowed for everyone,
// which fileStamps relies on later.
void MakeReadOnly(const QString& path)
{
    QFile::setPermissions(path, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
}

// Lists files without folders. Hidden ones are included, as many tests check that dot files
// survive, and sorting by name lets the result be compared directly with a written list.
QStringList Entries(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// A file that nobody, not even a privileged user, can erase or open for writing while the
// guard lives. False when the platform offers no way to make one.
class TUndeletable {
public:
    // Root ignores permission bits, so the method depends on the effective user. An ordinary user
    // loses write permission on the folder, which is what erasing a file in it requires; root sets
    // the immutable attribute with chattr, which can fail on some file systems and then leaves
    // FMade false. The file has to exist already, because nothing can be created in the folder
    // afterwards.
    explicit TUndeletable(QString path) : FPath(std::move(path))
    {
        if (::geteuid() != 0) {
            // The old mode has to be read before it is changed, as the destructor restores it. The
            // execute bit stays on so that files inside can still be reached.
            FFolderMode = QFile::permissions(QFileInfo(FPath).path());
            FMade = QFile::setPermissions(QFileInfo(FPath).path(), QFile::ReadOwner | QFile::ExeOwner);
            FByFolder = true;
        } else {
            FMade = QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), FPath}) == 0;
        }
    }
    // Undoes the protection, without which the temporary folder could not be removed. Declare the
    // guard after its QTemporaryDir, since locals are destroyed in reverse order.
    ~TUndeletable()
    {
        if (FMade && FByFolder)
            QFile::setPermissions(QFileInfo(FPath).path(), FFolderMode);
        else if (FMade)
            QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), FPath});
    }
    bool Made() const { return FMade; }
    // Without privileges the whole folder is protected, not the one file.
    bool WholeFolder() const { return FByFolder; }

private:
    QString FPath;
    bool FMade = false;
    // Says which method was chosen, not that it worked; the destructor therefore looks at FMade as
    // well.
    bool FByFolder = false;
    QFile::Permissions FFolderMode;
};

// A local time far from now, so a copied stamp can't be mistaken for a fresh one. The 678 ms show
// whether milliseconds survive a round trip.
const QDateTime PastStamp(QDate(2020, 1, 2), QTime(3, 4, 5, 678));

} // namespace

class TestFileUtils : public QObject {
    Q_OBJECT

private slots:
    // One table serves nine functions with the same signature. The operation column holds the
    // function's name, which pathText looks up in its map.
    void pathText_data()
    {
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        // An empty path stays empty; adding a delimiter would turn it into the root folder.
        QTest::newRow("AddBackslash empty") << "AddBackslash"
                                            << ""
                                            << "";
        QTest::newRow("AddBackslash trailing blanks") << "AddBackslash"
                                                      << "/data  \t"
                                                      << "/data/";
        QTest::newRow("AddBackslash has one") << "AddBackslash"
                                              << "/data/"
                                              << "/data/";
        // Trailing blanks go first, then a single delimiter: "/a// " becomes "/a//" and then
        // "/a/".
        QTest::newRow("RemoveBackslash one only") << "RemoveBackslash"
                                                  << "/a// "
                                                  << "/a/";
        QTest::newRow("AddSlash") << "AddSlash"
                                  << "https://host/app "
                                  << "https://host/app/";
        QTest::newRow("FileNameOnly") << "FileNameOnly"
                                      << "/a/b.rtf"
                                      << "b.rtf";
        QTest::newRow("FileNameOnly bare") << "FileNameOnly"
                                           << "b.rtf"
                                           << "b.rtf";
        // A colon is an ordinary character here, not the end of a drive letter.
        QTest::newRow("FileNameOnly colon is a name character") << "FileNameOnly"
                                                                << "/a/b:c.rtf"
                                                                << "b:c.rtf";
        QTest::newRow("DirectoryOf bare name") << "DirectoryOf"
                                               << "b.rtf"
                                               << "";
        // The folder keeps its final delimiter, so a file name can be appended directly.
        QTest::newRow("DirectoryOf") << "DirectoryOf"
                                     << "/a/b.rtf  "
                                     << "/a/";
        QTest::newRow("DirectoryOf root") << "DirectoryOf"
                                          << "/x"
                                          << "/";
        // The search for the last dot runs over the whole path, so a dot in a folder name is taken
        // when the file has none. RemoveExtension below does stop at the folder.
        QTest::newRow("UpperExtension crosses folders") << "UpperExtension"
                                                        << "/x.y/file"
                                                        << "Y/FILE";
        QTest::newRow("UpperExtension final dot") << "UpperExtension"
                                                  << "name."
                                                  << "";
        QTest::newRow("UpperExtension none") << "UpperExtension"
                                             << "name"
                                             << "";
        QTest::newRow("UpperExtension last one, trimmed") << "UpperExtension"
                                                          << "a.tar.gz "
                                                          << "GZ";
        QTest::newRow("RemoveExtension") << "RemoveExtension"
                                         << "file.txt"
                                         << "file";
        QTest::newRow("RemoveExtension only extension") << "RemoveExtension"
                                                        << ".rtf"
                                                        << "";
        QTest::newRow("RemoveExtension stops at folder") << "RemoveExtension"
                                                         << "/a.b/file"
                                                         << "/a.b/file";
        QTest::newRow("RemoveExtension last dot") << "RemoveExtension"
                                                  << "a.b.c"
                                                  << "a.b";
        // With three or more delimiters the last three names are kept behind "...", so "a" is
        // dropped here.
        QTest::newRow("ShortenPath") << "ShortenPath"
                                     << "/a/b/c/d.txt"
                                     << ".../b/c/d.txt";
        QTest::newRow("ShortenPath two delimiters") << "ShortenPath"
                                                    << "/c/d.txt"
                                                    << "/c/d.txt";
        // The delimiters decide, not the length: this result is longer than its input, 9
        // characters against 6.
        QTest::newRow("ShortenPath three delimiters") << "ShortenPath"
                                                      << "/a/b/c"
                                                      << ".../a/b/c";
        QTest::newRow("ShortenPath no delimiter") << "ShortenPath"
                                                  << "d.txt"
                                                  << "d.txt/";
        // The folder "bin" is found in any letter case and the path is cut in front of it, while
        // the part that remains keeps its own case.
        QTest::newRow("RootFromBinPath keeps case") << "RootFromBinPath"
                                                    << "/opt/App/Bin/velmora"
                                                    << "/opt/App/";
        QTest::newRow("RootFromBinPath folder") << "RootFromBinPath"
                                                << "/srv/qv/bin/"
                                                << "/srv/qv/";
        // The first match from the left wins, so the later "bin" goes as well.
        QTest::newRow("RootFromBinPath first bin") << "RootFromBinPath"
                                                   << "/a/BIN/b/bin/x"
                                                   << "/a/";
        QTest::newRow("RootFromBinPath none") << "RootFromBinPath"
                                              << "/opt/app/tools/x"
                                              << "/opt/app/tools/x";
    }

    void pathText()
    {
        QFETCH(QString, operation);
        QFETCH(QString, input);
        QFETCH(QString, expected);
        using TOperation = QString (*)(const QString&);
        // Every name used in the operation column needs an entry here. For an unknown name value()
        // returns a null function pointer, and the call below would crash.
        static const QHash<QString, TOperation> operations{
            {QStringLiteral("AddBackslash"), AddBackslash},
            {QStringLiteral("RemoveBackslash"), RemoveBackslash},
            {QStringLiteral("AddSlash"), AddSlash},
            {QStringLiteral("FileNameOnly"), FileNameOnly},
            {QStringLiteral("DirectoryOf"), DirectoryOf},
            {QStringLiteral("UpperExtension"), UpperExtension},
            {QStringLiteral("RemoveExtension"), RemoveExtension},
            {QStringLiteral("ShortenPath"), ShortenPath},
            {QStringLiteral("RootFromBinPath"), RootFromBinPath},
        };
        QCOMPARE(operations.value(operation)(input), expected);
    }

    void findOnSearchPath()
    {
        QTemporaryDir dir;
        WriteFile(dir.filePath(QStringLiteral("ads.ini")), "[velmora]\n");
        // The current directory belongs to the whole process. It is put back right after the one
        // call that needs it, before any check can leave the function early.
        const QString previous = QDir::currentPath();
        QDir::setCurrent(dir.path());
        const QString found = FindOnSearchPath(QStringLiteral("ads.ini "));
        QDir::setCurrent(previous);
        // Both sides are resolved because the temporary folder may be reached through a link. By
        // now the old directory is current again, so a relative result would not match.
        QCOMPARE(QFileInfo(found).canonicalFilePath(),
            QFileInfo(dir.filePath(QStringLiteral("ads.ini"))).canonicalFilePath());
        QCOMPARE(FindOnSearchPath(QStringLiteral("  ")), QString());
        QVERIFY(FindOnSearchPath(QStringLiteral("no-such-file.ini")).isEmpty());
        // No "sh" was put in the test folder, so this one has to come from the system's search
        // path.
        QVERIFY(FindOnSearchPath(QStringLiteral("sh")).endsWith(QStringLiteral("/sh")));
    }

    void fileFound_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<bool>("found");
        QTest::newRow("exact") << "Report.RTF" << true;
        // Without wildcards the name has to match exactly, while the patterns in the next rows
        // ignore case.
        QTest::newRow("exact name needs exact case") << "report.rtf" << false;
        QTest::newRow("wildcards ignore case") << "*.rtf" << true;
        QTest::newRow("question marks") << "??????.RtF" << true;
        // As in DOS patterns, ".*" also matches a name that has no dot at all.
        QTest::newRow("dot star matches no extension") << "plain.*" << true;
        // Hidden files count as absent, whether named directly or by pattern.
        QTest::newRow("hidden file is absent") << ".hidden" << false;
        QTest::newRow("hidden file by pattern is absent") << "*.hid" << false;
        QTest::newRow("folder is no file") << "sub" << false;
        QTest::newRow("folder by pattern is no file") << "su*" << false;
        QTest::newRow("no match") << "*.doc" << false;
    }

    void fileFound()
    {
        QFETCH(QString, pattern);
        QFETCH(bool, found);
        QTemporaryDir dir;
        WriteFile(dir.filePath(QStringLiteral("Report.RTF")), "x");
        WriteFile(dir.filePath(QStringLiteral("plain")), "x");
        WriteFile(dir.filePath(QStringLiteral(".hidden")), "x");
        WriteFile(dir.filePath(QStringLiteral(".x.hid")), "x");
        QDir(dir.path()).mkdir(QStringLiteral("sub"));
        QCOMPARE(FileFound(AddBackslash(dir.path()) + pattern), found);
    }

    void searchWalksEveryMatch()
    {
        QTemporaryDir dir;
        for (const char* name : {"a.rtf", "B.RTF", ".c.rtf", "d.txt"})
            WriteFile(dir.filePath(QString::fromLatin1(name)), "x");
        // Carries the state of the walk from FindFirstName to each FindNextName, so one walk needs
        // one object throughout.
        TFileSearch search;
        QStringList names;
        // An empty name ends the walk. The last argument asks for hidden files too, which is why
        // .c.rtf is among the results.
        for (QString name = FindFirstName(dir.filePath(QStringLiteral("*.rtf")), search, true);
             !name.isEmpty(); name = FindNextName(search))
            names.append(name);
        // Sorting makes the check independent of the order in which the folder is read. Capitals
        // sort before small letters, hence B.RTF before a.rtf.
        names.sort();
        QCOMPARE(names, Strings({".c.rtf", "B.RTF", "a.rtf"}));
        QVERIFY(FindFirstName(dir.filePath(QStringLiteral("*.doc")), search, true).isEmpty());
        // A search without a match must not stay open, since the caller gets no name and has
        // nothing to go on with.
        QVERIFY(!search.IsOpen());
    }

    void listFiles()
    {
        QTemporaryDir dir;
        const QStringList names = Strings({"b.rtf", "A.rtf", "c.RTF", ".hidden.rtf", "z.txt"});
        for (const QString& name : names)
            WriteFile(dir.filePath(name), "x");
        // A folder whose name fits the pattern must not show up in the list.
        QDir(dir.path()).mkdir(QStringLiteral("d.rtf"));
        // The ages run against the names: c.RTF is the oldest, b.rtf is one second younger and
        // A.rtf is a day younger. Sorting by date must therefore reverse the order by name.
        SetFileAge(dir.filePath(QStringLiteral("c.RTF")), PastStamp.toMSecsSinceEpoch());
        SetFileAge(dir.filePath(QStringLiteral("A.rtf")), PastStamp.addDays(1).toMSecsSinceEpoch());
        SetFileAge(dir.filePath(QStringLiteral("b.rtf")), PastStamp.addSecs(1).toMSecsSinceEpoch());

        // The stale entry proves that ListFiles clears the list before filling it.
        QStringList list{QStringLiteral("stale")};
        ListFiles(dir.path(), QStringLiteral("*.rtf"), QStringLiteral("name"), false, list);
        QCOMPARE(list, Strings({"A.rtf", "b.rtf", "c.RTF"}));
        // An empty sort key gives the same order as "name", and true adds the hidden file.
        ListFiles(dir.path(), QStringLiteral("*.rtf"), QString(), true, list);
        QCOMPARE(list, Strings({".hidden.rtf", "A.rtf", "b.rtf", "c.RTF"}));

        // Sorted by date, each entry is the stamp, a semicolon and the name, such as
        // "2020010203:04:05;c.RTF". With year, month and day in front, text order is also time
        // order, and callers have to split off the name themselves.
        ListFiles(
            dir.path() + QLatin1Char('/'), QStringLiteral("*.RTF"), QStringLiteral("date"), false, list);
        QCOMPARE(list.size(), 3);
        const QRegularExpression shape(QStringLiteral("^\\d{8}\\d\\d:\\d\\d:\\d\\d;"));
        for (const QString& entry : std::as_const(list))
            QVERIFY2(shape.match(entry).hasMatch(), qPrintable(entry));
        QCOMPARE(
            list.at(0), PastStamp.toString(QStringLiteral("yyyyMMddHH:mm:ss")) + QStringLiteral(";c.RTF"));
        QVERIFY(list.at(1).endsWith(QStringLiteral(";b.rtf")));
        QVERIFY(list.at(2).endsWith(QStringLiteral(";A.rtf")));

        // A missing folder raises nothing but still clears the list, so old entries can't pass for
        // a result.
        ListFiles(dir.filePath(QStringLiteral("missing")), QStringLiteral("*.*"), QStringLiteral("NAME"),
            true, list);
        QVERIFY(list.isEmpty());
    }

    // A long listing must let the user interface process events now and then, not once per file:
    // 450 files give exactly 2 calls. The file count and the expected number of calls have to
    // change together.
    void listFilesLetsEventsRun()
    {
        QTemporaryDir dir;
        for (int i = 0; i < 450; ++i)
            WriteFile(dir.filePath(QStringLiteral("f%1.txt").arg(i)), "");
        vmr::testing::TScriptedUserInterface ui;
        QStringList list;
        ListFiles(dir.path(), QStringLiteral("*.txt"), QStringLiteral("NAME"), false, list);
        QCOMPARE(list.size(), 450);
        QCOMPARE(ui.ProcessEventsCalls, 2);
    }

    void fileStamps()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral(".stamped"));
        WriteFile(path, "12345");
        QVERIFY(SetFileAge(path, PastStamp.toMSecsSinceEpoch()));
        // The stamp comes back to the millisecond, while the texts below stop at days or seconds.
        QCOMPARE(GetFileAge(path), PastStamp.toMSecsSinceEpoch());
        QCOMPARE(FileDateText(path), QStringLiteral("01/02/2020"));
        QCOMPARE(FileDateTimeText(path), QStringLiteral("01/02/2020 03:04:05"));
        QCOMPARE(FileSizeOf(path), 5);
        // A missing file gives -1 for age and size and an empty text for its date. The size of a
        // folder is -1 too, so that 0 can only mean an empty file.
        QCOMPARE(GetFileAge(dir.filePath(QStringLiteral("none"))), -1);
        QCOMPARE(FileDateText(dir.filePath(QStringLiteral("none"))), QString());
        QCOMPARE(FileSizeOf(dir.filePath(QStringLiteral("none"))), -1);
        QCOMPARE(FileSizeOf(dir.path()), -1);
        MakeReadOnly(path);
        QVERIFY(IsReadOnly(path));
        // The stamp of a read-only file can't be changed; the caller has to clear the protection
        // first.
        QVERIFY(!SetFileAge(path, 0));
        ClearReadOnly(path);
        QVERIFY(!IsReadOnly(path));
        // Clearing must add write permission without taking away the read permission of others.
        QVERIFY(QFile::permissions(path) & QFile::ReadOther);
    }

    void inUse()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("log.txt"));
        QVERIFY(!FileInUse(QStringLiteral(" __ ")));
        QVERIFY(!FileInUse(path));
        vmr::testing::TScriptedUserInterface ui;
        // A file that is not in use ends the wait at once, so no events are processed.
        QVERIFY(!WaitWhileInUse(path, 5));
        QCOMPARE(ui.ProcessEventsCalls, 0);
        WriteFile(path, "x");
        QVERIFY(!FileInUse(path));
        MakeReadOnly(path);
        // A read-only file counts as in use although nobody has it open, because it can't be
        // opened for writing.
        QVERIFY(FileInUse(path));
    }

    // The last column lists what remains in the folder, in the name order that Entries produces.
    // The file .h.rtf is in every row because EraseFile patterns pass over hidden files.
    void eraseFile_data()
    {
        QTest::addColumn<QString>("target");
        QTest::addColumn<bool>("result");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("one file") << "a.rtf" << true
                                  << Strings({".h.rtf", "b.RTF", "c.txt", "r*o.rtf", "ro.rtf"});
        // A file that is already gone counts as erased.
        QTest::newRow("missing file")
            << "none.rtf" << true << Strings({".h.rtf", "a.rtf", "b.RTF", "c.txt", "r*o.rtf", "ro.rtf"});
        QTest::newRow("read-only file")
            << "ro.rtf" << false << Strings({".h.rtf", "a.rtf", "b.RTF", "c.txt", "r*o.rtf", "ro.rtf"});
        // The read-only ro.rtf makes the result false, but the three other matches are still
        // erased.
        QTest::newRow("pattern goes on after a failure")
            << "*.rtf" << false << Strings({".h.rtf", "c.txt", "ro.rtf"});
        QTest::newRow("pattern without failure")
            << "?.rtf" << true << Strings({".h.rtf", "c.txt", "r*o.rtf", "ro.rtf"});
        QTest::newRow("pattern without match")
            << "*.doc" << true << Strings({".h.rtf", "a.rtf", "b.RTF", "c.txt", "r*o.rtf", "ro.rtf"});
        // An existing file with exactly this name wins over reading the star as a wildcard. As a
        // pattern it would also match ro.rtf, and that read-only file would turn the result into
        // false.
        QTest::newRow("name with a star is one file")
            << "r*o.rtf" << true << Strings({".h.rtf", "a.rtf", "b.RTF", "c.txt", "ro.rtf"});
    }

    void eraseFile()
    {
        QFETCH(QString, target);
        QFETCH(bool, result);
        QFETCH(QStringList, left);
        QTemporaryDir dir;
        for (const char* name : {"a.rtf", "b.RTF", "c.txt", ".h.rtf", "ro.rtf", "r*o.rtf"})
            WriteFile(dir.filePath(QString::fromLatin1(name)), "x");
        MakeReadOnly(dir.filePath(QStringLiteral("ro.rtf")));
        QCOMPARE(EraseFile(AddBackslash(dir.path()) + target), result);
        QCOMPARE(Entries(dir.path()), left);
    }

    void eraseFileCodes()
    {
        QTemporaryDir dir;
        // 0 is success and includes a file that doesn't exist. A missing folder gives 3 instead,
        // and naming a folder as the file gives 5.
        QCOMPARE(EraseFileCode(dir.filePath(QStringLiteral("none"))), 0);
        QCOMPARE(EraseFileCode(dir.filePath(QStringLiteral("nofolder/none"))), 3);
        QVERIFY(!EraseFile(dir.filePath(QStringLiteral("nofolder/none"))));
        QCOMPARE(EraseFileCode(dir.path()), 5);
        QVERIFY(QDir(dir.path()).exists());
    }

    // EraseFiles goes further than EraseFile with a pattern: it also erases hidden files and
    // clears read-only protection first. No match is a success in both.
    void eraseFilesClearsReadOnly()
    {
        QTemporaryDir dir;
        for (const char* name : {"a.rtf", ".h.rtf", "ro.rtf", "keep.txt"})
            WriteFile(dir.filePath(QString::fromLatin1(name)), "x");
        MakeReadOnly(dir.filePath(QStringLiteral("ro.rtf")));
        QVERIFY(EraseFiles(dir.path(), QStringLiteral("*.RTF")));
        QCOMPARE(Entries(dir.path()), Strings({"keep.txt"}));
        QVERIFY(EraseFiles(dir.path(), QStringLiteral("*.none")));
    }

    void eraseFilesExStopsWithItsMessage()
    {
        QTemporaryDir dir;
        for (const char* name : {"a.rtf", "b.rtf", "c.rtf"})
            WriteFile(dir.filePath(QString::fromLatin1(name)), "x");
        MakeReadOnly(dir.filePath(QStringLiteral("a.rtf")));
        // Has to come after the files are made, since the guard may take away write permission for
        // the whole folder.
        TUndeletable stuck(dir.filePath(QStringLiteral("b.rtf")));
        if (!stuck.Made())
            QSKIP("no way here to make a file that cannot be erased");
        // With the folder protected, the first file already fails. With a single protected file,
        // a.rtf is erased before b.rtf stops the run.
        const QString failing = stuck.WholeFolder() ? QStringLiteral("a.rtf") : QStringLiteral("b.rtf");
        try {
            EraseFilesEx(dir.path(), QStringLiteral("*.rtf"));
            QFAIL("no error raised");
        } catch (const Exception& e) {
            QCOMPARE(e.Message(),
                QStringLiteral("EraseFilesEx failed.  Path=%1/ File=%2 Error=5").arg(dir.path(), failing));
        }
        // The run ends at the first failure: a.rtf is gone although it was read-only, and c.rtf
        // was not reached.
        if (!stuck.WholeFolder())
            QCOMPARE(Entries(dir.path()), Strings({"b.rtf", "c.rtf"}));
    }

    // The sizes surround the copy's block of 32768 bytes: less than a block, exactly one, and
    // seven blocks followed by a short one of 123 bytes.
    void copyFileChecked_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::newRow("one byte") << qint64(1);
        QTest::newRow("one block") << qint64(32768);
        QTest::newRow("many blocks and a rest") << qint64(7 * 32768 + 123);
    }

    void copyFileChecked()
    {
        QFETCH(qint64, size);
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("source.rtf"));
        const QString target = dir.filePath(QStringLiteral("target.rtf"));
        QByteArray data(size, Qt::Uninitialized);
        // i * 7 alone repeats every 256 bytes, which would make all blocks of 32768 alike. Adding
        // i / 251 shifts the pattern from block to block, so a swapped or repeated block is
        // noticed.
        for (qint64 i = 0; i < size; ++i)
            data[i] = static_cast<char>(i * 7 + i / 251);
        WriteFile(source, data);
        // The old target is 500 bytes longer than the source, so a copy that overwrites without
        // shortening the file would leave a tail of "o".
        WriteFile(target, QByteArray(size + 500, 'o'));
        SetFileAge(source, PastStamp.toMSecsSinceEpoch());

        QVERIFY(CopyFileChecked(source, target));
        QCOMPARE(ReadFile(target), data);
        // The target takes over the stamp of the source instead of the time of copying.
        QCOMPARE(GetFileAge(target), PastStamp.toMSecsSinceEpoch());
        // No temporary or backup file may be left beside the two.
        QCOMPARE(Entries(dir.path()), Strings({"source.rtf", "target.rtf"}));

        const QString blockTarget = dir.filePath(QStringLiteral("block.rtf"));
        QVERIFY(CopyFileOrn(source, blockTarget));
        QCOMPARE(ReadFile(blockTarget), data);
        QCOMPARE(GetFileAge(blockTarget), PastStamp.toMSecsSinceEpoch());
    }

    // An empty source still empties the target, but its stamp is not copied: the target must be
    // younger than PastStamp, unlike in copyFileChecked.
    void copyEmptySource()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("empty"));
        const QString target = dir.filePath(QStringLiteral("target"));
        WriteFile(source, "");
        WriteFile(target, "old content");
        SetFileAge(source, PastStamp.toMSecsSinceEpoch());
        QVERIFY(CopyFileChecked(source, target));
        QCOMPARE(FileSizeOf(target), 0);
        QVERIFY(GetFileAge(target) > PastStamp.toMSecsSinceEpoch());
        // CopyFileEx makes the missing folders of the target path; copyRefusals shows that
        // CopyFileChecked doesn't.
        const QString made = dir.filePath(QStringLiteral("sub/deeper/made"));
        CopyFileEx(source, made);
        QCOMPARE(FileSizeOf(made), 0);
    }

    // Each refusal must also leave the target side as it was: no new file after a failed copy and
    // no change to a file that was there.
    void copyRefusals()
    {
        QTemporaryDir dir;
        const QString source = dir.filePath(QStringLiteral("source"));
        const QString hidden = dir.filePath(QStringLiteral(".hidden"));
        const QString readOnly = dir.filePath(QStringLiteral("readonly"));
        WriteFile(source, "new");
        WriteFile(hidden, "secret");
        WriteFile(readOnly, "kept");
        MakeReadOnly(readOnly);

        QVERIFY(!CopyFileChecked(dir.filePath(QStringLiteral("none")), dir.filePath(QStringLiteral("t"))));
        // A hidden source is treated like a missing one.
        QVERIFY(!CopyFileChecked(hidden, dir.filePath(QStringLiteral("t"))));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("t"))));
        QVERIFY(!CopyFileChecked(source, dir.filePath(QStringLiteral("nofolder/t"))));
        QVERIFY(!CopyFileChecked(source, readOnly));
        QCOMPARE(ReadFile(readOnly), QByteArray("kept"));
        QVERIFY(!CopyFileChecked(source, dir.path()));

        // A missing source is passed over in silence by CopyFileEx, while CopyFileOrn at the end
        // of this test raises an error for it.
        CopyFileEx(dir.filePath(QStringLiteral("none")), dir.filePath(QStringLiteral("t")));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("t"))));
        // "source" is a file, so no folder of that name can be made. This line proves that the
        // call throws, so the block after it has no QFAIL and just checks the text.
        QVERIFY_THROWS_EXCEPTION(Exception, CopyFileEx(source, source + QStringLiteral("/below")));
        try {
            CopyFileEx(source, source + QStringLiteral("/below"));
        } catch (const Exception& e) {
            QCOMPARE(e.Message(), QStringLiteral("New directory add failed with error : 183"));
        }
        try {
            CopyFileEx(source, readOnly);
            QFAIL("no error raised");
        } catch (const Exception& e) {
            QCOMPARE(e.Message(),
                QStringLiteral("CopyFileEx failed. Source=%1 Target=%2 Error=5").arg(source, readOnly));
        }
        QCOMPARE(ReadFile(readOnly), QByteArray("kept"));
        QCOMPARE(Entries(dir.path()), Strings({".hidden", "readonly", "source"}));

        // Copying a file onto itself must not empty it by opening the target for writing first.
        QVERIFY(CopyFileOrn(source, source));
        QCOMPARE(ReadFile(source), QByteArray("new"));
        try {
            CopyFileOrn(dir.filePath(QStringLiteral("none")), dir.filePath(QStringLiteral("t")));
            QFAIL("no error raised");
        } catch (const Exception& e) {
            QCOMPARE(e.Message(),
                QStringLiteral("Error 2 opening file for read: ") + dir.filePath(QStringLiteral("none")));
        }
    }

    void renameFiles()
    {
        QTemporaryDir dir;
        // Each file contains its own original name, so the content shows where a renamed file came
        // from.
        for (const char* name : {"rep.rtf", "REP.txt", "rep", "report.rtf", ".rep.x", "other.rtf"})
            WriteFile(dir.filePath(QString::fromLatin1(name)), name);
        // The name before the extension has to match as a whole, ignoring case: "report.rtf" stays
        // although it starts with "rep", and so does the hidden file.
        RenameFiles(dir.path(), QStringLiteral("rep"), QStringLiteral("new"));
        // Extensions come out in capitals, so rep.rtf becomes new.RTF, while the file without an
        // extension gets none.
        QCOMPARE(
            Entries(dir.path()), Strings({".rep.x", "new", "new.RTF", "new.TXT", "other.rtf", "report.rtf"}));
        QCOMPARE(ReadFile(dir.filePath(QStringLiteral("new.TXT"))), QByteArray("REP.txt"));
        try {
            RenameFiles(dir.path(), QStringLiteral("zzz"), QStringLiteral("new"));
            QFAIL("no error raised");
        } catch (const Exception& e) {
            QCOMPARE(e.Message(), QStringLiteral("RenameFiles: No files that have Name of zzz"));
        }
    }

    void renameNeverReplaces()
    {
        QTemporaryDir dir;
        const QString a = dir.filePath(QStringLiteral("a.rtf"));
        const QString b = dir.filePath(QStringLiteral("b.rtf"));
        WriteFile(a, "a");
        WriteFile(b, "b");
        // An existing target is refused and keeps its content. The plain rename of POSIX systems
        // would replace it without a word.
        QVERIFY(!RenameOneFile(a, b));
        QCOMPARE(ReadFile(b), QByteArray("b"));
        try {
            RenameFileEx(a, b);
            QFAIL("no error raised");
        } catch (const Exception& e) {
            QCOMPARE(e.Message(), QStringLiteral("Unable to rename %1 to %2").arg(a, b));
        }
        QVERIFY(RenameOneFile(a, dir.filePath(QStringLiteral("c.rtf"))));
        QCOMPARE(Entries(dir.path()), Strings({"b.rtf", "c.rtf"}));
    }

    void directories()
    {
        QTemporaryDir dir;
        const QString previous = QDir::currentPath();
        const QString deep = dir.filePath(QStringLiteral("x/y/z/"));
        // A blank path needs no folder and counts as success.
        QVERIFY(EnsureDirectory(QStringLiteral("  ")));
        QVERIFY(EnsureDirectory(deep));
        QVERIFY(QFileInfo(deep).isDir());
        const QString file = dir.filePath(QStringLiteral("file"));
        WriteFile(file, "x");
        // A file stands where the parent folder would have to be, so nothing can be created below
        // it.
        QVERIFY(!EnsureDirectory(file + QStringLiteral("/sub")));
        try {
            EnsureDirectoryEx(file + QStringLiteral("/sub"));
            QFAIL("no error raised");
        } catch (const Exception& e) {
            QCOMPARE(
                e.Message(), QStringLiteral("Unable to create directory: ") + file + QStringLiteral("/sub"));
        }

        // Pairs with RestoreCurrentDirectory below, which must lead back here after both a
        // successful and a failed change.
        SaveCurrentDirectory();
        const QString vanishing = dir.filePath(QStringLiteral("made/by/change/"));
        // ChangeDirectory creates the missing folders before it enters the last one.
        QVERIFY(ChangeDirectory(vanishing));
        QCOMPARE(QDir::currentPath(), QFileInfo(vanishing).canonicalFilePath());
        QVERIFY(!ChangeDirectory(file));
        try {
            ChangeDirectoryEx(file);
            QFAIL("no error raised");
        } catch (const Exception& e) {
            QCOMPARE(e.Message(), QStringLiteral("Unable to change to directory: ") + file);
        }
        RestoreCurrentDirectory();
        QCOMPARE(QDir::currentPath(), previous);
        QDir::setCurrent(previous);
    }

    void openErrors()
    {
        QTemporaryDir dir;
        QFile file;
        const QString missing = dir.filePath(QStringLiteral("none.txt"));
        const QString noFolder = dir.filePath(QStringLiteral("nofolder/none.txt"));
        // Calls the opener it is given and returns the error text, or an empty text if the file
        // was opened. The shared file is captured by reference, so after a success it stays open
        // for the caller to use and close.
        const auto message = [&file](void (*open)(QFile&, const QString&), const QString& path) {
            try {
                open(file, path);
            } catch (const Exception& e) {
                return e.Message();
            }
            return QString();
        };
        // The number tells the causes apart: 2 is a missing file, 3 a missing folder, and 5 a
        // folder in place of a file or a read-only file.
        QCOMPARE(message(OpenForRead, missing), QStringLiteral("Error 2 opening file for read: ") + missing);
        QCOMPARE(
            message(OpenForRead, noFolder), QStringLiteral("Error 3 opening file for read: ") + noFolder);
        QCOMPARE(message(OpenBlockRead, dir.path()),
            QStringLiteral("Error 5 opening file for read: ") + dir.path());
        QCOMPARE(
            message(OpenForWrite, noFolder), QStringLiteral("Error 3 opening file for write: ") + noFolder);
        QCOMPARE(
            message(OpenForAppend, noFolder), QStringLiteral("Error 3 opening file for append: ") + noFolder);
        const QString readOnly = dir.filePath(QStringLiteral("ro.txt"));
        WriteFile(readOnly, "x");
        MakeReadOnly(readOnly);
        QCOMPARE(
            message(OpenBlockWrite, readOnly), QStringLiteral("Error 5 opening file for write: ") + readOnly);

        // Appending creates a missing file, so from here on "missing" exists and OpenForRead
        // succeeds.
        QCOMPARE(message(OpenForAppend, missing), QString());
        file.write("line\r\n");
        file.close();
        QCOMPARE(message(OpenForRead, missing), QString());
        // Reading turns the CR LF that was written into a single LF.
        QCOMPARE(file.readAll(), QByteArray("line\n"));
    }

    void openTextFile()
    {
        QTemporaryDir dir;
        const QString folder = dir.filePath(QStringLiteral("logs/errors"));
        QFile file;
        bool created = false;
        // Makes both missing folders first. The last argument reports whether the file was started
        // anew.
        OpenTextFile(folder, QStringLiteral("a.log"), file, false, created);
        QVERIFY(created);
        file.write("one\r\n");
        file.close();

        // With false an existing file is kept and writing goes on at its end, as the joined
        // content shows.
        OpenTextFile(folder, QStringLiteral("a.log"), file, false, created);
        QVERIFY(!created);
        file.write("two\r\n");
        file.close();
        QCOMPARE(ReadFile(folder + QStringLiteral("/a.log")), QByteArray("one\r\ntwo\r\n"));

        // With true the old content is dropped, and the file is reported as created although it
        // existed.
        OpenTextFile(folder, QStringLiteral("a.log"), file, true, created);
        QVERIFY(created);
        file.close();
        QCOMPARE(FileSizeOf(folder + QStringLiteral("/a.log")), 0);

        OpenTextFile(folder + QLatin1Char('/'), QStringLiteral("b.log"), file, true, created);
        QVERIFY(created);
        file.close();

        const QString blocker = dir.filePath(QStringLiteral("blocker"));
        WriteFile(blocker, "x");
        try {
            OpenTextFile(blocker, QStringLiteral("c.log"), file, false, created);
            QFAIL("no error raised");
        } catch (const Exception& e) {
            // The delimiter was added to the folder before the error was raised, so it appears in
            // the message.
            QCOMPARE(e.Message(),
                QStringLiteral("OpenTextFile: Could not create directory- ") + blocker + QLatin1Char('/'));
        }
    }

    void openTextFileGivesUpAfterFiveAttempts()
    {
        QTemporaryDir dir;
        // A folder with the name of the file makes every attempt to open it fail.
        QDir(dir.path()).mkdir(QStringLiteral("d.log"));
        vmr::testing::TScriptedUserInterface ui;
        QFile file;
        // Starts as true so that the check after the failure proves it was set to false.
        bool created = true;
        try {
            OpenTextFile(dir.path(), QStringLiteral("d.log"), file, false, created);
            QFAIL("no error raised");
        } catch (const Exception& e) {
            QCOMPARE(e.Message(),
                QStringLiteral("OpenTextFile: Unable to open %1/d.log after 5 attempts").arg(dir.path()));
        }
        QVERIFY(!created);
        QVERIFY(!file.isOpen());
        // Five waits of 5 ticks, each two slices of at most 250 ms.
        QCOMPARE(ui.ProcessEventsCalls, 10);
    }

    void appendLine()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("velmora.log"));
        AppendLine(path, QStringLiteral("first"), false);
        AppendLine(path, QStringLiteral("caf\u00e9"), true);
        // Both lines end in CR LF, so splitting at LF leaves the CR on each and an empty third
        // part behind the last one.
        const QList<QByteArray> lines = ReadFile(path).split('\n');
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines.at(0), QByteArray("first\r"));
        // With true the line starts with the date and time. The accented letter must be stored as
        // UTF-8.
        QVERIFY(QRegularExpression(QStringLiteral("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d café\\r$"))
                    .match(QString::fromUtf8(lines.at(1)))
                    .hasMatch());
        // Unlike OpenTextFile, AppendLine doesn't create a missing folder.
        QVERIFY_THROWS_EXCEPTION(
            Exception, AppendLine(dir.filePath(QStringLiteral("no/x.log")), QStringLiteral("x"), false));
    }

    // A file goes when it is more than keepDays old: with 60, the file of 60 days stays and those
    // of 61 go if they match the pattern. The hidden .old.1 stays in every row despite its 400
    // days.
    void deleteOldFiles_data()
    {
        QTest::addColumn<QString>("pattern");
        QTest::addColumn<int>("keepDays");
        QTest::addColumn<QStringList>("left");
        QTest::newRow("keep 60") << "??????.1" << 60
                                 << Strings({".old.1", "000060.1", "000061.2", "today0.1"});
        // 0 is a special case: even the file stamped just now is erased, although it isn't older
        // than 0 days.
        QTest::newRow("keep 0 erases every match") << "??????.1" << 0 << Strings({".old.1", "000061.2"});
        QTest::newRow("empty pattern is every file")
            << "" << 60 << Strings({".old.1", "000060.1", "today0.1"});
        QTest::newRow("keep 59") << "*.1" << 59 << Strings({".old.1", "000061.2", "today0.1"});
    }

    void deleteOldFiles()
    {
        QFETCH(QString, pattern);
        QFETCH(int, keepDays);
        QFETCH(QStringList, left);
        QTemporaryDir dir;
        const QDateTime now = QDateTime::currentDateTime();
        const QList<QPair<QString, int>> files{{QStringLiteral("000060.1"), 60},
            {QStringLiteral("000061.1"), 61}, {QStringLiteral("000061.2"), 61},
            {QStringLiteral("today0.1"), 0}, {QStringLiteral(".old.1"), 400}};
        for (const auto& [name, age] : files) {
            WriteFile(dir.filePath(name), "x");
            // The ages are set relative to now and a moment passes before the erasing, so the row
            // with 60 days holds only because age counts in whole days.
            QVERIFY(SetFileAge(dir.filePath(name), now.addDays(-age).toMSecsSinceEpoch()));
        }
        const QString previous = QDir::currentPath();
        DeleteOldFiles(dir.path(), pattern, keepDays);
        // The caller's current directory must be the same after the call.
        QCOMPARE(QDir::currentPath(), previous);
        QCOMPARE(Entries(dir.path()), left);
    }

    // A missing folder is not an error, and it must not be created along the way.
    void deleteOldFilesInMissingFolder()
    {
        QTemporaryDir dir;
        DeleteOldFiles(dir.filePath(QStringLiteral("none")), QStringLiteral("*.*"), 0);
        QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("none"))));
    }

    // A wait is cut into slices of at most 250 ms with one round of events for each. At 18.2 ticks
    // per second, 5 ticks are about 275 ms and need two slices. The 10 calls expected in
    // openTextFileGivesUpAfterFiveAttempts rest on the same rule.
    void waitTicks_data()
    {
        QTest::addColumn<int>("ticks");
        QTest::addColumn<int>("slices");
        QTest::newRow("none") << 0 << 0;
        QTest::newRow("negative") << -4 << 0;
        QTest::newRow("3 ticks: one slice of 167 ms") << 3 << 1;
        QTest::newRow("5 ticks: two slices") << 5 << 2;
    }

    void waitTicks()
    {
        QFETCH(int, ticks);
        QFETCH(int, slices);
        // Has to exist before the wait starts, as its counter is what measures the slices.
        vmr::testing::TScriptedUserInterface ui;
        WaitTicks(ticks);
        QCOMPARE(ui.ProcessEventsCalls, slices);
    }
};

// Runs without a display, on a QCoreApplication. The .moc include has to stay below the class it
// was generated from.
QTEST_GUILESS_MAIN(TestFileUtils)
#include "testfileutils.moc"
