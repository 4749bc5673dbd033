#pragma once

#include <QStringList>
#include <memory>

namespace vmr::data {

// Per-site file overrides; empty until a product module fills it.
class TSiteFileOverrides {
public:
    QStringList FList;
    bool FLoaded = false;
};

extern std::unique_ptr<TSiteFileOverrides> gSiteFileOverrides;

} // namespace vmr::data
