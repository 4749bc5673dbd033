#include "common/TUserInterface.h"

#include "common/TConsoleUserInterface.h"

namespace vmr::common {

namespace {

TUserInterface* gInstalled = nullptr;

TUserInterface& ConsoleUserInterface()
{
    static TConsoleUserInterface console;
    return console;
}

} // namespace

TUserInterface& UI()
{
    return gInstalled ? *gInstalled : ConsoleUserInterface();
}

TUserInterface* SetUserInterface(TUserInterface* ui)
{
    TUserInterface* previous = gInstalled;
    gInstalled = ui;
    return previous;
}

} // namespace vmr::common
