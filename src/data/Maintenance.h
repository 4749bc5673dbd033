#pragma once

#include <QString>
#include <functional>

// Where table maintenance reports its progress, and the switches that steer it. Each target
// is optional; a window that shows maintenance sets them, nothing else does.
namespace vmr::data {

extern std::function<void(const QString& text)> gProgressLabel;
extern std::function<void(int percent)> gProgressBar;
extern std::function<void(const QString& text)> gProgressStatusBar;
// When set, the next progress step stops the running rebuild.
extern bool gAbortMaintenance;
extern bool gDeleteLeftoverSaved;
extern bool gReindexByCopy;
// Cached tables given back to gAdsSettings after maintenance.
extern int gCachedTables;

} // namespace vmr::data
