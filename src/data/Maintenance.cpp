#include "data/Maintenance.h"

namespace vmr::data {

std::function<void(const QString& text)> gProgressLabel;
std::function<void(int percent)> gProgressBar;
std::function<void(const QString& text)> gProgressStatusBar;
bool gAbortMaintenance = false;
bool gDeleteLeftoverSaved = false;
bool gReindexByCopy = false;
int gCachedTables = 0;

} // namespace vmr::data
