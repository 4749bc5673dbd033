#pragma once

#include "common/TVoiceClient.h"

namespace vmr::common {

// The voice client as a program of its own: the first start operation starts it with the
// settings as its parameters, the second checks that it is still running.
class TVoiceClientProcess : public TVoiceClient {
public:
    explicit TVoiceClientProcess(QString programPath);

    void StartClient(const QString& hostUrl, const QStringList& settings, int mode) override;
    void StartSession() override;

    const QString& ProgramPath() const { return FProgramPath; }
    qint64 ProcessId() const { return FProcessId; }

private:
    QString FProgramPath;
    qint64 FProcessId = 0;
};

} // namespace vmr::common
