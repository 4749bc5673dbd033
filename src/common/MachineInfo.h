#pragma once

#include "common/TIniFile.h"

#include <QString>
#include <memory>

// Questions about the machine and the user: folders, environment, computer name,
// processes, and the per-user settings file.
namespace vmr::common {

// "/var/log/velmora/" when that folder is writable, else TempDirectory().
QString WindowsDirectory();
// The program's private temporary folder, with a trailing separator: a sub-folder of
// $TMPDIR (else /tmp) that only this user may enter (mode 0700), created when missing.
QString TempDirectory();
// The value of an environment variable, empty when it is not set. A name set in another
// letter case is found too, as Windows finds it.
QString EnvironmentValue(const QString& name);
// $AppData, else $XDG_CONFIG_HOME, else ~/.config, with the sub-folder appended (both
// with a trailing separator), created when missing. Raises Exception when it cannot be.
QString AppDataFolder(const QString& subFolder);
// $COMPUTERNAME, else the host name, upper-cased; never empty ("PC" + yymmdd + hhmmss).
QString ComputerName();
// Ends (SIGKILL) every other process whose program file name equals programFileName
// without regard to case (a ".exe" ending may be left off by the program). Returns the
// number of matching processes, including those that could not be ended.
int KillProcesses(const QString& programFileName);

// "velmora4.ini" in AppDataFolder("velmora"), first copied from "velmora.ini" there when
// only that one exists.
QString UserIniFileName();
// The per-user settings file while it is open.
extern std::unique_ptr<TIniFile> gUserIni;
void OpenUserIni();
void CloseUserIni();

} // namespace vmr::common
