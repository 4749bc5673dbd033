/*
 * Checks the attachment cipher from the inside out: its constant tables, single blocks, whole
 * files and finally the choice of the key. The table words are computed afresh from pi, and the
 * short form of the block function is compared with the one written as rounds. File tests go
 * either through CipherBytes with a key passed in, or through EncryptFile and DecryptFile, which
 * take the key from settings shared by the whole process. Failure cases check the message and also
 * what is left on disk.
 */
#include "TestAttachments.h"
#include "TestFiles.h"
#include "intake/BlowfishTables.h"
#include "intake/Cipher.h"
#include "intake/IntakeErrors.h"
#include "intake/IntakeSettings.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <sys/stat.h>

using namespace vmr::intake;
using vmr::testing::ReadAll;
using vmr::testing::WriteAll;

namespace {

const QString TestData = QStringLiteral(VELMORA_TEST_DATA "/intake/");
// Thirty-two hexadecimal digits, the length the key parser demands. The archive and attachment in
// the test data belong together under this key.
const QByteArray TestKeyText = "5f3c8a1e9b7d20c4e6a8f1b3d5c7e9a2";

// 16^exponent mod modulus.
quint64 PowerMod(quint64 exponent, quint64 modulus)
{
    // Repeated squaring: each set bit of the exponent multiplies in the current square. For 16^5
    // mod 7 the base runs 2, 4, 2 and the result 1, 2, 2, 4. The remainder of 1 matters for
    // modulus 1, which occurs at k = 0 and j = 1 and must give 0. The largest modulus used here is
    // 66630, whose square no longer fits 32 bits but is far within 64.
    quint64 result = 1 % modulus;
    quint64 base = 16 % modulus;
    for (; exponent; exponent >>= 1) {
        if (exponent & 1)
            result = result * base % modulus;
        base = base * base % modulus;
    }
    return result;
}

// Bailey-Borwein-Plouffe: the fractional part of 16^d * sum 16^-k / (8k + j).
long double BbpSeries(int j, quint64 d)
{
    // Only the fraction is wanted, so 16^(d-k) may be replaced by its remainder modulo 8k + j: the
    // difference adds whole numbers only.
    long double sum = 0;
    for (quint64 k = 0; k <= d; ++k) {
        sum += static_cast<long double>(PowerMod(d - k, 8 * k + j)) / (8 * k + j);
        // Dropping the whole part at each step keeps the sum below 1 and leaves the precision of
        // the type to the fraction.
        sum -= std::floor(sum);
    }
    // From here the powers of 16 are negative and the terms shrink quickly, so twenty are enough
    // for a 32-bit word. d is converted before the subtraction because d - k would wrap round in
    // unsigned arithmetic.
    for (quint64 k = d + 1; k <= d + 20; ++k)
        sum += std::pow(16.0L, static_cast<long double>(d) - k) / (8 * k + j);
    return sum - std::floor(sum);
}

// Hexadecimal digits d+1 to d+8 of pi after the point, as one word.
quint32 PiWord(quint64 d)
{
    // The four series combine to pi with the weights 4, -2, -1 and -1. The result may be negative
    // or above 1, and taking off its floor brings it back into the range from 0 up to 1.
    long double x = 4 * BbpSeries(1, d) - 2 * BbpSeries(4, d) - BbpSeries(5, d) - BbpSeries(6, d);
    x -= std::floor(x);
    // Multiplying by 2^32 moves eight hexadecimal digits before the point, and the conversion cuts
    // off the rest. PiWord(0) is 0x243F6A88, as pi is 3.243F6A88... in base 16.
    return quint32(x * 4294967296.0L);
}

// The global generator is seeded by the system, so the keys differ from run to run.
TCipherKey RandomKey()
{
    TCipherKey key;
    for (auto& byte : key)
        byte = quint8(QRandomGenerator::global()->bounded(256));
    return key;
}

QByteArray RandomBytes(qsizetype size)
{
    // The buffer starts with undefined content, which is fine because the loop writes every byte.
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes)
        byte = char(QRandomGenerator::global()->bounded(256));
    return bytes;
}

QByteArray Transform(const QByteArray& data, bool encrypt, const TCipherKey& key)
{
    return vmr::testing::CipherBytes(data, key, encrypt);
}

const TCipherKey& TestKey()
{
    // Parsed at the first call rather than before main, so an error from the parser would appear
    // in the test that asked for the key.
    static const TCipherKey key
        = ParseAttachmentKey(QString::fromLatin1(TestKeyText), QStringLiteral("test"));
    return key;
}

} // namespace

class TestCipher : public QObject {
    Q_OBJECT

    // The user's own key file is looked for here, not in the home folder.
    QTemporaryDir FAppData;

private slots:
    // Set once, ahead of all tests, so that no key lookup can reach a file of the person running
    // them.
    void initTestCase() { qputenv("AppData", QFile::encodeName(FAppData.path())); }

    // Qt Test calls this before each test function and each data row. keySetting changes all three
    // settings for the whole process; without the reset, its last row would decide which key the
    // next DecryptFile finds.
    void init()
    {
        SetAttachmentKeyFile(QString());
        SetIntakeSettingsFile(QString());
        qputenv(AttachmentKeyVariable, TestKeyText);
    }

    void initialTablesAreTheDigitsOfPi()
    {
        // The tables are one continuous run of digits, eight to a word: 18 words of P, then four
        // boxes of 256. The first word of box 1 is therefore word 18 + 256 = 274 and starts at
        // digit offset 2192.
        for (int i = 0; i < 18; ++i)
            QCOMPARE(BlowfishInitialP[i], PiWord(8 * quint64(i)));
        for (int box = 0; box < 4; ++box)
            for (int j = 0; j < 256; ++j)
                QCOMPARE(BlowfishInitialS[box][j], PiWord(8 * quint64(18 + 256 * box + j)));
    }

    // The short form of CipherBlock must equal the rounds, for keys as for blocks.
    void shortFormEqualsRounds()
    {
        for (int round = 0; round < 300; ++round) {
            const TCipherContext context = InitCipherContext(RandomKey());
            for (int i = 0; i < 20; ++i) {
                TCipherBlockBytes block;
                const QByteArray bytes = RandomBytes(8);
                std::copy(bytes.begin(), bytes.end(), block.begin());
                // Each direction starts from the same original block, so a fault in one cannot
                // hide behind the other.
                for (const bool encrypt : {true, false}) {
                    TCipherBlockBytes quick = block;
                    TCipherBlockBytes rounds = block;
                    CipherBlock(context, quick, encrypt);
                    CipherBlockRounds(context, rounds, encrypt);
                    QCOMPARE(quick, rounds);
                    // Both calls pass the same direction: the test demands that each direction
                    // undo itself, not merely that one undo the other.
                    CipherBlockRounds(context, rounds, encrypt);
                    QCOMPARE(rounds, block); // twice gives the block back
                }
            }
        }
    }

    void encryptedFileShape_data()
    {
        QTest::addColumn<int>("plainSize");
        QTest::addColumn<int>("encryptedSize");
        // The encrypted size is the next multiple of 8 above the plain size, never the plain size
        // itself, because the final block must have room for its count. So 7 bytes fit one block,
        // while 8 bytes need a second that carries no data.
        QTest::newRow("empty") << 0 << 8;
        QTest::newRow("one byte") << 1 << 8;
        QTest::newRow("7 bytes") << 7 << 8;
        QTest::newRow("8 bytes") << 8 << 16;
        QTest::newRow("13 bytes") << 13 << 16;
        QTest::newRow("16 bytes") << 16 << 24;
        // 21 bytes over a mebibyte are two whole blocks and 5 bytes, which take three blocks,
        // hence 24.
        QTest::newRow("beyond the buffer") << (1 << 20) + 21 << (1 << 20) + 24;
    }

    void encryptedFileShape()
    {
        QFETCH(int, plainSize);
        QFETCH(int, encryptedSize);
        const QByteArray plain = RandomBytes(plainSize);
        const QByteArray encrypted = Transform(plain, true, TestKey());
        QCOMPARE(encrypted.size(), encryptedSize);
        QCOMPARE(Transform(encrypted, false, TestKey()), plain);

        // The count of the final block, visible once the block is decrypted alone.
        TCipherBlockBytes last;
        // Blocks are encrypted independently of each other, so the last one can be taken out and
        // decrypted without those before it.
        std::copy(encrypted.end() - 8, encrypted.end(), last.begin());
        CipherBlock(InitCipherContext(TestKey()), last, false);
        // The last byte holds the number of data bytes in the block, 0 to 7. For 13 plain bytes it
        // is 5, and the block starts with those 5 bytes. For a multiple of 8 it is 0, and the
        // comparison below is between two empty arrays.
        QCOMPARE(int(last[7]), plainSize % 8);
        QCOMPARE(QByteArray(reinterpret_cast<const char*>(last.data()), plainSize % 8),
            plain.right(plainSize % 8));
    }

    void equalBlocksEncryptEqually()
    {
        const QByteArray block = RandomBytes(8);
        // The repeated block has to start at a multiple of 8 to be encrypted as a unit; the random
        // block between them puts it at 16. Equal results show that neither the position nor the
        // preceding block enters the cipher.
        const QByteArray encrypted = Transform(block + RandomBytes(8) + block, true, TestKey());
        QCOMPARE(encrypted.mid(0, 8), encrypted.mid(16, 8));
        QVERIFY(encrypted.mid(0, 8) != block);
    }

    void bytesAfterTheLastWholeBlockAreIgnored()
    {
        const QByteArray plain = RandomBytes(11);
        const QByteArray encrypted = Transform(plain, true, TestKey());
        QCOMPARE(encrypted.size(), 16);
        // Four added bytes make 20, which is two whole blocks and a remainder. The count must
        // still be read from the block that ends at 16, not from the end of the file.
        QCOMPARE(Transform(encrypted + "\x01\x02\x03\x04", false, TestKey()), plain);
    }

    // An attachment made by a sender outside this project decrypts to its archive, and
    // the encrypt direction makes the same file.
    void senderFileRoundTrip()
    {
        QTemporaryDir dir;
        const QString archive = dir.filePath(QStringLiteral("temp.zip"));
        DecryptFile(TestData + QStringLiteral("reports.bfe"), archive);
        QCOMPARE(ReadAll(archive), ReadAll(TestData + QStringLiteral("reports.zip")));
        const QString attachment = dir.filePath(QStringLiteral("again.bfe"));
        // Comparing whole files also covers any unused bytes of the final block, which decryption
        // drops and the round trip alone would not show.
        EncryptFile(archive, attachment);
        QCOMPARE(ReadAll(attachment), ReadAll(TestData + QStringLiteral("reports.bfe")));
    }

    void decryptionFailures_data()
    {
        QTest::addColumn<QByteArray>("input");
        QTest::addColumn<QString>("message");
        const QByteArray sender = ReadAll(TestData + QStringLiteral("reports.bfe"));
        // A final block made by hand with a count of 8, one more than can occur, and then
        // encrypted so that decryption comes upon that count.
        TCipherBlockBytes overCount{};
        overCount[7] = 8;
        CipherBlock(InitCipherContext(TestKey()), overCount, true);
        const QByteArray badCount(reinterpret_cast<const char*>(overCount.data()), 8);
        QTest::newRow("empty") << QByteArray() << QStringLiteral("Decryption error- Invalid file format");
        QTest::newRow("7 bytes") << sender.left(7) << QStringLiteral("Decryption error- Invalid file format");
        // Two good blocks come first, so the bad count turns up only after data that decrypts
        // normally.
        QTest::newRow("count above 7")
            << sender.left(16) + badCount << QStringLiteral("Decryption error- Invalid file format");
    }

    // Whatever fails, no output is left behind and the input stays as it was.
    void decryptionFailures()
    {
        QFETCH(QByteArray, input);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString in = dir.filePath(QStringLiteral("in.bfe"));
        const QString out = dir.filePath(QStringLiteral("temp.zip"));
        WriteAll(in, input);
        // An output file from before must disappear as well, or a caller could take the old
        // archive for the result of this call.
        WriteAll(out, "an older archive");
        try {
            DecryptFile(in, out);
            // Reached only if nothing was thrown; QFAIL then leaves the test function.
            QFAIL("no error raised");
        } catch (const ECipherException& e) {
            QCOMPARE(e.Message(), message);
        }
        QVERIFY(!QFile::exists(out));
        QCOMPARE(ReadAll(in), input);
    }

    void unopenableFiles()
    {
        QTemporaryDir dir;
        const QString out = dir.filePath(QStringLiteral("temp.zip"));
        try {
            DecryptFile(dir.filePath(QStringLiteral("missing.bfe")), out);
            QFAIL("no error raised");
        } catch (const ECipherException& e) {
            QCOMPARE(e.Message(), QStringLiteral("Decryption error- No such file or directory"));
        }
        QVERIFY(!QFile::exists(out));

        try {
            // Here the input is good and the folder for the output is missing; the message has the
            // same form as for a missing input.
            DecryptFile(
                TestData + QStringLiteral("reports.bfe"), dir.filePath(QStringLiteral("none/temp.zip")));
            QFAIL("no error raised");
        } catch (const ECipherException& e) {
            QCOMPARE(e.Message(), QStringLiteral("Decryption error- No such file or directory"));
        }

        // Writing into the input would destroy it, and so would erasing the output.
        const QString in = dir.filePath(QStringLiteral("in.bfe"));
        // The test works on a copy, because a failure here would overwrite the input.
        QVERIFY(QFile::copy(TestData + QStringLiteral("reports.bfe"), in));
        QVERIFY(QFile::link(in, dir.filePath(QStringLiteral("alias.zip"))));
        // The second output is a link to the input. Its path differs as text, so comparing the two
        // names would not reveal that they are the same file.
        for (const QString& output : {in, dir.filePath(QStringLiteral("alias.zip"))}) {
            QVERIFY_THROWS_EXCEPTION(ECipherException, DecryptFile(in, output));
            QCOMPARE(ReadAll(in), ReadAll(TestData + QStringLiteral("reports.bfe")));
        }
    }

    void keySetting_data()
    {
        QTest::addColumn<QByteArray>("environment");
        QTest::addColumn<QString>("iniText"); // ads.ini beside a key file "site.key"
        QTest::addColumn<QString>("explicitFile"); // "site.key" or nothing
        QTest::addColumn<QString>("error"); // the start of the message, empty: success
        QTest::addColumn<int>("mode"); // of the key file and ads.ini
        const QString good = QString::fromLatin1(TestKeyText);
        // A well-formed key that does not belong to the test file. Rows that offer both keys
        // succeed only if the right source takes precedence.
        const QString other = QStringLiteral("00112233445566778899AABBCCDDEEFF");
        QTest::newRow("environment") << TestKeyText << QString() << QString() << QString() << 0600;
        QTest::newRow("ads.ini") << QByteArray() << QStringLiteral("[velmora]\nAttachmentKey=%1\n").arg(good)
                                 << QString() << QString() << 0600;
        // Group and key name are written in other cases than in the row above, and the file name
        // is relative, so it has to be looked up beside ads.ini.
        QTest::newRow("ads.ini names a key file")
            << QByteArray() << QStringLiteral("[VELMORA]\nattachmentkeyfile=site.key\n") << QString()
            << QString() << 0600;
        QTest::newRow("environment before ads.ini")
            << TestKeyText << QStringLiteral("[velmora]\nAttachmentKey=%1\n").arg(other) << QString()
            << QString() << 0600;
        QTest::newRow("explicit key file first")
            << other.toLatin1() << QString() << QStringLiteral("site.key") << QString() << 0600;
        // An empty value counts as no key at all, not as a malformed one.
        QTest::newRow("none") << QByteArray() << QStringLiteral("[velmora]\nAttachmentKey=\n") << QString()
                              << QStringLiteral("Decryption error- no attachment key is configured") << 0600;
        QTest::newRow("too short") << QByteArray("5f3c8a1e9b7d20c4e6a8f1b3d5c7e9") << QString() << QString()
                                   << QStringLiteral(
                                          "Decryption error- the attachment key in the environment "
                                          "variable VELMORA_ATTACHMENT_KEY is not 32 hexadecimal digits")
                                   << 0600;
        // The length is right and only the last two characters are wrong, so counting characters
        // would not be enough.
        QTest::newRow("not hexadecimal")
            << QByteArray() << QStringLiteral("[velmora]\nAttachmentKey=5f3c8a1e9b7d20c4e6a8f1b3d5c7e9zz\n")
            << QString() << QStringLiteral("Decryption error- the attachment key in ") << 0600;
        // A key file named explicitly but absent is an error in its own right; the message differs
        // from the one for no key configured.
        QTest::newRow("missing key file")
            << QByteArray() << QString() << QStringLiteral("nothing.key")
            << QStringLiteral("Decryption error- the attachment key cannot be read") << 0600;
        // Reading by the group is allowed. The rows below show that a permission for all other
        // users is not.
        QTest::newRow("group may read the key file")
            << QByteArray() << QString() << QStringLiteral("site.key") << QString() << 0640;
        QTest::newRow("key file readable by others")
            << QByteArray() << QString() << QStringLiteral("site.key")
            << QStringLiteral("Decryption error- the attachment key file %DIR%/site.key can be read by every "
                              "user of this machine (mode 644); make it readable only by its owner and "
                              "group: chmod 640 %DIR%/site.key")
            << 0644;
        // Mode 602 lets others write but not read, and is refused with the same wording. ads.ini
        // has this mode too, but the message names the key file, which is where the key is.
        QTest::newRow("ads.ini names a key file others may change")
            << QByteArray() << QStringLiteral("[velmora]\nAttachmentKeyFile=site.key\n") << QString()
            << QStringLiteral("Decryption error- the attachment key file %DIR%/site.key can be read by every "
                              "user of this machine (mode 602)")
            << 0602;
        QTest::newRow("key in an ads.ini others may read")
            << QByteArray() << QStringLiteral("[velmora]\nAttachmentKey=%1\n").arg(good) << QString()
            << QStringLiteral(
                   "Decryption error- the attachment key in %DIR%/ads.ini can be read by every user "
                   "of this machine (mode 644); move it into a key file named by "
                   "AttachmentKeyFile")
            << 0644;
    }

    // The key decides the result; a missing or bad one writes nothing and never shows up
    // in the message.
    void keySetting()
    {
        QFETCH(QByteArray, environment);
        QFETCH(QString, iniText);
        QFETCH(QString, explicitFile);
        QFETCH(QString, error);
        QFETCH(int, mode);
        QTemporaryDir dir;
        error.replace(QStringLiteral("%DIR%"), dir.path());
        // The key file ends in a newline, as an editor leaves it, and the key must be accepted all
        // the same.
        WriteAll(dir.filePath(QStringLiteral("site.key")), TestKeyText + "\n");
        // The mode is set explicitly because the one given at creation depends on the umask of the
        // process.
        QVERIFY(::chmod(QFile::encodeName(dir.filePath(QStringLiteral("site.key"))).constData(), mode_t(mode))
            == 0);
        // init has just put the good key into the environment, so a row without one must remove it
        // for the other sources to count.
        if (environment.isEmpty())
            qunsetenv(AttachmentKeyVariable);
        else
            qputenv(AttachmentKeyVariable, environment);
        // Rows without an ads.ini pass a null string; then no file is written and the path cleared
        // by init stays cleared.
        if (!iniText.isNull()) {
            WriteAll(dir.filePath(QStringLiteral("ads.ini")), iniText.toLatin1());
            QVERIFY(
                ::chmod(QFile::encodeName(dir.filePath(QStringLiteral("ads.ini"))).constData(), mode_t(mode))
                == 0);
            SetIntakeSettingsFile(dir.filePath(QStringLiteral("ads.ini")));
        }
        if (!explicitFile.isEmpty())
            SetAttachmentKeyFile(dir.filePath(explicitFile));

        const QString out = dir.filePath(QStringLiteral("temp.zip"));
        try {
            DecryptFile(TestData + QStringLiteral("reports.bfe"), out);
            // Inside the try, so a row that expects an error fails here when none is raised,
            // showing the message it waited for.
            QVERIFY2(error.isEmpty(), qPrintable(error));
            QCOMPARE(ReadAll(out), ReadAll(TestData + QStringLiteral("reports.zip")));
        } catch (const ECipherException& e) {
            // Every text starts with the empty string, so the second condition is needed to fail a
            // success row that throws.
            QVERIFY2(e.Message().startsWith(error) && !error.isEmpty(), qPrintable(e.Message()));
            // The first 30 digits are common to the good key, the shortened one and the one ending
            // in "zz", so this one search covers all three, in either case of letters.
            QVERIFY(
                !e.Message().contains(QStringLiteral("5f3c8a1e9b7d20c4e6a8f1b3d5c7e9"), Qt::CaseInsensitive));
            QVERIFY(!QFile::exists(out));
        }
    }
};

QTEST_GUILESS_MAIN(TestCipher)
#include "testcipher.moc"
