/*
 * Runs TIniFile against real files: raw bytes go into a temporary folder, an object is opened on
 * that path, and the outcome is checked through its read calls or by comparing the saved bytes.
 * The test slots share no state, since each makes its own QTemporaryDir. Where saved bytes matter,
 * they are read only after UpdateFile or the destructor has run.
 */
#include "common/TIniFile.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using vmr::common::TIniFile;

class TestIniFile : public QObject {
    Q_OBJECT

private:
    static QByteArray ReadAll(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    // QVERIFY returns only from this helper, so a failed open marks the test failed but the caller
    // carries on.
    static void WriteAll(const QString& path, const QByteArray& data)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(data);
    }

private slots:
    void missingFileGivesDefaults()
    {
        QTemporaryDir dir;
        TIniFile ini(dir.filePath(QStringLiteral("none.ini")));
        QCOMPARE(ini.ReadString(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("dflt")),
                 QStringLiteral("dflt"));
        QCOMPARE(ini.ReadInteger(QStringLiteral("a"), QStringLiteral("b"), 7), 7);
        QCOMPARE(ini.ReadBool(QStringLiteral("a"), QStringLiteral("b"), true), true);
        QVERIFY(!ini.SectionExists(QStringLiteral("a")));
    }

    void namesIgnoreCaseAndValuesKeepTheirs()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("ads.ini"));
        // Spaces around "=" and at the line end must be dropped, while the backslash ending the
        // value stays.
        WriteAll(path, "[Settings]\r\nRootPath = C:\\Velmora\\ \r\nCount=12\r\nBad=x1\r\n");
        TIniFile ini(path);
        QCOMPARE(ini.ReadString(QStringLiteral("SETTINGS"), QStringLiteral("rootpath"), QString()),
                 QStringLiteral("C:\\Velmora\\"));
        QCOMPARE(ini.ReadInteger(QStringLiteral("settings"), QStringLiteral("COUNT"), 0), 12);
        // "x1" is not a number, so the caller's default of -1 comes back.
        QCOMPARE(ini.ReadInteger(QStringLiteral("settings"), QStringLiteral("bad"), -1), -1);
    }

    void writeKeepsOtherLinesAndComments()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("user.ini"));
        WriteAll(path, "; kept\n[One]\nA=1\n\n[Two]\nB=2\n");
        {
            TIniFile ini(path);
            ini.WriteString(QStringLiteral("one"), QStringLiteral("a"), QStringLiteral("9"));
            ini.WriteBool(QStringLiteral("One"), QStringLiteral("Flag"), true);
            ini.WriteInteger(QStringLiteral("Three"), QStringLiteral("C"), 3);
            ini.UpdateFile();
        }
        // A=1 becomes A=9 under the file's own spelling, Flag lands before the blank line, Three
        // goes last, and LF endings become CRLF.
        QCOMPARE(ReadAll(path),
                 QByteArray("; kept\r\n[One]\r\nA=9\r\nFlag=1\r\n\r\n[Two]\r\nB=2\r\n[Three]\r\nC=3\r\n"));
        TIniFile again(path);
        QCOMPARE(again.ReadSection(QStringLiteral("ONE")), QStringList({QStringLiteral("A"), QStringLiteral("Flag")}));
        again.EraseSection(QStringLiteral("two"));
        again.DeleteKey(QStringLiteral("one"), QStringLiteral("flag"));
        again.UpdateFile();
        // The blank line survives because it precedes the [Two] header and so belongs to [One].
        QCOMPARE(ReadAll(path), QByteArray("; kept\r\n[One]\r\nA=9\r\n\r\n[Three]\r\nC=3\r\n"));
    }

    void destructorWritesPendingChanges()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("x.ini"));
        {
            // No UpdateFile here: leaving the block must do the saving.
            TIniFile ini(path);
            ini.WriteBool(QStringLiteral("s"), QStringLiteral("off"), false);
        }
        QCOMPARE(ReadAll(path), QByteArray("[s]\r\noff=0\r\n"));
    }
};

QTEST_GUILESS_MAIN(TestIniFile)
#include "testinifile.moc"
