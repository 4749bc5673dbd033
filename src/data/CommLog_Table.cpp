#include "data/CommLog_Table.h"

namespace vmr::data {

namespace {

struct TFieldRow {
    const char* Name;
    const char* Type;
    int Length;
};

constexpr TFieldRow kFields[] = {
    {"DOMAIN", "C", 5},
    {"SERVERNAME", "C", 20},
    {"TIMESTAMP", "N", 11},
    {"DATE", "D", 8},
    {"TIME", "C", 10},
    {"ROUTINE", "C", 25},
    {"LEVEL", "C", 1},
    {"MSG", "C", 200},
    {"USER", "C", 10},
    {"SOURCE", "C", 10},
    {"SITE", "C", 6},
    {"STATUSDESC", "C", 15},
    {"REVQUEUE", "C", 20},
    {"SCRIBE", "C", 10},
    {"TRANS_DATE", "D", 8},
    {"TRANS_TIME", "C", 8},
    {"DOCTOR", "C", 10},
    {"REPT_TYPE", "C", 15},
    {"NAME", "C", 40},
    {"ACCTNO", "C", 20},
    {"MRUN", "C", 20},
    {"VMRJOB", "C", 12},
    {"ORIGJOB", "C", 12},
    {"ORDERNO", "C", 20},
    {"REPORTKEY", "C", 30},
    {"OTHER1", "C", 25},
    {"OTHER2", "C", 25},
    {"BAD", "L", 1},
};

} // namespace

void CommLog_Table::DefineFields()
{
    FFieldDefs.clear();
    for (const TFieldRow& field : kFields) {
        AddField(QLatin1String(field.Name), QLatin1String(field.Type), field.Length, 0);
    }
}

} // namespace vmr::data
