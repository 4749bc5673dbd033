#include "ui/TDesktopDictationPlayer.h"

#include "common/Exception.h"

#include <QDesktopServices>

namespace vmr::ui {

void TDesktopDictationPlayer::Open(const QString& address, const QString& job)
{
    FAddress = PlayableAddress(address);
    FJob = job;
}

void TDesktopDictationPlayer::Play()
{
    if (FAddress.isEmpty())
        return;
    if (!QDesktopServices::openUrl(FAddress))
        throw common::EVmrError(QStringLiteral("No program of this desktop opens the dictation at ")
            + FAddress.toDisplayString()
            + QStringLiteral(". Install a media player, or open it in a web browser."));
}

} // namespace vmr::ui
