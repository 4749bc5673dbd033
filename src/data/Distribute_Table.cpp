#include "data/Distribute_Table.h"

#include "common/FileUtils.h"
#include "common/StartupSettings.h"
#include "common/TextUtils.h"

namespace vmr::data {

using namespace common;

namespace {

struct TFieldRow {
    const char* Name;
    const char* Type;
    int Length;
    int Decimals = 0;
};

constexpr TFieldRow kFields[] = {
    {"REPORTKEY", "C", 30},
    {"STATUS", "C", 15},
    {"FILEDATE", "D", 8},
    {"FILETIME", "C", 8},
    {"FILEDBY", "C", 10},
    {"PROGRAM", "C", 12},
    {"PENDDATE", "D", 8},
    {"PENDTIME", "C", 8},
    {"COMPDATE", "D", 8},
    {"COMPTIME", "C", 8},
    {"COMPCOUNT", "N", 6},
    {"ERRORDATE", "D", 8},
    {"ERRORTIME", "C", 8},
    {"ERRORMSG", "C", 80},
    {"ERRORCOUNT", "N", 6},
    {"TURNTIME", "N", 10, 2},
    {"DOMAIN", "C", 5},
    {"SITE", "C", 6},
    {"VMRJOB", "C", 12},
    {"ORIGJOB", "C", 12},
    {"DOCTOR", "C", 10},
    {"SCRIBE", "C", 10},
    {"TRANS_DATE", "D", 8},
    {"TRANS_TIME", "C", 8},
    {"REPT_TYPE", "C", 15},
    {"PTNAME", "C", 40},
    {"ACCTNO", "C", 20},
    {"MRUN", "C", 20},
    {"GROUPCODE", "C", 25},
    {"SERVCTR", "C", 10},
    {"ACCTMGR", "C", 10},
    {"SITEGROUP", "C", 10},
    {"EXISTS", "L", 1},
    {"DEVTYPE", "C", 1},
    {"DEVCODE", "C", 20},
    {"DESC", "C", 80},
    {"LOCATION", "C", 1},
    {"ADDRCODE", "C", 20},
    {"COPYDESC", "C", 50},
    {"COPIES", "N", 2},
    {"EXTRA", "C", 80},
    {"IF_TYPE", "C", 20},
    {"BATCHSITE", "C", 6},
    {"BATCHID", "C", 30},
    {"REMSITE", "C", 6},
    {"ENVELOPE", "L", 1},
    {"CC", "L", 1},
    {"CC_NUMBER", "N", 2},
    {"CC_NAME", "C", 40},
    {"CC_ADDRESS1", "C", 50},
    {"CC_ADDRESS2", "C", 50},
    {"CC_ADDRESS3", "C", 50},
    {"CC_ADDRESS4", "C", 50},
    {"CC_ADDRESS5", "C", 50},
    {"HOSTFNAME", "C", 80},
    {"DEVEXISTS", "L", 1},
    {"PRIORITY", "C", 1},
};

bool IsPlainName(const QString& name)
{
    if (name.isEmpty() || name == QLatin1String(".") || name == QLatin1String("..")) {
        return false;
    }
    for (const QChar c : name) {
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c == QLatin1Char('*') || c == QLatin1Char('?')
            || c.unicode() < 32) {
            return false;
        }
    }
    return true;
}

} // namespace

void Distribute_Table::DefineFields()
{
    FFieldDefs.clear();
    for (const TFieldRow& field : kFields) {
        AddField(QLatin1String(field.Name), QLatin1String(field.Type), field.Length, field.Decimals);
    }
}

QString Distribute_Table::HostFilePath(const QString& site, const QString& fileName)
{
    if (!IsPlainName(site) || !IsPlainName(fileName)) {
        return QString();
    }
    return gRootPath + QStringLiteral("system") + PathDelimiter + QStringLiteral("web") + PathDelimiter
        + QStringLiteral("sites") + PathDelimiter + site + PathDelimiter + QStringLiteral("out")
        + PathDelimiter + fileName;
}

void Distribute_Table::DeleteRec()
{
    if (vStr(QStringLiteral("LOCATION")) == QLatin1String("R")) {
        const QString fileName = TrimRightText(vStr(QStringLiteral("HOSTFNAME")));
        if (!fileName.isEmpty()) {
            const QString path = HostFilePath(TrimRightText(vStr(QStringLiteral("SITE"))), fileName);
            if (!path.isEmpty()) {
                EraseFileCode(path);
            }
        }
    }
    TOrnAdsTable::DeleteRec();
}

void Distribute_Table::PostRec()
{
    if (!TrimRightText(vStr(QStringLiteral("REPORTKEY"))).isEmpty()
        && !TrimRightText(vStr(QStringLiteral("DEVCODE"))).isEmpty()) {
        TOrnAdsTable::PostRec();
        return;
    }
    Cancel();
}

} // namespace vmr::data
