#pragma once

#include "TScriptedUserInterface.h"

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace vmr::testing {

// What ends the process is tested in a child: the test binary runs itself with arguments
// that name a scenario, and the child's user interface writes every message, question
// and status text to standard output as it comes, so they survive the end of the process.
class TEchoUserInterface : public TScriptedUserInterface {
public:
    void MessageBox(common::TMessageType type, const QString& text) override;
    common::TYesNoCancel AskYesNoCancel(const QString& text) override;
    void ShowStatus(const QString& message) override;

    // Writes one line to standard output at once.
    static void Echo(const QString& line);

    // Lets pending events run while a message box is "open", as a real modal box does.
    bool PumpEventsInMessageBox = false;
};

struct TChildResult {
    bool Finished = false; // ended by itself, not by a signal or the time limit
    int ExitCode = -1;
    QStringList Lines; // standard output
    QString Errors; // standard error
};

// Runs this test binary with the arguments and waits for it (at most a minute).
TChildResult RunChild(const QStringList& arguments, const QProcessEnvironment& environment,
    const QString& workingDirectory = QString());

} // namespace vmr::testing
