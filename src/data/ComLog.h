#pragma once

#include "data/CommLog_Table.h"

#include <QDateTime>
#include <QString>
#include <functional>
#include <memory>
#include <mutex>

namespace vmr::data {

// The event log of the process: one record per event in the communications log table,
// errors also in the daily error-log file 2, each message echoed on the targets that are
// set. Nothing is written while the table is closed.
class ComLog {
public:
    ComLog();
    ~ComLog();
    ComLog(const ComLog&) = delete;
    ComLog& operator=(const ComLog&) = delete;

    CommLog_Table FTable;
    std::mutex FLock;
    // Echo targets; the status bar gets the panel (0: its simple text) and the text.
    std::function<void(int panel, const QString& text)> FStatusBar;
    std::function<void(const QString& text)> FEchoText1;
    std::function<void(const QString& text)> FEchoText2;
    quint8 FStatusPanel = 0;
    quint8 FSourceKind = 0;
    quint8 FOneShotKind = 0;
    QString FSite;
    QString FOneShotSite = QLatin1String(NoOneShot);
    QString FUser;
    QString FOneShotUser = QLatin1String(NoOneShot);
    bool FBad = false;
    bool FKeepCase = false;
    // The time of an event; the system clock unless a test puts its own in.
    std::function<QDateTime()> FClock = [] { return QDateTime::currentDateTime(); };

    static constexpr const char* NoOneShot = "[NULL]";

    void SetSite(const QString& site, bool oneShot);
    void SetUser(const QString& user, bool oneShot);
    void SetSourceKind(quint8 kind, bool oneShot);
    void LogInfo(const QString& source, const QString& message);
    void LogError(const QString& source, const QString& message);
    void WriteEntry(int level, const QString& message);

private:
    void FillEntry(int level, const QString& text);
    void CopySourceFields(quint8 kind);
    void Echo(const QString& message);
};

extern std::unique_ptr<ComLog> gComLog;
// Takes FLock around every write, for logging from several threads.
extern bool gLogLocking;

// Logs the message with the source kind, the current user and the site of the product's
// site table, as an error or a notice; does nothing while the log table is closed and
// never raises.
void LogEvent(const QString& message, int kind, bool error);

} // namespace vmr::data
