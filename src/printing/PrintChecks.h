#pragma once

#include "data/TPrintJournal.h"
#include "print/JobFollowUp.h"

#include <QByteArray>
#include <QString>

// The questions asked before a report goes to a printer, shared by the windows and the tool.
namespace vmr::printing {

// False when the printer reports "media-empty" or "media-needed" and the user does not want
// to print anyway. A printer that cannot be asked is left to the print itself to report.
bool MayPrintWithoutMedia(const QString& printer);

// False when the journal knows this very content as still queued somewhere, or as printed
// completely to this printer, and the user does not want it printed again. True without a
// journal.
bool MayPrintAgain(const QString& title, const QByteArray& hash, const QString& printer);

data::TDeliveryState DeliveryStateOf(print::TPrintOutcome outcome);

// Follows up, through CUPS, the deliveries an ended run of this computer left unfinished.
void FollowUpJournal();

} // namespace vmr::printing
