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

int TUserInterface::AskChoice(const QString& /*text*/, const QStringList& /*answers*/, bool& applyToAll)
{
    applyToAll = false;
    return -1;
}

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
