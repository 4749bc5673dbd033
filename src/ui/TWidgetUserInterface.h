#pragma once

#include "common/TUserInterface.h"

namespace vmr::ui {

// The user interface of the windowed program: message boxes, questions, the status and
// prompt windows. It installs itself for its lifetime.
class TWidgetUserInterface : public common::TUserInterface {
public:
    TWidgetUserInterface();
    ~TWidgetUserInterface() override;
    TWidgetUserInterface(const TWidgetUserInterface&) = delete;
    TWidgetUserInterface& operator=(const TWidgetUserInterface&) = delete;

    void MessageBox(common::TMessageType type, const QString& text) override;
    bool ConfirmYesNo(const QString& text) override;
    bool ConfirmYesNoDefaultNo(const QString& text) override;
    common::TYesNoCancel AskYesNoCancel(const QString& text) override;
    int AskChoice(const QString& text, const QStringList& answers, bool& applyToAll) override;
    void ShowStatus(const QString& message) override;
    void UpdateStatus(const QString& message) override;
    void CloseStatus() override;
    bool StatusCancelled() override;
    void BusyCursor() override;
    void NormalCursor() override;
    QString PromptInput(
        const QString& prompt, int maxLength, const QString& mask, const QString& defaultValue) override;
    void ProcessEvents() override;

private:
    common::TUserInterface* FPrevious;
};

} // namespace vmr::ui
