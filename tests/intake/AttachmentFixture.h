#pragma once

// Attachments as a sender makes them, under the test key the tests set for the program.

#include "TestAttachments.h"
#include "ZipFixture.h"
#include "intake/IntakeSettings.h"

namespace vmr::testing {

inline const QByteArray TestAttachmentKey = "5F3C8A1E9B7D20C4E6A8F1B3D5C7E9A2";

// One report zipped and encrypted.
inline QByteArray SealedReport(const QByteArray& reportName, const QByteArray& content)
{
    return CipherBytes(MakeZip({{reportName, content}}),
        intake::ParseAttachmentKey(QString::fromLatin1(TestAttachmentKey), QString()), true);
}

} // namespace vmr::testing
