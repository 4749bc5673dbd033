#pragma once

#include <QString>

namespace vmr::intake {

// The one watch of an inbox: an exclusive lock on "watch.lock" in the temp folder, which
// names the holder. Released when the object goes away, or by the system when the
// process ends, however it ends.
class TInboxLock {
public:
    // Raises common::EVmrError "The inbox ... is already watched by process N on HOST."
    // when another watch holds it, or when the lock file cannot be made.
    TInboxLock(const QString& inbox, const QString& tempFolder);
    ~TInboxLock();
    TInboxLock(const TInboxLock&) = delete;
    TInboxLock& operator=(const TInboxLock&) = delete;

private:
    int FFd = -1;
};

} // namespace vmr::intake
