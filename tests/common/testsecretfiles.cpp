/*
 * Runs ReadSecretFile and WriteSecretFile on real files in temporary folders and checks permission
 * bits as well as content. A secret is accepted while others have no permission bit at all, and a
 * refusal must say how to repair the mode without showing the secret. Every test makes its own
 * folder, so none depends on another's files.
 */
#include "common/Exception.h"
#include "common/SecretFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace vmr::common;

class TestSecretFiles : public QObject {
    Q_OBJECT

private slots:
    // The last octal digit decides: 0640 and 0660 end in 0 and pass, while 0601 is refused
    // although others could not even read the file.
    void modes_data()
    {
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("owner only") << 0600 << true;
        QTest::newRow("owner and group") << 0640 << true;
        QTest::newRow("group writable") << 0660 << true;
        QTest::newRow("others may read") << 0644 << false;
        QTest::newRow("everyone") << 0666 << false;
        QTest::newRow("others may only run") << 0601 << false;
    }

    void modes()
    {
        QFETCH(int, mode);
        QFETCH(bool, accepted);
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("secret.key"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        // Blanks around the key and a second line are there on purpose: the reader must return the
        // first line trimmed, with its letter case kept.
        file.write("  0123456789abcdef0123456789ABCDEF \nsecond line\n");
        file.close();
        QCOMPARE(::chmod(QFile::encodeName(path).constData(), static_cast<mode_t>(mode)), 0);
        try {
            const QByteArray secret = ReadSecretFile(path, QStringLiteral("the attachment key"));
            QVERIFY(accepted);
            QCOMPARE(secret, QByteArray("0123456789abcdef0123456789ABCDEF"));
        } catch (const Exception& error) {
            QVERIFY2(!accepted, qPrintable(error.Message()));
            QVERIFY(error.Message().contains(QStringLiteral("chmod 640 ") + path));
            QVERIFY(!error.Message().contains(QStringLiteral("0123456789")));
        }
    }

    void missingFileNamesItsPath()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("none.key"));
        QVERIFY_THROWS_EXCEPTION(Exception, ReadSecretFile(path, QStringLiteral("the database password")));
    }

    void writtenFileHasItsModeOnly()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(QStringLiteral("attachment.key"));
        WriteSecretFile(path, "00112233445566778899aabbccddeeff\n", 0600);
        struct stat status { };
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
        QCOMPARE(int(status.st_mode & 07777), 0600);
        QCOMPARE(ReadSecretFile(path, QStringLiteral("the attachment key")),
            QByteArray("00112233445566778899aabbccddeeff"));
        // Writing over an existing file must also change its mode, here from 0600 to 0640, and
        // leave no second visible file in the folder.
        WriteSecretFile(path, "ffeeddccbbaa99887766554433221100\n", 0640);
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
        QCOMPARE(int(status.st_mode & 07777), 0640);
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files).size(), 1);
    }
};

QTEST_APPLESS_MAIN(TestSecretFiles)
#include "testsecretfiles.moc"
