#pragma once

#include "reports/model/TReportDocument.h"

#include <QByteArray>
#include <QString>

namespace vmr::reports {

// A writer that turns a report into bytes of some text format. Writers are found by their
// class name in TReportWriters, so that a format string can name one.
class TWPTextWriter {
public:
    virtual ~TWPTextWriter() = default;

    // The whole report in this writer's format.
    QByteArray Write(const TReportDocument& document);
    // Writes the report to the file under a temporary name and renames it when complete.
    void WriteFile(const TReportDocument& document, const QString& fileName);

protected:
    virtual QByteArray WriteBody(const TReportDocument& document) = 0;
};

} // namespace vmr::reports
