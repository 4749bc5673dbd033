#pragma once

#include <QString>
#include <QStringList>
#include <optional>

// What runs before the program entry makes its windows: the module set-up and the shared
// start-up routine, which finds the installation, reads "ads.ini" and the switches,
// builds the folder table, checks the printer, the screen and the down markers, and makes
// the system settings object and the application's error handler. A fatal condition is
// reported and ends the process with exit code 0.
namespace vmr::app {

struct TStartupOptions {
    // The running program's path; empty for this process's own.
    QString ProgramPath;
    // The command-line parameters without the program itself.
    QStringList Parameters;
    // The screen width to check; empty for the primary screen's.
    std::optional<int> ScreenWidth;

    // This process's program, parameters and screen.
    static TStartupOptions FromProcess();
};

// Below this width the program refuses to start.
inline constexpr int MinimumScreenWidth = 768;

// The modules' own set-up, in their order; the start-up routine comes last.
void ModuleSetUp();

// The start-up routine; it completes or ends the process.
void StartUp(const TStartupOptions& options);

// Module set-up and start-up. An error that start-up does not expect is shown and ends the
// process with exit code 1.
void RunStartUp(const TStartupOptions& options = TStartupOptions::FromProcess());

} // namespace vmr::app
