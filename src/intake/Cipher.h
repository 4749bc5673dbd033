#pragma once

#include <QString>
#include <QtGlobal>
#include <array>

class QIODevice;

namespace vmr::intake {

using TCipherKey = std::array<quint8, 16>;
// One block as it lies in the file; its two words are read little-endian.
using TCipherBlockBytes = std::array<quint8, 8>;

struct TCipherContext {
    std::array<quint32, 18> P;
    std::array<std::array<quint32, 256>, 4> S;
};

// The key schedule: pi tables, key bytes XORed into P (big-endian), then P and the S-boxes
// replaced by successive encryptions of a zero block.
TCipherContext InitCipherContext(const TCipherKey& key);

// Transforms one block in place. Every F value is applied an even number of times, so the
// block is XORed with the same two words in both directions (see CipherBlockRounds).
void CipherBlock(const TCipherContext& context, TCipherBlockBytes& block, bool encrypt);

// The round-by-round form of CipherBlock (F always taken of the words as they were on
// entry), kept as the reference the short form is proven against.
void CipherBlockRounds(const TCipherContext& context, TCipherBlockBytes& block, bool encrypt);

// Transforms the input from its position to its end into the output. The encrypted form
// ends with a block whose byte 7 holds the count of plain bytes it carries (0 to 7).
// Raises ECipherException "Invalid file format" for a short input or a final block whose
// count is above 7, and ECipherException with the device's message when reading or
// writing fails. The input must be a random-access device.
void CipherStream(QIODevice& input, QIODevice& output, const TCipherKey& key, bool encrypt);

// Opens the input for reading, creates or empties the output, runs CipherStream and closes
// both whatever happens. Raises ECipherException with the platform's message when a file
// cannot be opened, and refuses an output that is the input file itself.
void CipherFile(const QString& inputPath, const QString& outputPath, const TCipherKey& key, bool encrypt);

// CipherFile with the installation's AttachmentKey. On any failure the output is deleted
// and ECipherException "Decryption error- " + reason is raised; the input is never changed.
void DecryptFile(const QString& inputPath, const QString& outputPath);

// The sender's direction, with the same rules ("Encryption error- " + reason).
void EncryptFile(const QString& inputPath, const QString& outputPath);

} // namespace vmr::intake
