#include "ui/TFormAppExceptions.h"

#include "common/AppErrors.h"
#include "common/FileUtils.h"
#include "common/MachineInfo.h"
#include "common/Messages.h"
#include "common/ProcessEnd.h"
#include "common/StartupSettings.h"
#include "common/TUserInterface.h"
#include "common/TVelmoraSystem.h"
#include "common/TVoiceClientProcess.h"
#include "ui/TVmrApplication.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTimer>

namespace vmr::ui {

using namespace common;

namespace {

constexpr int kTimerInterval = 10000;
// Ten seconds of 1/18 s ticks.
constexpr int kShutdownTicks = 180;
// Log number and keep days (-1: the default 60) of the handler's error-log records.
constexpr int kLogNumber = 2;
constexpr int kKeepDays = -1;

#ifdef Q_OS_WIN
const QString kExecutableSuffix = QStringLiteral(".exe");
#else
const QString kExecutableSuffix;
#endif

bool ContainsUpper(const QString& message, const char* part)
{
    return message.toUpper().contains(QLatin1String(part));
}

void LogError(const QString& detail, const QString& message)
{
    ErrorLog(gProgramName, detail, message, kLogNumber, kKeepDays, false);
}

// The standard error box: the message as it is, with an error sign.
void ShowError(const QString& message)
{
    UI().MessageBox(TMessageType::Error, message);
}

} // namespace

TFormAppExceptions::TFormAppExceptions(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("FormAppExceptions"));
    setWindowTitle(QStringLiteral("App Exceptions"));
    TimerSystemDown = new QTimer(this);
    TimerSystemDown->setObjectName(QStringLiteral("TimerSystemDown"));
    TimerSystemDown->setInterval(kTimerInterval);
    connect(TimerSystemDown, &QTimer::timeout, this, &TFormAppExceptions::TimerSystemDownTimer);
    TimerSystemDown->start();
}

TFormAppExceptions::~TFormAppExceptions()
{
    if (FInstalled && TVmrApplication::Instance())
        TVmrApplication::Instance()->SetExceptionHandler(nullptr);
}

void TFormAppExceptions::Install()
{
    TVmrApplication* application = TVmrApplication::Instance();
    if (!application)
        return;
    application->SetExceptionHandler(
        [this](std::exception_ptr error) { HandleAppException(nullptr, error); });
    FInstalled = true;
}

QString TFormAppExceptions::VoiceClientPath()
{
    return gBinPath + QStringLiteral("qvvclient") + kExecutableSuffix;
}

void TFormAppExceptions::HandleAppException(QObject* sender, std::exception_ptr error)
{
    Q_UNUSED(sender);
    const QString message = TVmrApplication::MessageOf(error);
    if (message.isEmpty() || FTerminating)
        return;
    try {
        HandleOrFail(error, message);
    } catch (...) {
        if (gHosted)
            return;
        try {
            ShowMsg(
                QStringLiteral("FormAppExceptions: ") + TVmrApplication::MessageOf(std::current_exception()),
                TMsgKind::Error);
        } catch (...) {
            // Nothing is left to tell the user with.
        }
    }
}

void TFormAppExceptions::HandleOrFail(const std::exception_ptr& error, QString message)
{
    const bool family = IsFamilyProgram(gProgramName);
    const bool connectionFailure
        = message.contains(QLatin1String("6624")) || message.contains(QLatin1String("6313"));

    if (family && ContainsUpper(message, "RPC SERVER")) {
        RestartVoiceClient();
        ShowError(QLatin1String(VoiceClientReloadedMessage));
        return;
    }
    if (family && connectionFailure && ReconnectDatabase())
        return;

    const EDatabaseError* databaseError = nullptr;
    try {
        std::rethrow_exception(error);
    } catch (const EDatabaseError& e) {
        databaseError = &e;
    } catch (...) {
    }
    // The exception object lives as long as error does, so the pointer stays good.
    if (databaseError) {
        QString extra;
        if (const auto* adsError = dynamic_cast<const EADSDatabaseError*>(databaseError))
            extra = adsError->DatabaseName() + adsError->TableName();
        if (gSource != QLatin1String("1") && family
            && (ContainsUpper(message, "ADSQUERY") || ContainsUpper(message, "CLOSED DATASET"))
            && FDatabaseLink.Connected && !FDatabaseLink.Connected() && ReconnectDatabase())
            return;
        if (message.contains(QLatin1String("5066"))) {
            if (ConfirmYesNo(message + QLatin1Char('\n') + QStringLiteral("OK to continue?"))) {
                LogError(extra, message);
                return;
            }
        }
        if (!extra.isEmpty())
            message += QStringLiteral(" (") + extra + QLatin1Char(')');
        if (!gHosted && !family)
            FTerminating = true;
    }

    if (gHosted) {
        TimerSystemDown->stop();
        LogError(QString(), message + QStringLiteral(".  Program halted."));
        EndProcess(AppErrorExitCode);
    }

    if (FTerminating) {
        TimerSystemDown->stop();
        message += QStringLiteral(".  Program will be terminated");
    }
    ShowError(message);
    if (FTerminating) {
        LogError(QString(), message);
        QCoreApplication::quit();
        EndProcess(AppErrorExitCode);
    }
}

bool TFormAppExceptions::ReconnectDatabase()
{
    if (!FDatabaseLink.Reconnect)
        return false;
    FDatabaseLink.Reconnect();
    return true;
}

void TFormAppExceptions::TimerSystemDownTimer()
{
    if (gHosted || gSource != QLatin1String("1")) {
        TimerSystemDown->stop();
        return;
    }
    const QStringList maintenanceTools{QStringLiteral("QVPURGE"), QStringLiteral("QVUTILS"),
        QStringLiteral("QVSTRUCT"), QStringLiteral("QVSETUP")};
    if (maintenanceTools.contains(gProgramName) || !gVelmoraSystem)
        return;
    try {
        if (!TVelmoraSystem::IsSystemDown())
            return;
    } catch (...) {
        return;
    }
    TimerSystemDown->stop();
    if (gProgramName != QLatin1String("QVREQSVR")) {
        UI().ShowStatus(QLatin1String(ShuttingDownMessage));
        WaitTicks(kShutdownTicks);
    }
    EndProcess(0);
}

void TFormAppExceptions::RestartVoiceClient()
{
    if (!FileFound(VoiceClientPath()))
        RaiseVmrError(
            QStringLiteral("Could not locate the Voice Client program (qvvclient) in the \\bin folder"));
    for (const char* name : {"qvvclient", "qvvcli~1", "qvplay", "qvplayaes"})
        KillProcesses(QLatin1String(name) + kExecutableSuffix);
    gVoiceClient.reset();
    gVoiceClient = FVoiceClientFactory ? FVoiceClientFactory()
                                       : std::make_unique<TVoiceClientProcess>(VoiceClientPath());
    gVoiceClient->StartClient(gHostURL, {QString(), QString(), QString(), QString()}, 0);
    gVoiceClient->StartSession();
}

} // namespace vmr::ui
