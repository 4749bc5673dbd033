/*
 * Runs a program under strace, keeps the trace as lines and searches them, so a test can compare
 * the indexes of two calls to prove their order.
 */
#include "TTracedRun.h"

#include <QProcess>
#include <QStandardPaths>

namespace vmr::testing {

bool TTracedRun::Available()
{
    return !QStandardPaths::findExecutable(QStringLiteral("strace")).isEmpty();
}

TTracedRun::TTracedRun(const QString& program, const QStringList& arguments)
{
    QProcess strace;
    strace.start(QStringLiteral("strace"),
        QStringList{QStringLiteral("-f"), QStringLiteral("-y"), QStringLiteral("-e"),
            QStringLiteral("trace=fsync,unlink,unlinkat"), program}
            + arguments);
    // On a timeout or failed start the exit code stays -1 and no calls are recorded.
    if (!strace.waitForFinished(60000))
        return;
    FExitCode = strace.exitCode();
    // strace writes its trace to standard error, mixed with the program's own.
    FCalls = QString::fromLocal8Bit(strace.readAllStandardError()).split(QLatin1Char('\n'));
}

qsizetype TTracedRun::First(const QString& call, const QRegularExpression& path) const
{
    for (qsizetype i = 0; i < FCalls.size(); ++i) {
        const QString& line = FCalls.at(i);
        // With -f, a line can begin with a process prefix, as in "[pid 12] fsync(", hence the
        // second form.
        if ((line.startsWith(call) || line.contains(QStringLiteral("] ") + call)) && line.contains(path)
            && line.endsWith(QStringLiteral("= 0")))
            return i;
    }
    return -1;
}

QString TTracedRun::Shown(const QString& text) const
{
    return FCalls.filter(text).join(QLatin1Char('\n'));
}

} // namespace vmr::testing
