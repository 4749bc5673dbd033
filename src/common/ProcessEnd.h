#pragma once

#include <functional>

// Ending the process from anywhere (a fatal start-up check, the maintenance marker, the
// error handler) runs the same end-of-process clean-up as a normal end of the program.
namespace vmr::common {

// The clean-up to run once when the process ends; the windowed program installs it.
void SetProcessCleanup(std::function<void()> cleanup);

// Runs the installed clean-up unless it has run already.
void RunProcessCleanup();

// Runs the clean-up and exits with the code.
[[noreturn]] void EndProcess(int exitCode);

} // namespace vmr::common
