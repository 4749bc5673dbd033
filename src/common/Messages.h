#pragma once

#include "common/TUserInterface.h"

#include <QString>
#include <QStringList>

// Messages to the user, yes/no questions, the daily error-log files and the debug trace.
// Every dialog goes through the installed user interface (UI()). In message texts "|"
// marks a line break.
namespace vmr::common {

// The kinds of message ShowMsg knows; its other kinds show nothing.
enum class TMsgKind : int {
    Fatal = 0, // an error with Abort, then the process ends with exit code 255
    Error = 1,
    Warning = 2,
    Caution = 3, // shown as a warning
    Information = 4, // a plain message
    Status = 6, // the status window for about six seconds
};

// With MessagesRaise on, raises Exception "ErrMsg: " + text instead of showing anything.
void ShowMsg(const QString& text, TMsgKind kind);
// kind: a TMsgKind number, 0..255.
void ShowMsg(const QString& text, int kind);
bool ConfirmYesNo(const QString& text);
// As ConfirmYesNo, with No as the default button.
bool ConfirmYesNoDefaultNo(const QString& text);
TYesNoCancel AskYesNoCancel(const QString& text);
// TUserInterface::AskChoice, "|" in the text starting a new line as above.
int AskChoice(const QString& text, const QStringList& answers, bool& applyToAll);

// Appends "date^time^PROGRAM^SOURCE^DETAIL^MESSAGE" (CR LF) to ErrorLogFolder()/yymmdd.n,
// n being the log number 1 or 2 (any other is 1), then with showDialog shows the message
// as an error and with keepDays above 0 (-1 means 60) erases the log files older than
// that. Never raises for file problems: the record is dropped instead.
void ErrorLog(const QString& source, const QString& detail, const QString& message, int logNumber,
    int keepDays, bool showDialog);

// With DebugEnabled: appends "name: text" with a date-time stamp to DebugLogFile().
void DebugLog(const QString& name, const QString& text);

// Settings of the process.
QString ErrorLogFolder();
void SetErrorLogFolder(const QString& folder);
QString DebugLogFile();
void SetDebugLogFile(const QString& path);
bool DebugEnabled();
void SetDebugEnabled(bool enabled);
bool MessagesRaise();
void SetMessagesRaise(bool raise);

// The exit code of the process after a kind-0 message.
inline constexpr int AbortExitCode = 255;

} // namespace vmr::common
