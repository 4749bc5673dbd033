#pragma once

#include "data/TOrnAdsTable.h"

namespace vmr::data {

// EXAMS: the exams of an order, keyed by ORDERNO; EXAMS holds one exam a line, its fields
// separated by "^".
class TExamsTable : public TOrnAdsTable {
public:
    TExamsTable();
    QString ClassName() const override { return QStringLiteral("TExamsTable"); }
    void DefineFields() override;
};

} // namespace vmr::data
