#pragma once

#include <QString>

// Saving the attachment key where the key lookup of IntakeSettings finds it.
namespace vmr::intake {

// Where SaveAttachmentKey writes, and with which mode.
struct TKeyFileTarget {
    QString Path;
    int Mode = 0600;
    // True for the installation's shared key file, readable by the group velmora.
    bool Shared = false;
};

inline constexpr const char* KeyFileGroup = "velmora";

// The installation's key file (AttachmentKeyFile of ads.ini, mode 0640, group velmora)
// when its folder lets this user replace it, else the user's own key file (mode 0600).
TKeyFileTarget AttachmentKeyTarget();

// Checks text as 32 hexadecimal digits (ECipherException otherwise, naming no digit) and
// writes it to AttachmentKeyTarget(). Saving to the shared file erases the user's own key
// file, which would hide it. Returns where the key went; raises common::Exception.
TKeyFileTarget SaveAttachmentKey(const QString& text);

// "…" and the last four digits of the key the lookup finds; empty when there is none.
// Raises ECipherException when that key cannot be read or is malformed.
QString AttachmentKeyEnding();

} // namespace vmr::intake
