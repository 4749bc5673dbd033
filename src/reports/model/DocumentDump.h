#pragma once

#include "TReportDocument.h"

#include <QString>

namespace vmr::reports {

// A line-per-item text of everything the model holds (page set-up, variables, texts with
// their paragraphs, runs, tables, pictures, fields and text boxes). Two documents with the
// same dump read and print alike; tests compare dumps.
QString DumpDocument(const TReportDocument& document);

} // namespace vmr::reports
