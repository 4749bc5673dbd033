#pragma once

#include "data/TOrnAdsTable.h"

namespace vmr::data {

// The distribution queue: one record per delivery of a report to a device. A record
// without report key or device code is never written, and deleting the record of a host
// delivery (LOCATION "R") erases its file in the site's outgoing folder too.
class Distribute_Table : public TOrnAdsTable {
public:
    using TOrnAdsTable::TOrnAdsTable;

    QString ClassName() const override { return QStringLiteral("Distribute_Table"); }
    void DefineFields() override;
    void DeleteRec() override;
    void PostRec() override;

    // gRootPath + "system/web/sites/" + site + "/out/" + file; empty when the site or the
    // file is no plain name (a record must not reach outside that folder).
    static QString HostFilePath(const QString& site, const QString& fileName);
};

} // namespace vmr::data
