#include "print/EPrinterError.h"

namespace vmr::print {

EPrinterError::EPrinterError(const QString& message, QString cupsReason)
    : common::Exception(cupsReason.isEmpty()
            ? message
            : message + QStringLiteral(" (CUPS: ") + cupsReason + QLatin1Char(')')),
      FCupsReason(std::move(cupsReason))
{
}

} // namespace vmr::print
