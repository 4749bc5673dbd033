#pragma once

#include "reports/layout/TPaginator.h"
#include "reports/model/TPrintParameter.h"
#include "reports/model/TReportDocument.h"
#include "reports/render/TPageRenderer.h"
#include "reports/render/TReportRules.h"

#include <QList>
#include <QString>

namespace vmr::printing {

// Prints laid-out reports on the application's current printer through CUPS: the pages as
// they preview, as one PDF, page 1 from the first-page tray and the rest from the
// other-pages tray. Shared by the windows and the command-line tool.
class TReportPrinter {
public:
    // Chooses the tray of page 1 (which = 1) or of the other pages by its name, trimmed and
    // cut at " (" like the printer's tray names; an empty name takes the first tray. Raises
    // "Invalid paper bin: " with the list of trays when the printer has no such tray; a
    // printer without trays leaves the parameter as it is.
    static void SetPaperBin(reports::TPrintParameter& parameter, int which, const QString& name);

    // Sends the pages copies times (0 counts as 1, below 0 nothing is printed), named by the
    // print title, and returns the CUPS job ids. Raises print::EPrinterError with CUPS's
    // reason when the printer is gone, stopped or refuses the job; nothing is then printed.
    static QList<int> PrintPages(const reports::TPaginator& pages, const reports::TPageRenderer& renderer,
        const reports::TPrintParameter& parameter, int copies);

    // Lays the document out as it previews and prints it; pageCount, when given, gets the
    // number of its pages.
    static QList<int> PrintDocument(reports::TReportDocument& document, reports::TReportRules& rules,
        int copies, int* pageCount = nullptr);
};

} // namespace vmr::printing
