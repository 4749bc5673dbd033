#include "TExamsTable.h"

namespace vmr::data {

TExamsTable::TExamsTable() : TOrnAdsTable(QStringLiteral("EXAMS"))
{
    TableName = QStringLiteral("EXAMS");
    FRequiredIndexes = {{FPrimaryIndex, QStringLiteral("ORDERNO"), QString(), true, false}};
}

void TExamsTable::DefineFields()
{
    FFieldDefs.clear();
    AddField(QStringLiteral("ORDERNO"), QStringLiteral("C"), 20, 0);
    AddField(QStringLiteral("EXAMDESC"), QStringLiteral("C"), 80, 0);
    AddField(QStringLiteral("EXAMCOUNT"), QStringLiteral("I"), 4, 0);
    AddField(QStringLiteral("EXAMS"), QStringLiteral("M"), 10, 0);
}

} // namespace vmr::data
