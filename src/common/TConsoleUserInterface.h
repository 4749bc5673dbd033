#pragma once

#include "common/TUserInterface.h"

namespace vmr::common {

// The user interface of a process without windows: messages go to standard error,
// questions are answered No, there is no status window and nothing to pump.
class TConsoleUserInterface : public TUserInterface {
public:
    void MessageBox(TMessageType type, const QString& text) override;
    bool ConfirmYesNo(const QString& text) override;
    TYesNoCancel AskYesNoCancel(const QString& text) override;
    void ShowStatus(const QString& message) override;
    void UpdateStatus(const QString& message) override;
    void CloseStatus() override;
    bool StatusCancelled() override;
    void BusyCursor() override;
    void NormalCursor() override;
    QString PromptInput(const QString& prompt, int maxLength, const QString& mask,
                        const QString& defaultValue) override;
    void ProcessEvents() override;
};

} // namespace vmr::common
