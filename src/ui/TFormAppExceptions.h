#pragma once

#include "common/TVoiceClient.h"

#include <QString>
#include <QWidget>
#include <exception>
#include <functional>
#include <memory>

class QTimer;

namespace vmr::ui {

// The application's handler of every error that a command, slot or event handler does
// not catch itself, and the owner of the timer that ends the program when the system is
// marked down. The window is never shown.
class TFormAppExceptions : public QWidget {
    Q_OBJECT

public:
    // The database connection, where the program keeps one: whether it is connected, and
    // the reconnection, which returns once connected again or ends the process itself.
    struct TDatabaseLink {
        std::function<bool()> Connected;
        std::function<void()> Reconnect;
    };
    using TVoiceClientFactory = std::function<std::unique_ptr<common::TVoiceClient>()>;

    explicit TFormAppExceptions(QWidget* parent = nullptr);
    ~TFormAppExceptions() override;

    // Shows the error and goes on, repairs first, or ends the process; never raises.
    void HandleAppException(QObject* sender, std::exception_ptr error);

    // Raises EVmrError when the voice client program is missing.
    void RestartVoiceClient();

    // Makes HandleAppException the application's handler until the window goes away.
    void Install();

    void SetDatabaseLink(TDatabaseLink link) { FDatabaseLink = std::move(link); }
    void SetVoiceClientFactory(TVoiceClientFactory factory) { FVoiceClientFactory = std::move(factory); }
    bool Terminating() const { return FTerminating; }

    // The voice client program in the program folder.
    static QString VoiceClientPath();

    QTimer* TimerSystemDown;

public slots:
    void TimerSystemDownTimer();

private:
    void HandleOrFail(const std::exception_ptr& error, QString message);
    bool ReconnectDatabase();

    bool FTerminating = false;
    bool FInstalled = false;
    TDatabaseLink FDatabaseLink;
    TVoiceClientFactory FVoiceClientFactory;
};

// Exit code of the process when the handler ends it after an error.
inline constexpr int AppErrorExitCode = 1;
inline constexpr char VoiceClientReloadedMessage[]
    = "The Voice Client had to be reloaded. Please repeat your last operation.";
inline constexpr char ShuttingDownMessage[] = "Velmora will be shutting down in 10 seconds...";

} // namespace vmr::ui
