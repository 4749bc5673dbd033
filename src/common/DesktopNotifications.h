#pragma once

#include <QString>

namespace vmr::common {

// Shows a notification through the desktop's notification service on the session bus.
// False when there is no session bus or no notification service (no desktop here): that
// is not an error, and the caller goes on.
bool NotifyDesktop(const QString& summary, const QString& body);

} // namespace vmr::common
