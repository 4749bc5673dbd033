#pragma once

#include <QStringList>
#include <memory>

namespace vmr::data {

// The product's two-letter report status codes, each entry "code=description".
class TReportStatus {
public:
    TReportStatus();

    const QStringList& Entries() const { return FEntries; }

private:
    QStringList FEntries;
};

extern std::unique_ptr<TReportStatus> gReportStatus;

} // namespace vmr::data
