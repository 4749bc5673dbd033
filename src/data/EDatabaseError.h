#pragma once

#include "common/Exception.h"

namespace vmr::data {

// The general error of a data set, such as a field name the table does not have.
class EDatabaseError : public common::Exception {
public:
    using common::Exception::Exception;
};

} // namespace vmr::data
