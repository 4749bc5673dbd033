#include "app/TStartupScope.h"

#include "app/Startup.h"
#include "common/ProcessEnd.h"

namespace vmr::app {

TStartupScope::TStartupScope()
{
    RunStartUp();
}

TStartupScope::~TStartupScope()
{
    try {
        common::RunProcessCleanup();
    } catch (...) {
        // The program is ending; a failed clean-up leaves its files for the next run.
    }
}

} // namespace vmr::app
