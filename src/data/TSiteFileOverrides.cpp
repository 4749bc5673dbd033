/*
 * Holds the process-wide pointer to the overrides, null until assigned.
 */
#include "data/TSiteFileOverrides.h"

namespace vmr::data {

std::unique_ptr<TSiteFileOverrides> gSiteFileOverrides;

} // namespace vmr::data
