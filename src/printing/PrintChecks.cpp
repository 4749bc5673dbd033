/*
 * Asks the user before a doubtful print and turns print outcomes into journal states. The two
 * questions let the print go on whenever there is nothing to ask about, so a missing journal or a
 * silent scheduler does not block printing. The journal gets callbacks that query CUPS for it;
 * they catch common::Exception themselves and answer with a fallback value.
 */
#include "printing/PrintChecks.h"

#include "common/Exception.h"
#include "common/Messages.h"
#include "print/PrintJobs.h"

namespace vmr::printing {

namespace {

QString Quoted(const QString& text)
{
    return QLatin1Char('"') + text + QLatin1Char('"');
}

} // namespace

bool MayPrintWithoutMedia(const QString& printer)
{
    QString shortage;
    try {
        shortage = print::MediaShortage(printer);
    } catch (const common::Exception&) {
        return true;
    }
    if (shortage.isEmpty())
        return true;
    return common::ConfirmYesNo(
        QStringLiteral("The printer %1 reports %2: a tray is out of paper or needs other paper (the "
                       "printer does not say which tray).|Print anyway?")
            .arg(printer, shortage));
}

bool MayPrintAgain(const QString& title, const QByteArray& hash, const QString& printer)
{
    data::TPrintJournal* journal = data::PrintJournal();
    // Without a hash there is no content to look up, so an empty one is treated like a missing
    // journal.
    if (!journal || !journal->Available() || hash.isEmpty())
        return true;
    const data::TPreviousPrint previous = journal->PreviousPrint(hash, printer, [](const QList<int>& jobs) {
        try {
            return print::JobsLive(jobs);
        } catch (const common::Exception&) {
            // When CUPS cannot be asked, the jobs count as no longer live, so the failure alone
            // does not lead to the "still queued" question.
            return false;
        }
    });
    switch (previous.Kind) {
    case data::TPreviousPrint::TKind::None:
        return true;
    case data::TPreviousPrint::TKind::Live:
        return common::ConfirmYesNo(QStringLiteral("Report %1: still queued on %2; print again?")
                                        .arg(Quoted(title), previous.Printer));
    case data::TPreviousPrint::TKind::Printed:
        break;
    }
    return common::ConfirmYesNo(QStringLiteral("Report %1: printed on %2 at %3 to %4; print again?")
                                    .arg(Quoted(title), previous.At.toString(QStringLiteral("yyyy-MM-dd")),
                                        previous.At.toString(QStringLiteral("HH:mm")), previous.Printer));
}

// Pending leaves the switch and is answered by the last line. Unknown does not come from here;
// FollowUpJournal gives it when the query itself fails.
data::TDeliveryState DeliveryStateOf(print::TPrintOutcome outcome)
{
    switch (outcome) {
    case print::TPrintOutcome::Printed:
        return data::TDeliveryState::Printed;
    case print::TPrintOutcome::Failed:
        return data::TDeliveryState::Failed;
    case print::TPrintOutcome::Pending:
        break;
    }
    return data::TDeliveryState::Pending;
}

void FollowUpJournal()
{
    data::TPrintJournal* journal = data::PrintJournal();
    if (!journal)
        return;
    journal->FollowUpUnfinished([](const QList<int>& jobs) {
        try {
            return DeliveryStateOf(print::JobsOutcome(jobs));
        } catch (const common::Exception&) {
            // A failed query says nothing about the jobs, so it must not turn into Failed.
            return data::TDeliveryState::Unknown;
        }
    });
}

} // namespace vmr::printing
