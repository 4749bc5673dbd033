#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <cups/cups.h>
#include <utility>
#include <vector>

namespace vmr::print {

// What the scheduler says about one printer queue.
struct TPrinterStatus {
    bool Exists = false;
    bool Stopped = false;
    bool Accepting = false;
    QString Message; // printer-state-message, e.g. "paper jam"
    QString Reasons; // printer-state-reasons other than "none"
    QString CupsReason;
};

// What the scheduler says about one job.
struct TJobStatus {
    int State = 0; // ipp_jstate_t: 3 pending ... 9 completed
    QString PrinterMessage; // job-printer-state-message
    QString Reasons; // job-state-reasons
};

// One tray choice as the print system offers it, in its own order.
struct TTrayChoice {
    QString Choice; // the PPD InputSlot choice or the IPP media-source keyword
    QString DisplayName; // as CUPS shows it
};

// One connection to the CUPS scheduler, open for one operation. Every failure becomes an
// EPrinterError with CUPS's own reason.
class TCupsSession {
public:
    // Raises EPrinterError when the scheduler does not answer.
    TCupsSession();
    ~TCupsSession();
    TCupsSession(const TCupsSession&) = delete;
    TCupsSession& operator=(const TCupsSession&) = delete;

    // The installed printers (queues and classes, without lpoptions instances) in the
    // scheduler's order, and the default one (empty when there is none).
    QStringList PrinterNames(QString& defaultName);

    TPrinterStatus PrinterStatus(const QString& printer);

    // The printer's trays: from its PPD's InputSlot choices when it has a PPD (ppd true),
    // else from its IPP media-source values. Raises when the printer does not exist.
    QList<TTrayChoice> Trays(const QString& printer, bool& ppd);

    // A job that waits, held, until ReleaseJob; its document is the PDF file.
    int SubmitHeldPdfJob(const QString& printer, const QString& title, const QString& pdfFile,
        const std::vector<std::pair<QString, QString>>& options);
    void ReleaseJob(int jobId);
    // Best effort: a failure to cancel is not reported.
    void CancelJob(const QString& printer, int jobId);
    void CancelJob(int jobId);
    TJobStatus JobStatus(int jobId);

    // Where the scheduler listens, for messages.
    static QString ServerName();

private:
    QList<TTrayChoice> PpdTrays(const QString& ppdFile);
    QList<TTrayChoice> IppTrays(const QString& printer);
    QString PrinterUri(const QString& printer) const;

    http_t* FHttp = nullptr;
};

} // namespace vmr::print
