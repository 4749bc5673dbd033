#pragma once

#include <QString>

// Process-wide settings that the start-up routine sets once, before the main window
// exists, and the end-of-process clean-up clears. Every folder ends with the separator.
namespace vmr::common {

enum class TServerType { Local = 0, Remote = 1, Unset = 3 };

extern QString gProgramName; // running program's file name without extension, upper case
extern QString gProcessId; // decimal
extern QString gBinPath; // program folder
extern QString gRootPath; // installation root
extern QString gHostRoot_Path; // the root as the database server sees it (RootPath of ads.ini)
extern QString gDataDictionary;
extern bool gAllowHTTPCompression;
extern TServerType gServerType;
extern bool gHosted; // the shared code runs inside a host process
extern QString gHostURL; // ends with "/"
extern QString gSource; // one character
extern int gTextLineWidth;
extern QString gAdsIniPath; // the ads.ini start-up read
extern QString gSiteCode;
extern QString gSiteDup;

// The folder table under the root.
extern QString gPublicPath;
extern QString gSharedPath;
extern QString gUsersPath;
extern QString gSitesPath;
extern QString gWebFilesPath;
extern QString gVoicePath;
extern QString gFaxFilesPath;
extern QString gTempPath;
extern QString gAppDataPath;

inline constexpr char DefaultDataDictionary[] = "velmorashared.add";
inline constexpr int DefaultTextLineWidth = 75;

// Back to the values before start-up.
void ClearStartupSettings();

// The product family's interactive programs, which keep a database connection and a
// voice client open.
bool IsFamilyProgram(const QString& programName);
// Programs that share the code inside a web or component host process.
bool IsHostProcessName(const QString& programName);
// Tools that must run while the system is marked down.
bool IsExemptFromSystemDown(const QString& programName);

} // namespace vmr::common
