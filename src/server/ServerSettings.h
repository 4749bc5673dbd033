#pragma once

#include <QString>

// Settings of the server requests, in section [velmora] of the installation settings file
// given with SetServerSettingsFile ("ads.ini"). Values set explicitly (tests, tools)
// override the file.
namespace vmr::server {

void SetServerSettingsFile(const QString& adsIniPath);

// ServerCAFile: a PEM file of certificate authorities trusted besides the system's, for a
// site whose server has a certificate of its own; relative to the folder of ads.ini.
QString ServerCAFile();
void SetServerCAFile(const QString& path);

// ServerAnswerLimit: megabytes one answer may have; a longer one is dropped unread.
inline constexpr qint64 DefaultServerAnswerLimit = qint64(16) << 20;
qint64 ServerAnswerLimit();
void SetServerAnswerLimit(qint64 bytes);

} // namespace vmr::server
