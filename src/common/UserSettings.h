#pragma once

#include <QString>

// The user's own settings in UserIniFileName() ("velmora4.ini") that the Settings window
// edits and the program reads.
namespace vmr::common {

// [email] RootPath: the root of the e-mail folders; empty when not set ("/Path=" and the
// default decide then).
QString SavedEmailRoot();
void SaveEmailRoot(const QString& root);

// [print] ConfirmSeconds: how long printing waits for the print system to confirm a job.
inline constexpr int DefaultPrintConfirmSeconds = 120;
inline constexpr int MinimumPrintConfirmSeconds = 10;
inline constexpr int MaximumPrintConfirmSeconds = 3600;
int PrintConfirmSeconds();
void SavePrintConfirmSeconds(int seconds);

// [email] WatchInbox: the main window watches its inbox and processes what arrives.
bool WatchInboxSaved();
void SaveWatchInbox(bool on);

} // namespace vmr::common
