#pragma once

#include "common/Exception.h"

namespace vmr::print {

// A printer, a tray or the print system could not do what was asked. The message says
// what to do; CupsReason keeps the print system's own words for the log.
class EPrinterError : public common::Exception {
public:
    EPrinterError(const QString& message, QString cupsReason);

    const QString& CupsReason() const { return FCupsReason; }

private:
    QString FCupsReason;
};

} // namespace vmr::print
