#pragma once

#include <QString>
#include <QVariantMap>

// The product's shared table slots, which the product's data modules fill with open tables;
// the event log copies the identifying fields of an event's record from them.
namespace vmr::data {

class TOrnAdsTable;

struct TProductTables {
    TOrnAdsTable* Site = nullptr;
    TOrnAdsTable* Reports = nullptr;
    TOrnAdsTable* RepIndex = nullptr;
    TOrnAdsTable* UserLog = nullptr;
    TOrnAdsTable* Voice = nullptr;
    TOrnAdsTable* Mpi = nullptr;
    TOrnAdsTable* Orders = nullptr;
    TOrnAdsTable* FaxQ = nullptr;
    TOrnAdsTable* FaxDtl = nullptr;
    TOrnAdsTable* Distrib = nullptr;
    TOrnAdsTable* Stats = nullptr;
};

extern TProductTables gProductTables;
// The report record kept in memory by the request layer, values by field name.
extern QVariantMap gReportRecord;
// The current user's name and the site of the MPI and ORDERS sources; empty unless set.
extern QString gCurrentUser;
extern QString gSourceSite;

} // namespace vmr::data
