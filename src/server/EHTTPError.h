#pragma once

#include "common/Exception.h"

namespace vmr::server {

// A request that did not reach the server or whose answer did not come back whole.
class EHTTPError : public common::Exception {
public:
    using common::Exception::Exception;
};

} // namespace vmr::server
