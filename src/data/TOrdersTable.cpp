#include "TOrdersTable.h"

namespace vmr::data {

TOrdersTable::TOrdersTable() : TOrnAdsTable(QStringLiteral("ORDERS"))
{
    TableName = QStringLiteral("ORDERS");
    FRequiredIndexes = {{FPrimaryIndex, QStringLiteral("ORDERNO"), QString(), true, false}};
}

void TOrdersTable::DefineFields()
{
    FFieldDefs.clear();
    AddField(QStringLiteral("ORDERNO"), QStringLiteral("C"), 20, 0);
    AddField(QStringLiteral("ORDERS"), QStringLiteral("M"), 10, 0);
    AddField(QStringLiteral("VMRJOB"), QStringLiteral("C"), 20, 0);
}

} // namespace vmr::data
