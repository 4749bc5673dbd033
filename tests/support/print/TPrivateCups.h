#pragma once

#include <QList>
#include <QProcess>
#include <QString>
#include <QTemporaryDir>
#include <memory>

namespace vmr::testing {

// A CUPS scheduler of the test's own: its configuration, spool and logs in a temporary
// folder, listening on a free loopback port. While it runs, this process (CUPS_SERVER and
// cupsSetServer) and the CUPS commands it starts talk to it and never to the system's
// scheduler. Printers print to files in the folder; submitted documents are kept.
class TPrivateCups {
public:
    // One job as the scheduler reports it.
    struct TJob {
        int Id = 0;
        QString Printer;
        QString Name;
        QString PageRanges; // "1-1", "2-3"; empty when the job prints every page
        QString InputSlot; // the PPD tray option
        QString MediaSource; // media-source inside media-col
        int Copies = 1;
        int State = 0; // ipp_jstate_t
        QString DocumentFile; // the spooled document
    };

    TPrivateCups();
    ~TPrivateCups(); // stops the scheduler and points this process back where it pointed

    // Starts the scheduler and waits until it answers; false with ErrorText on failure.
    bool Start();
    // Ends the scheduler by its process id; CUPS_SERVER keeps pointing at the dead port.
    void Stop();
    const QString& ErrorText() const { return FError; }
    QString Server() const;
    QString Folder() const { return FDir->path(); }

    // Printers on file devices; ppdFile is a name in tests/data/print or a path.
    bool AddPrinter(const QString& name, const QString& ppdFile);
    bool AddTwoTrayPrinter(const QString& name) { return AddPrinter(name, QStringLiteral("twotray.ppd")); }
    bool AddPrinterWithoutTrays(const QString& name)
    {
        return AddPrinter(name, QStringLiteral("notray.ppd"));
    }
    // A PPD queue whose file device cannot be written: its jobs stop ("processing-stopped")
    // while the printer still says idle. (A raw queue would call such a job completed.)
    bool AddFailingPrinter(const QString& name);
    // A queue whose device never answers (a closed loopback port): its jobs stay processing.
    bool AddUnreachablePrinter(const QString& name);
    // A driverless (IPP Everywhere) queue whose device is the IPP printer behind another
    // queue of this scheduler, as a network printer would be; no avahi needed.
    bool AddIppEverywherePrinter(const QString& name, const QString& target);
    bool RemovePrinter(const QString& name);
    bool SetDefault(const QString& name);
    bool StopPrinter(const QString& name, const QString& reason);
    // Restarts the scheduler with the printer's state reasons set as its device would set
    // them (e.g. "media-empty-error"); they stay until the device reports others.
    bool SetPrinterReasons(const QString& name, const QStringList& reasons);
    bool StartPrinter(const QString& name);
    bool RejectJobs(const QString& name);
    QString OutputFile(const QString& printer) const;

    // Every job the scheduler knows, oldest first.
    QList<TJob> Jobs() const;
    // Waits (bounded) until the job has ended; false when it has not.
    bool WaitForJob(int jobId, int timeoutMs) const;

private:
    bool Run(const QString& program, const QStringList& args);
    bool WriteConfiguration();
    bool Launch();

    std::unique_ptr<QTemporaryDir> FDir;
    QProcess FDaemon;
    int FPort = 0;
    QString FError;
    QByteArray FPreviousServer;
    bool FHadPreviousServer = false;
    bool FPointed = false;
};

} // namespace vmr::testing
