#include "common/TVoiceClientProcess.h"

#include "common/Exception.h"
#include "common/FileUtils.h"

#include <QProcess>
#ifdef Q_OS_UNIX
#include <csignal>
#include <sys/types.h>
#endif

namespace vmr::common {

TVoiceClientProcess::TVoiceClientProcess(QString programPath) : FProgramPath(std::move(programPath))
{
}

void TVoiceClientProcess::StartClient(const QString& hostUrl, const QStringList& settings, int mode)
{
    QStringList arguments{hostUrl};
    arguments += settings;
    arguments += QString::number(mode);
    FProcessId = 0;
    if (!QProcess::startDetached(FProgramPath, arguments, DirectoryOf(FProgramPath), &FProcessId))
        throw EVmrError(QStringLiteral("The Voice Client could not be started: ") + FProgramPath);
}

void TVoiceClientProcess::StartSession()
{
#ifdef Q_OS_UNIX
    const bool running = FProcessId > 0 && ::kill(static_cast<pid_t>(FProcessId), 0) == 0;
#else
    const bool running = FProcessId > 0;
#endif
    if (!running)
        throw EVmrError(QStringLiteral("The Voice Client is not running: ") + FProgramPath);
}

} // namespace vmr::common
