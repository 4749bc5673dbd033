#pragma once

#include "reports/site/TSiteRecords.h"

namespace vmr::data {
class TExamsTable;
class TOrdersTable;
class TSitesTable;
} // namespace vmr::data

namespace vmr::reports {

// The site records from the product's tables: the site of the given code in SITES, the
// current ORDERS record, EXAMS by order number. A table that is not given or not open
// counts as a record that is not open. Database errors reach the caller.
class TTableSiteRecords : public TSiteRecords {
public:
    TTableSiteRecords(data::TSitesTable* sites, QString siteCode, data::TOrdersTable* orders = nullptr,
        data::TExamsTable* exams = nullptr);

    std::optional<TSiteSettings> Site() override;
    std::optional<TOrderRecord> Order() override;
    bool ExamsOpen() override;
    std::optional<TExamRecord> FindExam(const QString& orderNo) override;

    // The settings of the sites table's current record.
    static TSiteSettings ReadSite(data::TSitesTable& sites);

private:
    data::TSitesTable* FSites;
    QString FSiteCode;
    data::TOrdersTable* FOrders;
    data::TExamsTable* FExams;
};

} // namespace vmr::reports
