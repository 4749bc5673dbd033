#pragma once

#include <QString>
#include <QStringList>

namespace vmr::common {

enum class TMessageType { Error, ErrorAbort, Warning, Information };
enum class TYesNoCancel { Yes, No, Cancel };

// How the core reaches the person at the screen. The widget layer installs the real
// windows; the command-line tool and tests install their own. The default writes messages
// to standard error and answers every question with No.
class TUserInterface {
public:
    virtual ~TUserInterface() = default;

    // A modal message box; returns when the user has closed it.
    virtual void MessageBox(TMessageType type, const QString& text) = 0;
    virtual bool ConfirmYesNo(const QString& text) = 0;
    // The same question with No as the answer that Enter gives, for what cannot be undone.
    virtual bool ConfirmYesNoDefaultNo(const QString& text) { return ConfirmYesNo(text); }
    virtual TYesNoCancel AskYesNoCancel(const QString& text) = 0;
    // A question with several answers, one button each in the order given, and an "Apply
    // to all" box; returns the index of the answer, or -1 when the question was closed
    // (the default, without a window). applyToAll is set from the box.
    virtual int AskChoice(const QString& text, const QStringList& answers, bool& applyToAll);

    // The one status window of the process.
    virtual void ShowStatus(const QString& message) = 0;
    virtual void UpdateStatus(const QString& message) = 0;
    virtual void CloseStatus() = 0;
    virtual bool StatusCancelled() = 0;
    virtual void BusyCursor() = 0;
    virtual void NormalCursor() = 0;

    // The modal one-line input box; the empty text when cancelled.
    virtual QString PromptInput(
        const QString& prompt, int maxLength, const QString& mask, const QString& defaultValue)
        = 0;

    // Lets pending window messages (repaints, clicks, timers) run during long work.
    virtual void ProcessEvents() = 0;
};

// The installed user interface; never null.
TUserInterface& UI();

// Installs a user interface (nullptr returns to the default) and returns the previous one.
TUserInterface* SetUserInterface(TUserInterface* ui);

} // namespace vmr::common
