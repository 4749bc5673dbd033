// Attachment intake: decryption, then extraction of whatever it yields. The first byte
// picks the road: odd feeds the rest to the extraction directly, even decrypts it first.
// Besides crashes and hangs it stops on any file written outside the target folder.

#include "intake/Cipher.h"
#include "intake/IntakeErrors.h"
#include "intake/IntakeSettings.h"
#include "intake/TArchiveExtractor.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

using namespace vmr::intake;

namespace {

QTemporaryDir* gPlace;

QString Path(const char* name)
{
    return gPlace->filePath(QString::fromLatin1(name));
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    gPlace = new QTemporaryDir;
    qputenv(AttachmentKeyVariable, "000102030405060708090a0b0c0d0e0f");
    SetArchiveSizeLimit(8 << 20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    const bool direct = data[0] & 1;
    QFile input(Path("input"));
    if (!input.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    input.write(reinterpret_cast<const char*>(data + 1), qint64(size - 1));
    input.close();

    QString archive = Path("input");
    if (!direct) {
        archive = Path("temp.zip");
        try {
            DecryptFile(Path("input"), archive);
        } catch (const ECipherException&) {
            if (QFile::exists(archive))
                std::abort(); // a failed decryption must leave no output
            return 0;
        }
    }
    try {
        TArchiveExtractor extractor;
        extractor.OpenZip(archive, Path("target"), false);
        extractor.ExtractAll();
    } catch (const EZipError&) {
    }
    const QStringList expected{QStringLiteral("input"), QStringLiteral("target"), QStringLiteral("temp.zip")};
    for (const QString& name :
        QDir(gPlace->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        if (!expected.contains(name))
            std::abort(); // written outside the target folder
    QDir(Path("target")).removeRecursively();
    QFile::remove(Path("temp.zip"));
    return 0;
}
