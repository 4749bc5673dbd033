#include "common/TConsoleUserInterface.h"

#include <QCoreApplication>
#include <cstdio>

namespace vmr::common {

namespace {

void WriteLine(const QString& text)
{
    std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    std::fflush(stderr);
}

} // namespace

void TConsoleUserInterface::MessageBox(TMessageType type, const QString& text)
{
    switch (type) {
    case TMessageType::Error:
    case TMessageType::ErrorAbort:
        WriteLine(QStringLiteral("Error: ") + text);
        break;
    case TMessageType::Warning:
        WriteLine(QStringLiteral("Warning: ") + text);
        break;
    case TMessageType::Information:
        WriteLine(text);
        break;
    }
}

bool TConsoleUserInterface::ConfirmYesNo(const QString& text)
{
    WriteLine(text + QStringLiteral(" [answered No]"));
    return false;
}

TYesNoCancel TConsoleUserInterface::AskYesNoCancel(const QString& text)
{
    WriteLine(text + QStringLiteral(" [answered Cancel]"));
    return TYesNoCancel::Cancel;
}

void TConsoleUserInterface::ShowStatus(const QString& message)
{
    WriteLine(message);
}

void TConsoleUserInterface::UpdateStatus(const QString& message)
{
    WriteLine(message);
}

void TConsoleUserInterface::CloseStatus() {}

bool TConsoleUserInterface::StatusCancelled()
{
    return false;
}

void TConsoleUserInterface::BusyCursor() {}

void TConsoleUserInterface::NormalCursor() {}

QString TConsoleUserInterface::PromptInput(const QString&, int, const QString&, const QString&)
{
    return QString();
}

void TConsoleUserInterface::ProcessEvents()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

} // namespace vmr::common
