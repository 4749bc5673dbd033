/*
 * Prints the user's print journal, filtered by the command's options, as tab-separated lines or as
 * CSV. The options are taken out of the argument list one by one, so whatever remains is an error,
 * and they are checked before the journal is opened. The open journal is then made the current
 * one, followed up, and read. A journal fault is looked at last, after the output is written.
 */
#include "TToolCommand.h"
#include "common/Exception.h"
#include "data/TPrintJournal.h"
#include "printing/PrintChecks.h"

#include <QDate>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <memory>

using vmr::tools::TToolCommand;

namespace vmr::data {

namespace {

const QString journalUsage = QStringLiteral(
    "Usage: velmora journal [--since DATE] [--state STATE] [--name TEXT] [--printer NAME] [--csv]");

QString TakeValue(QStringList& args, const QString& option)
{
    // An absent option gives an empty string, which the caller reads as not given. Only the first
    // occurrence is taken, so a second "--name" stays in the list and ends up as an unknown
    // argument.
    const qsizetype at = args.indexOf(option);
    if (at < 0)
        return {};
    if (at + 1 >= args.size())
        throw common::EVmrError(option + QStringLiteral(" needs a value. ") + journalUsage);
    const QString value = args.at(at + 1);
    args.remove(at, 2);
    return value;
}

int ShowJournal(QStringList args)
{
    // Taken out before the options with values, so that "--name --csv" fails for want of a value
    // instead of searching for the name "--csv".
    const bool csv = args.removeAll(QStringLiteral("--csv")) > 0;
    TJournalFilter filter;
    const QString since = TakeValue(args, QStringLiteral("--since"));
    filter.State = TakeValue(args, QStringLiteral("--state")).toLower();
    filter.Name = TakeValue(args, QStringLiteral("--name"));
    filter.Printer = TakeValue(args, QStringLiteral("--printer"));
    if (!args.isEmpty())
        throw common::EVmrError(
            QStringLiteral("Unknown argument ") + args.first() + QStringLiteral(". ") + journalUsage);
    // Text that is not an ISO date gives an invalid QDate, which the next check turns into an
    // error.
    const QDate day = since.isEmpty() ? QDate::currentDate() : QDate::fromString(since, Qt::ISODate);
    if (!day.isValid())
        throw common::EVmrError(QStringLiteral("--since needs a date as YYYY-MM-DD. ") + journalUsage);
    filter.From = day.startOfDay();
    // The word is turned into a state and back, and is accepted only if it comes back unchanged.
    // It was lower-cased above, so "Printed" is compared as "printed".
    if (!filter.State.isEmpty() && DeliveryStateName(DeliveryStateFromName(filter.State)) != filter.State)
        throw common::EVmrError(QStringLiteral("--state is one of sending, queued, printed, failed, pending, "
                                               "unknown. ")
            + journalUsage);

    // The unique_ptr keeps ownership and SetPrintJournal gets only the raw pointer.
    // FollowUpJournal takes no argument, so the journal has to be set before it, and it runs
    // before the rows are read so that its changes can show in them.
    const std::unique_ptr<TPrintJournal> journal = TPrintJournal::OpenForUser();
    SetPrintJournal(journal.get());
    printing::FollowUpJournal();
    QFile out;
    if (!out.open(stdout, QIODevice::WriteOnly))
        throw common::EVmrError(QStringLiteral("The journal cannot be written to standard output."));
    if (csv) {
        journal->ExportCsv(filter, out);
    } else {
        QList<TJournalRow> rows = journal->Rows(filter);
        // Puts the rows in the oldest-first order that the command's help promises.
        std::reverse(rows.begin(), rows.end());
        for (const TJournalRow& row : std::as_const(rows)) {
            const QStringList fields{row.At.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), row.Kind,
                row.Name, row.Printer, row.State, row.Detail};
            out.write(fields.join(QLatin1Char('\t')).toUtf8() + '\n');
        }
    }
    out.flush();
    // Checked after the reading, so a fault met on the way ends in an error and a short or empty
    // listing is not mistaken for the whole journal.
    if (!journal->Available())
        throw common::EVmrError(QStringLiteral("The print journal is unavailable: ") + journal->FaultText());
    return 0;
}

const TToolCommand::TRegistrar journalCommand(QStringLiteral("journal"),
    QStringLiteral("[--since DATE] [--state STATE] [--name TEXT] [--printer NAME] [--csv]"),
    QStringLiteral("the print journal from DATE (YYYY-MM-DD; default today), oldest first: attachments, "
                   "reports and deliveries with their states; --csv as CSV"),
    ShowJournal);

} // namespace

} // namespace vmr::data
