#include "TChildProcess.h"

#include <QCoreApplication>
#include <QProcess>
#include <cstdio>

namespace vmr::testing {

void TEchoUserInterface::Echo(const QString& line)
{
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, static_cast<size_t>(bytes.size()), stdout);
    std::fflush(stdout);
}

void TEchoUserInterface::MessageBox(common::TMessageType type, const QString& text)
{
    Echo(QStringLiteral("MESSAGE: ") + text);
    TScriptedUserInterface::MessageBox(type, text);
    if (PumpEventsInMessageBox)
        QCoreApplication::processEvents();
}

common::TYesNoCancel TEchoUserInterface::AskYesNoCancel(const QString& text)
{
    Echo(QStringLiteral("QUESTION: ") + text);
    return TScriptedUserInterface::AskYesNoCancel(text);
}

void TEchoUserInterface::ShowStatus(const QString& message)
{
    Echo(QStringLiteral("STATUS: ") + message);
    TScriptedUserInterface::ShowStatus(message);
}

TChildResult RunChild(
    const QStringList& arguments, const QProcessEnvironment& environment, const QString& workingDirectory)
{
    QProcess child;
    child.setProcessEnvironment(environment);
    if (!workingDirectory.isEmpty())
        child.setWorkingDirectory(workingDirectory);
    child.start(QCoreApplication::applicationFilePath(), arguments);
    TChildResult result;
    if (!child.waitForStarted() || !child.waitForFinished(60000)) {
        child.kill();
        child.waitForFinished();
        return result;
    }
    result.Finished = child.exitStatus() == QProcess::NormalExit;
    result.ExitCode = child.exitCode();
    result.Lines
        = QString::fromUtf8(child.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    result.Errors = QString::fromUtf8(child.readAllStandardError());
    return result;
}

} // namespace vmr::testing
