#include "app/TStartupScope.h"

#include "app/Startup.h"
#include "common/ProcessEnd.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace vmr::app {

namespace {

#ifdef Q_OS_UNIX
int gSignalSockets[2] = {-1, -1};

void OnTerminationSignal(int)
{
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(gSignalSockets[0], &byte, 1);
}

// A logout or kill asks the program to end: the main window closes and the end-of-process
// clean-up runs, as when the user presses Exit. The signal only wakes the event loop.
void QuitOnTerminationSignals()
{
    if (!QCoreApplication::instance() || ::socketpair(AF_UNIX, SOCK_STREAM, 0, gSignalSockets) != 0)
        return;
    auto* notifier
        = new QSocketNotifier(gSignalSockets[1], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, QCoreApplication::instance(), [notifier] {
        notifier->setEnabled(false);
        char byte = 0;
        [[maybe_unused]] const ssize_t read = ::read(gSignalSockets[1], &byte, 1);
        QCoreApplication::quit();
    });
    struct sigaction action { };
    action.sa_handler = OnTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaction(signal, &action, nullptr);
}
#else
void QuitOnTerminationSignals()
{
}
#endif

} // namespace

TStartupScope::TStartupScope()
{
    RunStartUp();
    QuitOnTerminationSignals();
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
