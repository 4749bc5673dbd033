#pragma once

#include "server/TDictationPlayer.h"

namespace vmr::ui {

// Hands the dictation's address to the desktop, whose player for that kind of file plays
// it; nothing is played inside the program, so there is no position to report.
class TDesktopDictationPlayer : public server::TDictationPlayer {
public:
    void Open(const QString& address, const QString& job) override;
    void Play() override;
    void Pause() override { }
    std::optional<qint64> PositionMs() const override { return std::nullopt; }
    QString CurrentJob() const override { return FJob; }

private:
    QUrl FAddress;
    QString FJob;
};

} // namespace vmr::ui
