#pragma once

#include "data/TOrnAdsTable.h"

namespace vmr::data {

// The communications log: one record per event of the product's programs.
class CommLog_Table : public TOrnAdsTable {
public:
    using TOrnAdsTable::TOrnAdsTable;

    QString ClassName() const override { return QStringLiteral("CommLog_Table"); }
    void DefineFields() override;
};

} // namespace vmr::data
