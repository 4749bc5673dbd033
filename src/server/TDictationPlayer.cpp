/*
 * Trims and strictly parses the dictation address a server gave, and hands back a URL only when it
 * has a host and an http or https scheme.
 */
#include "server/TDictationPlayer.h"

#include "common/Exception.h"

namespace vmr::server {

QUrl TDictationPlayer::PlayableAddress(const QString& address)
{
    if (address.trimmed().isEmpty())
        throw common::EVmrError(QStringLiteral("The server sent no address for this dictation."));
    // StrictMode makes malformed text invalid, where the default mode would try to repair it.
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty()
        || (scheme != QLatin1String("https") && scheme != QLatin1String("http")))
        throw common::EVmrError(
            QStringLiteral("The dictation cannot be played: the server gave the address \"") + address
            + QStringLiteral("\", and only https and http addresses are opened."));
    return url;
}

} // namespace vmr::server
