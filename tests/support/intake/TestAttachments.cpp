#include "TestAttachments.h"

#include <QBuffer>

namespace vmr::testing {

QByteArray CipherBytes(const QByteArray& data, const intake::TCipherKey& key, bool encrypt)
{
    QByteArray in = data;
    QBuffer input(&in);
    input.open(QIODevice::ReadOnly);
    QByteArray out;
    QBuffer output(&out);
    output.open(QIODevice::WriteOnly);
    intake::CipherStream(input, output, key, encrypt);
    return out;
}

} // namespace vmr::testing
