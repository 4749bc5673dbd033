#include "TestReports.h"

#include "reports/rtf/TRTFReader.h"

#include <QBuffer>

namespace vmr::testing {

std::unique_ptr<reports::TReportDocument> ReadRtf(const QByteArray& rtf)
{
    auto document = std::make_unique<reports::TReportDocument>();
    ReadRtf(*document, rtf);
    return document;
}

void ReadRtf(reports::TReportDocument& document, const QByteArray& rtf)
{
    QByteArray data = rtf;
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    reports::TRTFReader().Read(buffer, document);
}

} // namespace vmr::testing
