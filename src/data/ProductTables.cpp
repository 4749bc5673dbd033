#include "data/ProductTables.h"

namespace vmr::data {

TProductTables gProductTables;
QVariantMap gReportRecord;
QString gCurrentUser;
QString gSourceSite;

} // namespace vmr::data
