#include "common/Messages.h"

#include "common/DateUtils.h"
#include "common/Exception.h"
#include "common/FileUtils.h"
#include "common/TextUtils.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <cstdio>
#include <cstdlib>

namespace vmr::common {

namespace {

constexpr int kDefaultKeepDays = 60;
// About six seconds: how long a kind-6 message stays.
constexpr int kStatusMessageTicks = 110;

QString gErrorLogFolder = QDir::rootPath();
QString gDebugLogFile;
bool gDebugEnabled = false;
bool gMessagesRaise = false;

QString ProgramPath()
{
    if (QCoreApplication::instance())
        return QCoreApplication::applicationFilePath();
    return QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
}

QString WithLineBreaks(const QString& text)
{
    QString result = text;
    ReplaceAll(result, QStringLiteral("|"), QStringLiteral("\n"));
    return result;
}

// A record is one line, whatever line ends the message carries.
QString OnOneLine(const QString& text)
{
    QString result = text;
    result.replace(QLatin1String("\r\n"), QLatin1String(" "));
    result.replace(QLatin1Char('\r'), QLatin1Char(' '));
    result.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return result;
}

} // namespace

void ShowMsg(const QString& text, TMsgKind kind)
{
    ShowMsg(text, static_cast<int>(kind));
}

void ShowMsg(const QString& text, int kind)
{
    if (gMessagesRaise)
        throw Exception(QStringLiteral("ErrMsg: ") + text);
    const QString shown = WithLineBreaks(text);
    switch (static_cast<TMsgKind>(kind)) {
    case TMsgKind::Fatal:
        UI().MessageBox(TMessageType::ErrorAbort, shown);
        std::fflush(nullptr);
        std::exit(AbortExitCode);
    case TMsgKind::Error:
        UI().MessageBox(TMessageType::Error, shown);
        break;
    case TMsgKind::Warning:
    case TMsgKind::Caution:
        UI().MessageBox(TMessageType::Warning, shown);
        break;
    case TMsgKind::Information:
        UI().MessageBox(TMessageType::Information, shown);
        break;
    case TMsgKind::Status:
        UI().ShowStatus(shown);
        Delay(kStatusMessageTicks);
        UI().CloseStatus();
        break;
    default:
        break;
    }
}

bool ConfirmYesNo(const QString& text)
{
    return UI().ConfirmYesNo(WithLineBreaks(text));
}

bool ConfirmYesNoDefaultNo(const QString& text)
{
    return UI().ConfirmYesNoDefaultNo(WithLineBreaks(text));
}

TYesNoCancel AskYesNoCancel(const QString& text)
{
    return UI().AskYesNoCancel(WithLineBreaks(text));
}

int AskChoice(const QString& text, const QStringList& answers, bool& applyToAll)
{
    return UI().AskChoice(WithLineBreaks(text), answers, applyToAll);
}

void ErrorLog(const QString& source, const QString& detail, const QString& message, int logNumber,
    int keepDays, bool showDialog)
{
    if (keepDays == -1)
        keepDays = kDefaultKeepDays;
    if (logNumber != 1 && logNumber != 2)
        logNumber = 1;
    const QString oneLine = OnOneLine(message);

    gErrorLogFolder = AddBackslash(gErrorLogFolder);
    EnsureDirectory(gErrorLogFolder);
    try {
        const QString path
            = gErrorLogFolder + DateToYYMMDD(TodayText()) + QLatin1Char('.') + QString::number(logNumber);
        QFile file;
        OpenForAppend(file, path);
        const QString record = TodayText() + QLatin1Char('^') + NowTimeText() + QLatin1Char('^')
            + FileNameOnly(ProgramPath()).toUpper() + QLatin1Char('^') + source.toUpper() + QLatin1Char('^')
            + OnOneLine(detail).toUpper() + QLatin1Char('^') + oneLine.toUpper() + QStringLiteral("\r\n");
        const QByteArray bytes = record.toUtf8();
        if (file.write(bytes) != bytes.size())
            return;
        file.close();
    } catch (const std::exception&) {
        return;
    }

    if (showDialog)
        ShowMsg(detail.isEmpty() ? message : detail + QLatin1Char('\n') + message, TMsgKind::Error);
    if (keepDays > 0) {
        DeleteOldFiles(gErrorLogFolder, QStringLiteral("??????.1"), keepDays);
        DeleteOldFiles(gErrorLogFolder, QStringLiteral("??????.2"), keepDays);
    }
}

void DebugLog(const QString& name, const QString& text)
{
    if (!gDebugEnabled)
        return;
    AppendLine(DebugLogFile(), name + QStringLiteral(": ") + text, true);
}

QString ErrorLogFolder()
{
    return gErrorLogFolder;
}

void SetErrorLogFolder(const QString& folder)
{
    gErrorLogFolder = folder;
}

QString DebugLogFile()
{
    if (gDebugLogFile.isEmpty())
        return AddBackslash(DirectoryOf(ProgramPath())) + QStringLiteral("debug.log");
    return gDebugLogFile;
}

void SetDebugLogFile(const QString& path)
{
    gDebugLogFile = path;
}

bool DebugEnabled()
{
    return gDebugEnabled;
}

void SetDebugEnabled(bool enabled)
{
    gDebugEnabled = enabled;
}

bool MessagesRaise()
{
    return gMessagesRaise;
}

void SetMessagesRaise(bool raise)
{
    gMessagesRaise = raise;
}

} // namespace vmr::common
