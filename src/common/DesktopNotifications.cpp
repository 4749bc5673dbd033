/*
 * Sends one notification over the D-Bus session bus and waits a limited time for the answer.
 * Anything but a proper reply, a timeout included, comes back as false.
 */
#include "common/DesktopNotifications.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QStringList>
#include <QVariantMap>

namespace vmr::common {

namespace {

// A notification service that hangs must not hold up the work.
constexpr int CallTimeoutMs = 2000;

} // namespace

bool NotifyDesktop(const QString& summary, const QString& body)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("/org/freedesktop/Notifications"), QStringLiteral("org.freedesktop.Notifications"),
        QStringLiteral("Notify"));
    const QString application = QCoreApplication::applicationName().isEmpty()
        ? QStringLiteral("velmora")
        : QCoreApplication::applicationName();
    // Order and types are fixed by the Notify call: application, id to replace (0 for none), icon,
    // summary, body, actions, hints and display time, where -1 leaves the time to the service.
    call << application << 0U << QStringLiteral("velmora-print") << summary << body << QStringList()
         << QVariantMap() << -1;
    return bus.call(call, QDBus::Block, CallTimeoutMs).type() == QDBusMessage::ReplyMessage;
}

} // namespace vmr::common
