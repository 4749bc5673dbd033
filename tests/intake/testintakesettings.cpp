/*
 * Checks where the attachment key is looked up, where a new key is saved and which texts are
 * refused as keys. The lookup depends on process-wide state: the --key-file setting, an
 * environment variable, the AppData folder and the ads.ini path. For this reason init points all
 * of it at a fresh temporary folder before each test, and cleanup resets the settings before that
 * folder goes. Tests write key files and an ads.ini through the helpers, call the lookup or
 * SaveAttachmentKey, and compare the key, its source text and the files on disk.
 */
#include "TestFiles.h"
#include "intake/AttachmentKeyStore.h"
#include "intake/IntakeErrors.h"
#include "intake/IntakeSettings.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <unistd.h>

using namespace vmr::intake;
using vmr::testing::FileMode;
using vmr::testing::ReadAll;
using vmr::testing::WriteAll;

namespace {

// One key per place the lookup knows, so that the key found names its place.
const QMap<QChar, QByteArray> PlaceKeys{
    {QLatin1Char('C'), "11111111111111111111111111111111"}, // --key-file
    {QLatin1Char('E'), "22222222222222222222222222222222"}, // environment
    {QLatin1Char('U'), "33333333333333333333333333333333"}, // the user's key file
    {QLatin1Char('F'), "44444444444444444444444444444444"}, // AttachmentKeyFile of ads.ini
    {QLatin1Char('A'), "55555555555555555555555555555555"}, // AttachmentKey of ads.ini
};

// Goes through the product's own parser, so tests compare parsed keys and not their spelling.
TCipherKey KeyOf(const QByteArray& digits)
{
    return ParseAttachmentKey(QString::fromLatin1(digits), QStringLiteral("test"));
}

// Key files as an administrator leaves them: readable by their owner only.
void WriteKey(const QString& path, const QByteArray& digits)
{
    // The key's folder may not exist yet, as with the user's file below appdata/velmora.
    QDir().mkpath(QFileInfo(path).absolutePath());
    // The newline at the end is deliberate: the lookup has to accept a file that ends with one.
    WriteAll(path, digits + "\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
}

} // namespace

class TestIntakeSettings : public QObject {
    Q_OBJECT

private:
    // Made anew by init for each test and each data row, so no key file is carried over to the
    // next.
    std::unique_ptr<QTemporaryDir> FDir;

    QString Path(const QString& name) const { return FDir->filePath(name); }
    // Must match the place the lookup derives from AppData, which init sets to the folder
    // "appdata" here.
    QString UserKey() const { return Path(QStringLiteral("appdata/velmora/attachment.key")); }

    void WriteAdsIni(const QString& lines)
    {
        // The section header is added here, so callers pass only the lines below it; an empty text
        // gives a section without entries.
        WriteAll(Path(QStringLiteral("etc/ads.ini")), QByteArray("[velmora]\n") + lines.toLatin1());
        // An ads.ini that holds a key must not be readable by others.
        QFile::setPermissions(
            Path(QStringLiteral("etc/ads.ini")), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup);
        // Comes last, so the file is complete and has its final mode when the lookup is told of
        // it.
        SetIntakeSettingsFile(Path(QStringLiteral("etc/ads.ini")));
    }

private slots:
    void init()
    {
        FDir = std::make_unique<QTemporaryDir>();
        QDir(FDir->path()).mkpath(QStringLiteral("etc"));
        // Keeps the tests away from the real key file of the person who runs them.
        qputenv("AppData", QFile::encodeName(Path(QStringLiteral("appdata"))));
        qunsetenv(AttachmentKeyVariable);
        SetAttachmentKeyFile(QString());
        SetIntakeSettingsFile(QString());
    }

    void cleanup()
    {
        // The settings are cleared while the folder still exists, so none of them is left pointing
        // at a deleted file.
        SetAttachmentKeyFile(QString());
        SetIntakeSettingsFile(QString());
        qunsetenv(AttachmentKeyVariable);
        FDir.reset();
    }

    // C --key-file, E environment, U the user's key file, F AttachmentKeyFile, A AttachmentKey.
    void precedence_data()
    {
        QTest::addColumn<QString>("places");
        QTest::addColumn<QChar>("found"); // '-': no key anywhere
        // This row and the next four each drop the strongest place of the row before, so together
        // they fix the whole order C, E, U, F, A.
        QTest::newRow("all") << QStringLiteral("CEUFA") << QChar(QLatin1Char('C'));
        QTest::newRow("environment over the user's file")
            << QStringLiteral("EUFA") << QChar(QLatin1Char('E'));
        QTest::newRow("user's file over ads.ini") << QStringLiteral("UFA") << QChar(QLatin1Char('U'));
        QTest::newRow("AttachmentKeyFile over AttachmentKey")
            << QStringLiteral("FA") << QChar(QLatin1Char('F'));
        QTest::newRow("AttachmentKey alone") << QStringLiteral("A") << QChar(QLatin1Char('A'));
        QTest::newRow("user's file alone") << QStringLiteral("U") << QChar(QLatin1Char('U'));
        QTest::newRow("none") << QString() << QChar(QLatin1Char('-'));
    }

    void precedence()
    {
        QFETCH(QString, places);
        QFETCH(QChar, found);
        QString adsIni;
        if (places.contains(QLatin1Char('C'))) {
            WriteKey(Path(QStringLiteral("given.key")), PlaceKeys[QLatin1Char('C')]);
            SetAttachmentKeyFile(Path(QStringLiteral("given.key")));
        }
        if (places.contains(QLatin1Char('E')))
            qputenv(AttachmentKeyVariable, PlaceKeys[QLatin1Char('E')]);
        if (places.contains(QLatin1Char('U'))) {
            WriteKey(UserKey(), PlaceKeys[QLatin1Char('U')]);
        }
        if (places.contains(QLatin1Char('F'))) {
            WriteKey(Path(QStringLiteral("etc/site.key")), PlaceKeys[QLatin1Char('F')]);
            // The name is relative while the file lies in etc, so the lookup must resolve it
            // against the folder of ads.ini.
            adsIni += QStringLiteral("AttachmentKeyFile=site.key\n");
        }
        if (places.contains(QLatin1Char('A')))
            adsIni
                += QStringLiteral("AttachmentKey=%1\n").arg(QString::fromLatin1(PlaceKeys[QLatin1Char('A')]));
        // Written in every row, so "none" means an ads.ini without key entries and not a missing
        // one.
        WriteAdsIni(adsIni);

        if (found == QLatin1Char('-')) {
            QVERIFY(AttachmentKeySource().isEmpty());
            QVERIFY(AttachmentKeyEnding().isEmpty());
            try {
                AttachmentKey();
                // Reached only if no exception came; without it a key found by mistake would go
                // unnoticed.
                QFAIL("a key was found");
            } catch (const ECipherException& e) {
                QVERIFY2(
                    e.Message().startsWith(QStringLiteral("no attachment key is configured; set it in the "
                                                          "Settings window")),
                    qPrintable(e.Message()));
                // The message must also give the full path where the user's key file is expected.
                QVERIFY(e.Message().contains(UserKey()));
            }
            return;
        }
        // Each place holds a different key, so equality shows which place won.
        QVERIFY(AttachmentKey() == KeyOf(PlaceKeys[found]));
        QVERIFY(!AttachmentKeySource().isEmpty());
        // Only the last four digits may be shown: the environment's key gives "…2222".
        QCOMPARE(AttachmentKeyEnding(), QStringLiteral("…") + QString::fromLatin1(PlaceKeys[found].right(4)));
        if (found == QLatin1Char('U'))
            QCOMPARE(AttachmentKeySource(), QStringLiteral("the key file ") + UserKey());
    }

    void saveTarget_data()
    {
        QTest::addColumn<QString>("adsIni");
        QTest::addColumn<bool>("sharedFolderWritable");
        QTest::addColumn<bool>("shared"); // saved to the installation's file
        QTest::newRow("no AttachmentKeyFile") << QString() << true << false;
        QTest::newRow("AttachmentKeyFile the user may replace")
            << QStringLiteral("AttachmentKeyFile=keys/site.key\n") << true << true;
        // The key file gets a folder of its own, so write access can be taken from it without
        // touching the folder of ads.ini.
        QTest::newRow("AttachmentKeyFile in a folder the user may not write")
            << QStringLiteral("AttachmentKeyFile=keys/site.key\n") << false << false;
    }

    // The key goes where the lookup finds it first, never readable by others, and an own
    // key file that would hide the installation's is gone.
    void saveTarget()
    {
        QFETCH(QString, adsIni);
        QFETCH(bool, sharedFolderWritable);
        QFETCH(bool, shared);
        // Permission bits do not stop root, so the save would succeed and the row would prove
        // nothing.
        if (!sharedFolderWritable && ::geteuid() == 0)
            QSKIP("root may write every folder");
        const QString sharedKey = Path(QStringLiteral("etc/keys/site.key"));
        // Both key files exist in every row, whether or not ads.ini names the shared one, so a
        // save always meets an older key.
        WriteKey(sharedKey, PlaceKeys[QLatin1Char('F')]);
        WriteKey(UserKey(), PlaceKeys[QLatin1Char('U')]);
        // Done after the key was written, because from here on no file can be created or replaced
        // in that folder.
        if (!sharedFolderWritable)
            QFile::setPermissions(QFileInfo(sharedKey).absolutePath(), QFile::ReadOwner | QFile::ExeOwner);
        WriteAdsIni(adsIni);

        // Given with a blank in front, in lower case and with a newline. It must be stored
        // trimmed, in upper case and with exactly one newline.
        const TKeyFileTarget target
            = SaveAttachmentKey(QStringLiteral(" 00112233445566778899aabbccddeeff\n"));
        // Access is given back before the checks: a failing check returns at once, and the
        // temporary folder could then not be removed.
        QFile::setPermissions(
            QFileInfo(sharedKey).absolutePath(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(target.Shared, shared);
        QCOMPARE(target.Path, shared ? sharedKey : UserKey());
        QCOMPARE(ReadAll(target.Path), QByteArray("00112233445566778899AABBCCDDEEFF\n"));
        // WriteKey left the shared file at 0600, so 0640 shows that saving sets the group's read
        // access itself.
        QCOMPARE(FileMode(target.Path), shared ? 0640 : 0600);
        // The user's file outranks AttachmentKeyFile in the lookup. Left in place, it would hide
        // the key just saved to the shared file.
        QCOMPARE(QFileInfo::exists(UserKey()), !shared);
        QVERIFY(AttachmentKey() == KeyOf("00112233445566778899AABBCCDDEEFF"));
        QCOMPARE(AttachmentKeyEnding(), QStringLiteral("…EEFF"));
    }

    void wrongKeyRefused_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("31 digits") << QStringLiteral("0123456789abcdef0123456789abcde");
        QTest::newRow("33 digits") << QStringLiteral("0123456789abcdef0123456789abcdef0");
        QTest::newRow("not hexadecimal") << QStringLiteral("0123456789abcdef0123456789abcdeg");
        // All 32 digits are there, but only blanks around a key are dropped, not one within it.
        QTest::newRow("inner blank") << QStringLiteral("0123456789abcdef 0123456789abcdef");
    }

    // A refused key writes nothing and keeps the key that was there.
    void wrongKeyRefused()
    {
        QFETCH(QString, text);
        WriteKey(UserKey(), PlaceKeys[QLatin1Char('U')]);
        try {
            SaveAttachmentKey(text);
            QFAIL("the key was saved");
        } catch (const ECipherException& e) {
            QVERIFY2(e.Message().endsWith(QStringLiteral("is not 32 hexadecimal digits")),
                qPrintable(e.Message()));
            // An error text may end up in logs or on screen, so it must not repeat the digits that
            // were typed.
            QVERIFY(!e.Message().contains(QStringLiteral("0123456789")));
        }
        QCOMPARE(ReadAll(UserKey()), PlaceKeys[QLatin1Char('U')] + "\n");
        // No second visible file, such as a half-finished save, may lie beside the key.
        QCOMPARE(QDir(QFileInfo(UserKey()).absolutePath()).entryList(QDir::Files),
            QStringList{QStringLiteral("attachment.key")});
    }
};

QTEST_GUILESS_MAIN(TestIntakeSettings)
#include "testintakesettings.moc"
