#pragma once

#include "TWPVmrWriter.h"

namespace vmr::reports {

// The same plain text under the second class name a save may ask for.
class TWPVmrWriterSR : public TWPVmrWriter { };

} // namespace vmr::reports
