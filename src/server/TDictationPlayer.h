#pragma once

#include <QString>
#include <QUrl>
#include <optional>

namespace vmr::server {

// Plays the dictation of a report. The editor holds one; markers timed against the
// dictation read its position.
class TDictationPlayer {
public:
    virtual ~TDictationPlayer() = default;

    // Takes the dictation file at address for job; raises when it cannot be played.
    virtual void Open(const QString& address, const QString& job) = 0;
    virtual void Play() = 0;
    virtual void Pause() = 0;
    // Milliseconds played; none when the player cannot tell.
    virtual std::optional<qint64> PositionMs() const = 0;
    virtual QString CurrentJob() const = 0;
    // Moves playing to that point; a player that cannot seek leaves it.
    virtual void SetPositionMs(qint64 /*milliseconds*/) { }

    // The address as a URL when it is an https: or http: address with a host; anything
    // else from a server answer (file:, a .desktop launcher, a program's scheme) raises.
    static QUrl PlayableAddress(const QString& address);
};

} // namespace vmr::server
