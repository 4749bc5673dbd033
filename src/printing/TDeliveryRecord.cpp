/*
 * Carries one delivery through the journal: begun before sending, then marked queued or failed,
 * then closed with its outcome. Send must run before Finished, because it obtains the id that
 * Finished uses to close the record.
 */
#include "printing/TDeliveryRecord.h"

#include "common/Exception.h"
#include "printing/PrintChecks.h"

#include <QFileInfo>

namespace vmr::printing {

TDeliveryRecord::TDeliveryRecord(
    const QString& path, const QString& printer, const QString& tray1, const QString& tray2, int copies)
{
    FDelivery.Report = QFileInfo(path).fileName();
    FDelivery.Path = QFileInfo(path).absoluteFilePath();
    FDelivery.Hash = common::FileSha256(path);
    FDelivery.Printer = printer;
    FDelivery.Tray1 = tray1;
    FDelivery.Tray2 = tray2;
    // A count below 1 is recorded as one copy.
    FDelivery.Copies = copies < 1 ? 1 : copies;
}

QList<int> TDeliveryRecord::Send(const std::function<QList<int>(int& pages)>& send)
{
    data::TPrintJournal* journal = data::PrintJournal();
    if (journal)
        FId = journal->BeginDelivery(FDelivery);
    QList<int> jobs;
    int pages = 0;
    try {
        jobs = send(pages);
    } catch (const common::Exception& error) {
        // Closes the record with the error's text before the exception goes on to the caller.
        if (journal)
            journal->EndDelivery(FId, data::TDeliveryState::Failed, error.Message());
        throw;
    }
    // The job ids and the page count exist only once send has returned.
    if (journal)
        journal->SetQueued(FId, jobs, pages);
    return jobs;
}

void TDeliveryRecord::Finished(const print::TFollowResult& result)
{
    if (data::TPrintJournal* journal = data::PrintJournal())
        journal->EndDelivery(FId, DeliveryStateOf(result.Outcome), result.Reason);
}

} // namespace vmr::printing
