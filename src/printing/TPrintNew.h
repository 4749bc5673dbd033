#pragma once

#include "print/TPrintProfiles.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>

namespace vmr::printing {

// One report "Print new" prints, with the profile chosen for it.
struct TNewReport {
    QString Path;
    QByteArray Hash;
    print::TPrintProfile Profile;
    int Pages = 0;
};

struct TNewReports {
    QList<TNewReport> Reports; // in arrival order
    QStringList Notes; // reports left out, and why
};

// What a run tells while it prints. Each hook may be empty.
struct TPrintNewHooks {
    std::function<void(const QString& text)> Paused;
    std::function<void(const QString& text)> Resumed;
    std::function<void(const QString& path)> Printed;
    std::function<bool()> Stop; // asked while waiting and between reports
    std::function<void(int milliseconds)> Wait; // empty: sleeps
};

// Prints the reports the journal saw unpacked into the reports folder since the feature
// was first switched on, that have neither a completed print nor live jobs, oldest first,
// each with the print profile its file name chooses. A stopped printer pauses the run until
// CUPS reports it ready again; jobs it stopped on print then, and are not sent twice.
class TPrintNew {
public:
    // [printnew] Since in the settings file: when the feature was first switched on,
    // written now when missing. Reports unpacked before it are never printed by it.
    static QDateTime SwitchedOnSince(const QString& iniFile);

    // fallbackProfile: the profile for reports no pattern matches; empty: the default one.
    TPrintNew(QString reportsFolder, QString fallbackProfile);

    // Raises common::EVmrError when there is no journal or no such fallback profile.
    TNewReports Find() const;
    // "N reports, S sheets: ..." per printer and tray.
    static QString SummaryText(const QList<TNewReport>& reports);
    // Prints them in order and returns how many printed. Raises common::EVmrError at the
    // first report that failed or is not confirmed (later ones wait for the next run).
    int Run(const QList<TNewReport>& reports, const TPrintNewHooks& hooks) const;

private:
    QString FReportsFolder;
    QString FFallbackProfile;
};

} // namespace vmr::printing
