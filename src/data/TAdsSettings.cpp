#include "data/TAdsSettings.h"

namespace vmr::data {

TAdsSettings gAdsSettings;

} // namespace vmr::data
