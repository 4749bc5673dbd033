#pragma once

#include "common/TUserInterface.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

namespace vmr::testing {

// Stands in for the windows in tests: records every message, question and status text,
// and answers questions from a script. It installs itself for its lifetime.
class TScriptedUserInterface : public common::TUserInterface {
public:
    TScriptedUserInterface();
    ~TScriptedUserInterface() override;

    // Answers for the next questions, in order; an empty script answers No / Cancel.
    QList<common::TYesNoCancel> Answers;
    QStringList PromptAnswers;
    // Answers to AskChoice: the index and the "Apply to all" box; none left closes it.
    QList<QPair<int, bool>> ChoiceAnswers;

    QList<QPair<common::TMessageType, QString>> Messages;
    QStringList Questions;
    // The questions asked with No as the default answer.
    QStringList DefaultNoQuestions;
    QStringList StatusTexts;
    bool StatusOpen = false;
    bool CancelRequested = false;
    int ProcessEventsCalls = 0;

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

} // namespace vmr::testing
