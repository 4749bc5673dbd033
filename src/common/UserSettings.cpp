/*
 * Reads and writes three settings in the user's ini file. Every call opens the file anew and keeps
 * nothing in memory, and every save sets one key and ends with UpdateFile.
 */
#include "common/UserSettings.h"

#include "common/MachineInfo.h"
#include "common/TIniFile.h"

#include <algorithm>

namespace vmr::common {

namespace {

const QString EmailSection = QStringLiteral("email");
const QString RootKey = QStringLiteral("RootPath");
const QString WatchKey = QStringLiteral("WatchInbox");
const QString PrintSection = QStringLiteral("print");
const QString ConfirmKey = QStringLiteral("ConfirmSeconds");

} // namespace

QString SavedEmailRoot()
{
    return TIniFile(UserIniFileName()).ReadString(EmailSection, RootKey, QString()).trimmed();
}

void SaveEmailRoot(const QString& root)
{
    TIniFile ini(UserIniFileName());
    ini.WriteString(EmailSection, RootKey, root.trimmed());
    ini.UpdateFile();
}

bool WatchInboxSaved()
{
    return TIniFile(UserIniFileName()).ReadBool(EmailSection, WatchKey, false);
}

void SaveWatchInbox(bool on)
{
    TIniFile ini(UserIniFileName());
    ini.WriteBool(EmailSection, WatchKey, on);
    ini.UpdateFile();
}

int PrintConfirmSeconds()
{
    const int seconds
        = TIniFile(UserIniFileName()).ReadInteger(PrintSection, ConfirmKey, DefaultPrintConfirmSeconds);
    // Only zero and negative values fall back to the default of 120. The limits are not applied
    // here, so a 5 entered directly in the file is returned as 5.
    return seconds > 0 ? seconds : DefaultPrintConfirmSeconds;
}

void SavePrintConfirmSeconds(int seconds)
{
    TIniFile ini(UserIniFileName());
    // Out-of-range values are moved to the nearest limit, not refused: 5 is stored as 10 and 5000
    // as 3600.
    ini.WriteInteger(PrintSection, ConfirmKey,
        std::clamp(seconds, MinimumPrintConfirmSeconds, MaximumPrintConfirmSeconds));
    ini.UpdateFile();
}

} // namespace vmr::common
