#pragma once

#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace vmr::testing {

// A program run under strace, watching the calls that make files durable or erase them
// (fsync, unlink, unlinkat), with descriptors shown as their paths.
class TTracedRun {
public:
    // False when strace is not installed.
    static bool Available();

    TTracedRun(const QString& program, const QStringList& arguments);

    int ExitCode() const { return FExitCode; }
    // The index of the first successful call named call whose line matches path; -1 if none.
    qsizetype First(const QString& call, const QRegularExpression& path) const;
    // The calls that mention text, for a failure message.
    QString Shown(const QString& text) const;

private:
    int FExitCode = -1;
    QStringList FCalls;
};

} // namespace vmr::testing
