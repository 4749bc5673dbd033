#include "TScriptedUserInterface.h"

#include <QCoreApplication>

namespace vmr::testing {

using common::TYesNoCancel;

TScriptedUserInterface::TScriptedUserInterface() : FPrevious(common::SetUserInterface(this))
{
}

TScriptedUserInterface::~TScriptedUserInterface()
{
    common::SetUserInterface(FPrevious);
}

void TScriptedUserInterface::MessageBox(common::TMessageType type, const QString& text)
{
    Messages.append({type, text});
}

bool TScriptedUserInterface::ConfirmYesNo(const QString& text)
{
    return AskYesNoCancel(text) == TYesNoCancel::Yes;
}

bool TScriptedUserInterface::ConfirmYesNoDefaultNo(const QString& text)
{
    DefaultNoQuestions.append(text);
    return ConfirmYesNo(text);
}

TYesNoCancel TScriptedUserInterface::AskYesNoCancel(const QString& text)
{
    Questions.append(text);
    return Answers.isEmpty() ? TYesNoCancel::Cancel : Answers.takeFirst();
}

int TScriptedUserInterface::AskChoice(const QString& text, const QStringList& /*answers*/, bool& applyToAll)
{
    Questions.append(text);
    applyToAll = false;
    if (ChoiceAnswers.isEmpty())
        return -1;
    const auto [answer, all] = ChoiceAnswers.takeFirst();
    applyToAll = all;
    return answer;
}

void TScriptedUserInterface::ShowStatus(const QString& message)
{
    if (StatusOpen)
        return;
    StatusOpen = true;
    StatusTexts.append(message);
}

void TScriptedUserInterface::UpdateStatus(const QString& message)
{
    StatusOpen = true;
    CancelRequested = false;
    StatusTexts.append(message);
}

void TScriptedUserInterface::CloseStatus()
{
    StatusOpen = false;
}

bool TScriptedUserInterface::StatusCancelled()
{
    return StatusOpen && CancelRequested;
}

void TScriptedUserInterface::BusyCursor()
{
}

void TScriptedUserInterface::NormalCursor()
{
}

QString TScriptedUserInterface::PromptInput(const QString& prompt, int, const QString&, const QString&)
{
    Questions.append(prompt);
    return PromptAnswers.isEmpty() ? QString() : PromptAnswers.takeFirst();
}

void TScriptedUserInterface::ProcessEvents()
{
    ++ProcessEventsCalls;
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

} // namespace vmr::testing
