#pragma once

#include "data/TOrnAdsTable.h"

namespace vmr::data {

// ORDERS: keyed by ORDERNO; ORDERS lists further order numbers, one a line, and VMRJOB is
// the dictation job of the order.
class TOrdersTable : public TOrnAdsTable {
public:
    TOrdersTable();
    QString ClassName() const override { return QStringLiteral("TOrdersTable"); }
    void DefineFields() override;
};

} // namespace vmr::data
