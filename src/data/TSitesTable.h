#pragma once

#include "data/TOrnAdsTable.h"

namespace vmr::data {

// SITES: one record per site, keyed by SITE: the page set-up, font, header flags, marker
// and picture settings the report layout rules read.
class TSitesTable : public TOrnAdsTable {
public:
    TSitesTable();
    QString ClassName() const override { return QStringLiteral("TSitesTable"); }
    void DefineFields() override;
    // Positions on the site; false when there is none.
    bool FindSite(const QString& site);
};

} // namespace vmr::data
