#pragma once

#include <QString>

namespace vmr::data {

// Process-wide switches of the database client that every table follows.
class TAdsSettings {
public:
    QString DateFormat = QStringLiteral("MM/DD/YYYY");
    // Records of non-ADT tables that carry the deleted mark stay visible while this is on.
    bool ShowDeleted = false;
    bool Exact = true;
    int NumCachedTables = 0;
};

extern TAdsSettings gAdsSettings;

} // namespace vmr::data
