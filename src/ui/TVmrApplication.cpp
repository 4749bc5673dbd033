#include "ui/TVmrApplication.h"

#include "common/Exception.h"
#include "common/Messages.h"
#include "ui/Icons.h"

#include <QIcon>

namespace vmr::ui {

TVmrApplication::TVmrApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setApplicationName(QStringLiteral("velmora-print"));
    setApplicationDisplayName(QStringLiteral("Velmora"));
    setApplicationVersion(QStringLiteral(VELMORA_VERSION_TEXT));
    setOrganizationName(QStringLiteral("Velmora"));
    // Without a desktop (a bare X server) Qt knows no icon theme; the common one will do.
    if (QIcon::themeName().isEmpty() || QIcon::themeName() == QLatin1String("hicolor"))
        QIcon::setThemeName(QStringLiteral("Adwaita"));
    setWindowIcon(ProgramIcon());
}

TVmrApplication::TExceptionHandler TVmrApplication::SetExceptionHandler(TExceptionHandler handler)
{
    // Moved out before the overwrite, so the caller can install the old handler again later.
    TExceptionHandler previous = std::move(FHandler);
    FHandler = std::move(handler);
    return previous;
}

bool TVmrApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        HandleException(std::current_exception());
    }
    // Reached only after an exception; the event counts as not handled.
    return false;
}

TVmrApplication* TVmrApplication::Instance()
{
    // Null when no application object exists or it is of another class.
    return qobject_cast<TVmrApplication*>(QCoreApplication::instance());
}

QString TVmrApplication::MessageOf(std::exception_ptr error)
{
    // error must hold an exception; rethrowing a null one is undefined. A thrown int, for example,
    // ends in the last clause.
    try {
        std::rethrow_exception(error);
    } catch (const common::Exception& e) {
        return e.Message();
    } catch (const std::exception& e) {
        return QString::fromLocal8Bit(e.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

void TVmrApplication::ShowException(std::exception_ptr error)
{
    common::ShowMsg(MessageOf(error), common::TMsgKind::Error);
}

void TVmrApplication::HandleException(std::exception_ptr error)
{
    try {
        if (FHandler)
            FHandler(error);
        else
            ShowException(error);
    } catch (...) {
        // A handler that fails itself must not take the event loop down with it.
        const QString failure = MessageOf(std::current_exception());
        // Logged instead of shown, since showing a box may be what failed; the original error
        // comes first.
        qCritical("%s\n%s", qUtf8Printable(MessageOf(error)), qUtf8Printable(failure));
    }
}

} // namespace vmr::ui
