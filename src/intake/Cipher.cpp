#include "intake/Cipher.h"

#include "intake/BlowfishTables.h"
#include "intake/IntakeErrors.h"
#include "intake/IntakeSettings.h"

#include <QFile>
#include <cstring>
#include <filesystem>
#include <vector>

namespace vmr::intake {

namespace {

constexpr qint64 BufferSize = 1 << 20; // a multiple of the block size

QString InvalidFileFormat()
{
    return QStringLiteral("Invalid file format");
}

quint32 ReadWord(const quint8* bytes)
{
    return quint32(bytes[0]) | quint32(bytes[1]) << 8 | quint32(bytes[2]) << 16 | quint32(bytes[3]) << 24;
}

void WriteWord(quint8* bytes, quint32 word)
{
    bytes[0] = quint8(word);
    bytes[1] = quint8(word >> 8);
    bytes[2] = quint8(word >> 16);
    bytes[3] = quint8(word >> 24);
}

quint32 F(const TCipherContext& context, quint32 x)
{
    return ((context.S[0][x >> 24] + context.S[1][(x >> 16) & 0xFF]) ^ context.S[2][(x >> 8) & 0xFF])
        + context.S[3][x & 0xFF];
}

// The two words every block is XORed with under this context, as 8 bytes in file order.
TCipherBlockBytes BlockMask(const TCipherContext& context)
{
    quint32 even = 0;
    quint32 odd = 0;
    for (int i = 0; i < 18; i += 2) {
        even ^= context.P[i];
        odd ^= context.P[i + 1];
    }
    TCipherBlockBytes mask;
    WriteWord(mask.data(), even);
    WriteWord(mask.data() + 4, odd);
    return mask;
}

// length is a multiple of 8; whole words keep decryption close to the speed of a copy.
void XorBlocks(quint8* data, qint64 length, const TCipherBlockBytes& mask)
{
    quint64 word;
    std::memcpy(&word, mask.data(), 8);
    for (qint64 i = 0; i < length; i += 8) {
        quint64 value;
        std::memcpy(&value, data + i, 8);
        value ^= word;
        std::memcpy(data + i, &value, 8);
    }
}

// Reads exactly length bytes; a short read means the file is not what it claims to be.
void ReadExactly(QIODevice& input, char* data, qint64 length)
{
    qint64 done = 0;
    while (done < length) {
        const qint64 got = input.read(data + done, length - done);
        if (got < 0)
            throw ECipherException(input.errorString());
        if (got == 0)
            throw ECipherException(InvalidFileFormat());
        done += got;
    }
}

void WriteAll(QIODevice& output, const char* data, qint64 length)
{
    if (output.write(data, length) != length)
        throw ECipherException(output.errorString());
}

bool SameFile(const QString& a, const QString& b)
{
    std::error_code error;
    return std::filesystem::equivalent(
        std::filesystem::path(a.toStdU16String()), std::filesystem::path(b.toStdU16String()), error);
}

void TransformFile(const QString& inputPath, const QString& outputPath, bool encrypt, const QString& prefix)
{
    // Emptying the output would destroy the input, and erasing it after a failure too.
    if (SameFile(inputPath, outputPath))
        throw ECipherException(prefix + QStringLiteral("the output file is the input file"));
    try {
        CipherFile(inputPath, outputPath, AttachmentKey(), encrypt);
        return;
    } catch (const common::Exception& e) {
        QFile::remove(outputPath);
        throw ECipherException(prefix + e.Message());
    } catch (const std::exception& e) {
        QFile::remove(outputPath);
        throw ECipherException(prefix + QString::fromLocal8Bit(e.what()));
    }
}

} // namespace

TCipherContext InitCipherContext(const TCipherKey& key)
{
    TCipherContext context{BlowfishInitialP, BlowfishInitialS};
    for (std::size_t i = 0; i < context.P.size(); ++i) {
        const std::size_t k = (i * 4) % key.size();
        context.P[i] ^= quint32(key[k]) << 24 | quint32(key[k + 1]) << 16 | quint32(key[k + 2]) << 8
            | quint32(key[k + 3]);
    }
    TCipherBlockBytes block{};
    auto next = [&](quint32& first, quint32& second) {
        CipherBlock(context, block, true);
        first = ReadWord(block.data());
        second = ReadWord(block.data() + 4);
    };
    for (std::size_t i = 0; i < context.P.size(); i += 2)
        next(context.P[i], context.P[i + 1]);
    for (auto& box : context.S)
        for (std::size_t j = 0; j < box.size(); j += 2)
            next(box[j], box[j + 1]);
    return context;
}

void CipherBlock(const TCipherContext& context, TCipherBlockBytes& block, bool /*encrypt*/)
{
    const TCipherBlockBytes mask = BlockMask(context);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] ^= mask[i];
}

void CipherBlockRounds(const TCipherContext& context, TCipherBlockBytes& block, bool encrypt)
{
    quint32 word0 = ReadWord(block.data());
    quint32 word1 = ReadWord(block.data() + 4);
    const quint32 f0 = F(context, word0);
    const quint32 f1 = F(context, word1);
    const auto& P = context.P;
    if (encrypt) {
        word0 ^= P[0];
        for (int i = 1; i <= 15; i += 2) {
            word1 ^= P[i] ^ f0;
            word0 ^= P[i + 1] ^ f1;
        }
        word1 ^= P[17];
    } else {
        word1 ^= P[17];
        for (int i = 16; i >= 2; i -= 2) {
            word0 ^= P[i] ^ f1;
            word1 ^= P[i - 1] ^ f0;
        }
        word0 ^= P[0];
    }
    WriteWord(block.data(), word0);
    WriteWord(block.data() + 4, word1);
}

void CipherStream(QIODevice& input, QIODevice& output, const TCipherKey& key, bool encrypt)
{
    if (input.isSequential())
        throw ECipherException(QStringLiteral("The input is not a file"));
    const TCipherBlockBytes mask = BlockMask(InitCipherContext(key));
    const qint64 size = qMax<qint64>(0, input.size() - input.pos());
    const qint64 blocks = size / 8;
    qint64 dataBlocks = encrypt ? blocks : blocks - 1;

    std::vector<quint8> buffer(std::size_t(qMin<qint64>(BufferSize, qMax<qint64>(dataBlocks, 1) * 8)));
    char* data = reinterpret_cast<char*>(buffer.data());
    while (dataBlocks > 0) {
        const qint64 length = qMin<qint64>(qint64(buffer.size()), dataBlocks * 8);
        ReadExactly(input, data, length);
        XorBlocks(buffer.data(), length, mask);
        WriteAll(output, data, length);
        dataBlocks -= length / 8;
    }

    TCipherBlockBytes last{};
    char* lastData = reinterpret_cast<char*>(last.data());
    if (encrypt) {
        const quint8 count = quint8(size % 8);
        ReadExactly(input, lastData, count);
        last[7] = count;
        XorBlocks(last.data(), 8, mask);
        WriteAll(output, lastData, 8);
    } else {
        ReadExactly(input, lastData, 8);
        XorBlocks(last.data(), 8, mask);
        // The encryptor never writes a count above 7; such a block is not ours to guess at.
        if (last[7] > 7)
            throw ECipherException(InvalidFileFormat());
        WriteAll(output, lastData, last[7]);
    }
}

void CipherFile(const QString& inputPath, const QString& outputPath, const TCipherKey& key, bool encrypt)
{
    if (SameFile(inputPath, outputPath))
        throw ECipherException(QStringLiteral("the output file is the input file"));
    QFile input(inputPath);
    if (!input.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw ECipherException(input.errorString());
    QFile output(outputPath);
    if (!output.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Unbuffered))
        throw ECipherException(output.errorString());
    CipherStream(input, output, key, encrypt);
    if (!output.flush())
        throw ECipherException(output.errorString());
    output.close();
    if (output.error() != QFileDevice::NoError)
        throw ECipherException(output.errorString());
}

void DecryptFile(const QString& inputPath, const QString& outputPath)
{
    TransformFile(inputPath, outputPath, false, QStringLiteral("Decryption error- "));
}

void EncryptFile(const QString& inputPath, const QString& outputPath)
{
    TransformFile(inputPath, outputPath, true, QStringLiteral("Encryption error- "));
}

} // namespace vmr::intake
