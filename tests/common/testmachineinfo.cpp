/*
 * Exercises the machine helpers against the live system: a test sets environment variables or
 * prepares files, calls the helper, then compares the result with what is on disk or running.
 * Environment variables belong to the whole process, so tests clear or restore the ones they set
 * before the next slot runs. Files go below one shared temporary folder, kept apart by a different
 * subfolder or file name per test.
 */
#include "common/MachineInfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

using namespace vmr::common;

class TestMachineInfo : public QObject {
    Q_OBJECT

private:
    QTemporaryDir FDir;

    // Uses lstat so that a link reports its own mode, not its target's. Only the nine permission
    // bits are kept, and -1 for a failed call can't equal a real mode.
    static int ModeOf(const QString& path)
    {
        struct stat info { };
        return ::lstat(QFile::encodeName(path).constData(), &info) == 0 ? int(info.st_mode & 0777) : -1;
    }

    static void WriteAll(const QString& path, const QByteArray& data)
    {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(data);
    }

private slots:
    void temporaryFolderIsPrivate()
    {
        const QString base = FDir.filePath(QStringLiteral("tmp1"));
        QVERIFY(QDir().mkpath(base));
        qputenv("TMPDIR", base.toUtf8());
        // The expected name holds the numeric user id and ends in a slash, which callers can
        // append file names to.
        const QString own
            = base + QStringLiteral("/velmora-") + QString::number(::getuid()) + QLatin1Char('/');
        QCOMPARE(TempDirectory(), own);
        QCOMPARE(ModeOf(own), 0700);
        // Opened up by someone: closed again.
        QVERIFY(::chmod(QFile::encodeName(own).constData(), 0777) == 0);
        // Called again for its side effect: the path must stay the same while the mode goes from
        // 0777 back to 0700.
        QCOMPARE(TempDirectory(), own);
        QCOMPARE(ModeOf(own), 0700);
        qunsetenv("TMPDIR");
    }

    void temporaryFolderNameTakenByALink()
    {
        const QString base = FDir.filePath(QStringLiteral("tmp2"));
        const QString elsewhere = FDir.filePath(QStringLiteral("elsewhere"));
        QVERIFY(QDir().mkpath(base) && QDir().mkpath(elsewhere));
        // The link takes exactly the name the helper would normally use, so it has to settle on
        // another one with the same prefix.
        QVERIFY(QFile::link(elsewhere, base + QStringLiteral("/velmora-") + QString::number(::getuid())));
        qputenv("TMPDIR", base.toUtf8());
        const QString temp = TempDirectory();
        qunsetenv("TMPDIR");
        QVERIFY2(temp.startsWith(base + QStringLiteral("/velmora-")), qPrintable(temp));
        // cleanPath strips the trailing slash; with it, the system would follow a link and the
        // check would look at the target instead.
        QVERIFY(QFileInfo(temp).isDir() && !QFileInfo(QDir::cleanPath(temp)).isSymLink());
        QCOMPARE(ModeOf(QDir::cleanPath(temp)), 0700);
        // TMPDIR is unset by now, so the right side is true and the folder must fall back to /tmp.
        QCOMPARE(TempDirectory().startsWith(QStringLiteral("/tmp/velmora-")),
            qEnvironmentVariableIsEmpty("TMPDIR"));
    }

    void windowsFolder()
    {
        // The expected result depends on the machine: the log folder if it exists, otherwise the
        // temporary folder.
        const bool logFolder = QFileInfo(QStringLiteral("/var/log/velmora")).isDir();
        QCOMPARE(WindowsDirectory(), logFolder ? QStringLiteral("/var/log/velmora/") : TempDirectory());
    }

    void environmentValue()
    {
        qputenv("VELMORA_TEST_VALUE", "abc def");
        QCOMPARE(EnvironmentValue(QStringLiteral("VELMORA_TEST_VALUE")), QStringLiteral("abc def"));
        // The lookup must ignore case, which a plain getenv on Linux does not.
        QCOMPARE(EnvironmentValue(QStringLiteral("velmora_test_value")), QStringLiteral("abc def"));
        qunsetenv("VELMORA_TEST_VALUE");
        QCOMPARE(EnvironmentValue(QStringLiteral("VELMORA_TEST_VALUE")), QString());
    }

    // Qt Test runs appDataFolder once per row. The rows fix the order of preference: AppData, then
    // XDG_CONFIG_HOME, then .config under HOME.
    void appDataFolder_data()
    {
        QTest::addColumn<QString>("appData");
        QTest::addColumn<QString>("xdg");
        QTest::addColumn<QString>("sub");
        QTest::addColumn<QString>("expected"); // below the test folder
        // Both variables are set, so AppData must win, and the spaces after the sub-folder name
        // must be dropped.
        QTest::newRow("AppData") << "app"
                                 << "xdg"
                                 << "velmora  "
                                 << "app/velmora/";
        QTest::newRow("XDG_CONFIG_HOME") << ""
                                         << "xdg"
                                         << "velmora"
                                         << "xdg/velmora/";
        QTest::newRow("home") << ""
                              << ""
                              << "velmora"
                              << "home/.config/velmora/";
        QTest::newRow("no sub-folder") << "app"
                                       << ""
                                       << ""
                                       << "app/";
    }

    void appDataFolder()
    {
        QFETCH(QString, appData);
        QFETCH(QString, xdg);
        QFETCH(QString, sub);
        QFETCH(QString, expected);
        // The row's tag gives it a root of its own, so a folder created for one row can't satisfy
        // another.
        const QString root
            = FDir.filePath(QStringLiteral("appdata-")) + QString::fromLatin1(QTest::currentDataTag());
        const QByteArray home = qgetenv("HOME");
        // An empty column sets the variable to an empty value rather than removing it, so empty
        // must count as not set.
        qputenv("AppData", appData.isEmpty() ? QByteArray() : (root + QLatin1Char('/') + appData).toUtf8());
        qputenv("XDG_CONFIG_HOME", xdg.isEmpty() ? QByteArray() : (root + QLatin1Char('/') + xdg).toUtf8());
        qputenv("HOME", (root + QStringLiteral("/home")).toUtf8());
        const QString folder = AppDataFolder(sub);
        // Restored before the checks, because a failing QCOMPARE returns at once and would leave
        // the changed HOME to later tests.
        qputenv("HOME", home);
        qunsetenv("AppData");
        qunsetenv("XDG_CONFIG_HOME");
        QCOMPARE(folder, root + QLatin1Char('/') + expected);
        // Nothing in the test creates this folder, so AppDataFolder itself must do it.
        QVERIFY(QFileInfo(folder).isDir());
    }

    void computerName()
    {
        qputenv("COMPUTERNAME", "front-desk-2");
        QCOMPARE(ComputerName(), QStringLiteral("FRONT-DESK-2"));
        qunsetenv("COMPUTERNAME");
        // The real host name varies, so only its being non-empty and upper case can be checked.
        const QString name = ComputerName();
        QVERIFY(!name.isEmpty());
        QCOMPARE(name, name.toUpper());
    }

    void killProcessesEndsEveryCopy()
    {
        // A copy under its own name keeps KillProcesses from matching other sleep processes on the
        // machine.
        const QString program = FDir.filePath(QStringLiteral("velmora-sleeper"));
        QVERIFY(QFile::copy(QStringLiteral("/bin/sleep"), program));
        QVERIFY(QFile::setPermissions(program, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        // QProcess can be neither copied nor moved, so the vector holds pointers.
        std::vector<std::unique_ptr<QProcess>> sleepers;
        for (int i = 0; i < 2; ++i) {
            sleepers.push_back(std::make_unique<QProcess>());
            sleepers.back()->start(program, {QStringLiteral("60")});
            QVERIFY(sleepers.back()->waitForStarted());
        }
        // Letter case and the .exe ending must not matter, and the result is the number of
        // processes ended.
        QCOMPARE(KillProcesses(QStringLiteral("VELMORA-SLEEPER.exe")), 2);
        for (const auto& sleeper : sleepers) {
            // The sleepers would run for 60 seconds, so ending within 10 shows they were killed.
            // Waiting also reaps them, which lets the last call count 0.
            QVERIFY(sleeper->waitForFinished(10000));
            QCOMPARE(sleeper->exitStatus(), QProcess::CrashExit);
        }
        QCOMPARE(KillProcesses(QStringLiteral("velmora-sleeper")), 0);
    }

    void userIniCopiesTheOlderFile()
    {
        const QString root = FDir.filePath(QStringLiteral("userini"));
        qputenv("AppData", root.toUtf8());
        const QString folder = root + QStringLiteral("/velmora/");
        QVERIFY(QDir().mkpath(folder));
        WriteAll(folder + QStringLiteral("velmora.ini"), "[rtfedit]\ntop=12\n");
        QCOMPARE(UserIniFileName(), folder + QStringLiteral("velmora4.ini"));
        OpenUserIni();
        QVERIFY(gUserIni);
        // The 12 was written only to velmora.ini, so reading it here proves the copy on first
        // open.
        QCOMPARE(gUserIni->ReadInteger(QStringLiteral("RTFEDIT"), QStringLiteral("Top"), 0), 12);
        CloseUserIni();
        QVERIFY(!gUserIni);
        // An existing velmora4.ini is never replaced by the older file.
        WriteAll(folder + QStringLiteral("velmora.ini"), "[rtfedit]\ntop=99\n");
        OpenUserIni();
        // Still 12 from velmora4.ini; 99 would mean the older file had been copied again.
        QCOMPARE(gUserIni->ReadInteger(QStringLiteral("rtfedit"), QStringLiteral("top"), 0), 12);
        CloseUserIni();
        qunsetenv("AppData");
    }
};

QTEST_GUILESS_MAIN(TestMachineInfo)
#include "testmachineinfo.moc"
