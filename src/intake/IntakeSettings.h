#pragma once

#include "intake/Cipher.h"

#include <QString>

namespace vmr::intake {

// The attachment key is a setting of the installation, never part of the program. It is
// looked for, first found wins, in:
//   1. the key file given with SetAttachmentKeyFile (the tool's --key-file);
//   2. the environment variable VELMORA_ATTACHMENT_KEY (automation);
//   3. the user's own key file, UserAttachmentKeyFile(), when it exists;
//   4. the installation settings file given with SetIntakeSettingsFile ("ads.ini"),
//      section [velmora]: the key file named by AttachmentKeyFile (relative to the folder
//      of ads.ini), else AttachmentKey.
// The value is 32 hexadecimal digits. It is read at each use and never logged or shown. A
// key file, and an ads.ini holding AttachmentKey, must give no permission to "others"
// (0600, or 0640 with a group such as velmora); otherwise the key is refused with how to
// fix it.
void SetAttachmentKeyFile(const QString& path);
void SetIntakeSettingsFile(const QString& adsIniPath);
inline constexpr const char* AttachmentKeyVariable = "VELMORA_ATTACHMENT_KEY";

inline constexpr const char* UserKeyFileName = "attachment.key";

// "<AppData>/velmora/attachment.key"; empty when that folder cannot be made.
QString UserAttachmentKeyFile();
// The file AttachmentKeyFile of ads.ini names, as a path; empty when it names none.
QString InstallationAttachmentKeyFile();
// Where AttachmentKey() takes the key from ("the key file ...", "the environment variable
// ..."), without reading or checking it; empty when no key is set anywhere.
QString AttachmentKeySource();

// Raises ECipherException naming where the key was looked for (never the value) when it is
// missing or malformed.
TCipherKey AttachmentKey();

// 32 hexadecimal digits, blanks around them ignored; source names the setting in messages.
TCipherKey ParseAttachmentKey(const QString& text, const QString& source);

// Bytes one archive may unpack to in all; ArchiveSizeLimit in [velmora] of ads.ini, in
// megabytes, else 1 GiB. Set explicitly (tests, tools) it overrides the file.
inline constexpr qint64 DefaultArchiveSizeLimit = qint64(1) << 30;
qint64 ArchiveSizeLimit();
void SetArchiveSizeLimit(qint64 bytes);

} // namespace vmr::intake
