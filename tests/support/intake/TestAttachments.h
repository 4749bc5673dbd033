#pragma once

#include "intake/Cipher.h"

#include <QByteArray>

namespace vmr::testing {

// The data run through the attachment cipher in memory.
QByteArray CipherBytes(const QByteArray& data, const intake::TCipherKey& key, bool encrypt);

} // namespace vmr::testing
