#pragma once

#include "reports/model/TReportDocument.h"

#include <QByteArray>
#include <QIODevice>

namespace vmr::reports {

// How pictures are written. Embedded pictures always carry their data (it is all there is of
// them); linked pictures carry only their link in wobRTFNoBinary, and their data as well in
// wobRTF.
enum class TWriteObjectMode { wobRTF, wobRTFNoBinary };

// Writes a report document as RTF that TRTFReader reads back to the same model.
class TRTFWriter {
public:
    explicit TRTFWriter(TWriteObjectMode mode = TWriteObjectMode::wobRTFNoBinary);

    QByteArray Write(const TReportDocument& document) const;
    // Raises common::Exception when the device refuses the data.
    void Write(const TReportDocument& document, QIODevice& device) const;

private:
    TWriteObjectMode FMode;
};

} // namespace vmr::reports
