/*
 * Tests how TVelmoraSystem reads its version, local settings and system.ini, and how it detects
 * down markers. The startup settings are globals, so init points them at folders inside one
 * temporary directory, each test writes the files its row needs and creates the object afterwards,
 * and cleanup deletes the files and clears the globals. Results are checked through the object's
 * getters and, where loading also publishes a value, through the matching global.
 */
#include "common/Exception.h"
#include "common/StartupSettings.h"
#include "common/TVelmoraSystem.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vmr::common;

class TestVelmoraSystem : public QObject {
    Q_OBJECT

private:
    // Shared by the whole run: cleanup deletes the directory itself and init builds it again at
    // the same path.
    QTemporaryDir FDir;

    // Writes one input file. The bytes are complete on disk once this returns, as QFile closes
    // when it goes out of scope. It isn't a slot, so Qt Test doesn't run it as a test.
    void Write(const QString& path, const QByteArray& bytes)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }

private slots:
    void init()
    {
        QVERIFY(FDir.isValid());
        // The clear comes before the assignments so that it can't undo them.
        ClearStartupSettings();
        gProgramName = QStringLiteral("VELMORA-PRINT");
        // The paths end in a slash because file names are appended to them directly.
        gBinPath = FDir.filePath(QStringLiteral("bin/"));
        gSharedPath = FDir.filePath(QStringLiteral("system/shared/"));
        gAppDataPath = FDir.filePath(QStringLiteral("appdata/"));
        // mkpath also creates missing parents, which brings back the temporary directory removed
        // by the previous cleanup.
        for (const QString& folder : {gBinPath, gSharedPath, gAppDataPath})
            QVERIFY(QDir().mkpath(folder));
    }

    void cleanup()
    {
        // Files left behind, such as a down marker or version.ini, would change the result of the
        // next row.
        QDir(FDir.path()).removeRecursively();
        ClearStartupSettings();
    }

    void versionFromVersionIni_data()
    {
        QTest::addColumn<QByteArray>("versionIni"); // empty: no file
        QTest::addColumn<QString>("version");
        QTest::addColumn<QString>("build");
        QTest::newRow("no version.ini") << QByteArray() << QStringLiteral("6.00") << QString();
        // An empty version falls back to 6.00 just like a missing file, while the build number
        // beside it is still used.
        QTest::newRow("empty version") << QByteArray("[velmora]\nVersion=\nBuild=17\n")
                                       << QStringLiteral("6.00") << QStringLiteral("17");
        // Section and key names match whatever their case.
        QTest::newRow("version and build") << QByteArray("[VELMORA]\nversion=6.10\nBuild=123\n")
                                           << QStringLiteral("6.10") << QStringLiteral("123");
    }

    void versionFromVersionIni()
    {
        QFETCH(QByteArray, versionIni);
        QFETCH(QString, version);
        QFETCH(QString, build);
        if (!versionIni.isEmpty())
            Write(gBinPath + QStringLiteral("version.ini"), versionIni);
        // Creation survives the serial number that is not known yet.
        const TVelmoraSystem system;
        QCOMPARE(system.Version(), version);
        QCOMPARE(system.Build(), build);
        QVERIFY(!system.ComputerName().isEmpty());
        QVERIFY(system.LastUserCode().isEmpty());
    }

    void localSettingsNeedTheSerialNumber()
    {
        TVelmoraSystem system;
        // The serial number is part of the file name, so without it there is no file to name, load
        // or save; the empty folder below shows that the failed save wrote nothing.
        QVERIFY_THROWS_EXCEPTION(Exception, system.LocalSettingsIniFilename());
        QVERIFY_THROWS_EXCEPTION(Exception, system.LoadLocalSettings());
        QVERIFY_THROWS_EXCEPTION(Exception, system.SaveLocalSettings());
        QVERIFY(QDir(gAppDataPath).isEmpty());
        system.SetSerialNo(QStringLiteral("4711"));
        QCOMPARE(system.LocalSettingsIniFilename(), gAppDataPath + QStringLiteral("LocalSettings_4711.ini"));
    }

    void localSettingsRoundTrip_data()
    {
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("hostUrl");
        // Loading adds the closing slash only where it is missing, and an empty address stays
        // empty instead of becoming a lone slash.
        QTest::newRow("without slash")
            << QStringLiteral("https://h.example/app") << QStringLiteral("https://h.example/app/");
        QTest::newRow("with slash") << QStringLiteral("https://h.example/")
                                    << QStringLiteral("https://h.example/");
        QTest::newRow("none") << QString() << QString();
    }

    void localSettingsRoundTrip()
    {
        QFETCH(QString, stored);
        QFETCH(QString, hostUrl);
        Write(gAppDataPath + QStringLiteral("LocalSettings_4711.ini"),
            "[settings]\nLastUserCode=ab\nComponentsRegistered=1\nHostURL=" + stored.toUtf8() + "\n");
        TVelmoraSystem system;
        system.SetSerialNo(QStringLiteral("4711"));
        system.LoadLocalSettings();
        QCOMPARE(system.HostURL(), hostUrl);
        // Loading sets the global as well as the object, and both must hold the address with its
        // slash.
        QCOMPARE(gHostURL, hostUrl);
        QCOMPARE(system.LastUserCode(), QStringLiteral("ab"));
        QVERIFY(system.ComponentsRegistered());

        system.SetLastUserCode(QStringLiteral("cd"));
        system.SetComponentsRegistered(false);
        system.SaveLocalSettings();
        // A second object has to get the changed values from the file, not from memory. The
        // address has been loaded twice by then and must still end in just one slash.
        TVelmoraSystem again;
        again.SetSerialNo(QStringLiteral("4711"));
        again.LoadLocalSettings();
        QCOMPARE(again.LastUserCode(), QStringLiteral("cd"));
        QCOMPARE(again.HostURL(), hostUrl);
        QVERIFY(!again.ComponentsRegistered());
        QFile file(system.LocalSettingsIniFilename());
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The flag is stored as a digit, matching the 1 in the input file, so the raw text is
        // checked too.
        QVERIFY(file.readAll().contains("ComponentsRegistered=0"));
    }

    void systemIni_data()
    {
        QTest::addColumn<QByteArray>("systemIni");
        QTest::addColumn<QString>("source");
        QTest::addColumn<bool>("newRepts");
        QTest::addColumn<QString>("siteCode");
        // Without a file the defaults apply: source 3, new reports on and no site code.
        QTest::newRow("no file") << QByteArray() << QStringLiteral("3") << true << QString();
        QTest::newRow("no Source key") << QByteArray("[system]\nsitecode=CL01\nNewRepts=0\n")
                                       << QStringLiteral("3") << false << QStringLiteral("CL01");
        // Only the first character of the source counts, so 12 gives 1.
        QTest::newRow("Source 12") << QByteArray("[System]\nSOURCE=12\n") << QStringLiteral("1") << true
                                   << QString();
        // A key that is present but empty gives an empty source; the default 3 is for a missing
        // key.
        QTest::newRow("empty Source") << QByteArray("[system]\nSource=\n") << QString() << true << QString();
    }

    void systemIni()
    {
        QFETCH(QByteArray, systemIni);
        QFETCH(QString, source);
        QFETCH(bool, newRepts);
        QFETCH(QString, siteCode);
        // An empty table entry means that no file is written at all, so a row can't stand for an
        // empty file.
        if (!systemIni.isEmpty())
            Write(gSharedPath + QStringLiteral("system.ini"), systemIni);
        TVelmoraSystem system;
        system.LoadSystemIni();
        QCOMPARE(gSource, source);
        QCOMPARE(system.NewRepts(), newRepts);
        QCOMPARE(system.SiteCode(), siteCode);
        QCOMPARE(gSiteCode, siteCode);
    }

    void downMarkers_data()
    {
        QTest::addColumn<QString>("marker");
        QTest::addColumn<QString>("program");
        QTest::addColumn<bool>("down");
        QTest::newRow("nothing") << QString() << QStringLiteral("VELMORA-PRINT") << false;
        // system.down applies whatever the program is called, while a marker named after a program
        // affects that program alone.
        QTest::newRow("system.down, this program")
            << QStringLiteral("system.down") << QStringLiteral("VELMORA-PRINT") << true;
        QTest::newRow("system.down, another program")
            << QStringLiteral("system.down") << QStringLiteral("QVCLIENT") << true;
        QTest::newRow("own marker") << QStringLiteral("VELMORA-PRINT.down") << QStringLiteral("VELMORA-PRINT")
                                    << true;
        // The marker is found whatever its case, also where the file system itself tells upper
        // from lower case.
        QTest::newRow("own marker in lower case")
            << QStringLiteral("velmora-print.DOWN") << QStringLiteral("VELMORA-PRINT") << true;
        QTest::newRow("another program's marker")
            << QStringLiteral("QVCLIENT.down") << QStringLiteral("VELMORA-PRINT") << false;
    }

    void downMarkers()
    {
        QFETCH(QString, marker);
        QFETCH(QString, program);
        QFETCH(bool, down);
        if (!marker.isEmpty())
            Write(gSharedPath + marker, QByteArray());
        // Replaces the name set by init and must come before the check, which is static and so can
        // take the name only from the global.
        gProgramName = program;
        QCOMPARE(TVelmoraSystem::IsSystemDown(), down);
    }
};

QTEST_GUILESS_MAIN(TestVelmoraSystem)
#include "testvelmorasystem.moc"
