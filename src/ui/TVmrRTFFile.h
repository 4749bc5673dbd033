#pragma once

#include "TVmrRTFBase.h"

namespace vmr::ui {

// The report document the main window prints and previews with.
class TVmrRTFFile : public TVmrRTFBase {
    Q_OBJECT

public:
    using TVmrRTFBase::TVmrRTFBase;
};

} // namespace vmr::ui
