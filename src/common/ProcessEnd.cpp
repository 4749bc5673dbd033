#include "common/ProcessEnd.h"

#include <cstdio>
#include <cstdlib>

namespace vmr::common {

namespace {

std::function<void()> gCleanup;

} // namespace

void SetProcessCleanup(std::function<void()> cleanup)
{
    gCleanup = std::move(cleanup);
}

void RunProcessCleanup()
{
    // Taken out first, so a clean-up that ends the process itself cannot run twice.
    const std::function<void()> cleanup = std::move(gCleanup);
    gCleanup = nullptr;
    if (cleanup)
        cleanup();
}

void EndProcess(int exitCode)
{
    try {
        RunProcessCleanup();
    } catch (...) {
        // The process ends either way; a failed clean-up must not turn into a crash.
    }
    std::fflush(nullptr);
    std::exit(exitCode);
}

} // namespace vmr::common
