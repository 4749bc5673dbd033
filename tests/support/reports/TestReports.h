#pragma once

#include "reports/model/TReportDocument.h"

#include <QByteArray>
#include <memory>

namespace vmr::testing {

// A report read from RTF text held in memory.
std::unique_ptr<reports::TReportDocument> ReadRtf(const QByteArray& rtf);
void ReadRtf(reports::TReportDocument& document, const QByteArray& rtf);

} // namespace vmr::testing
