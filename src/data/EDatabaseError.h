#pragma once

#include "common/AppErrors.h"

namespace vmr::data {

// The general error of a data set, such as a field name the table does not have; it is the
// one the application's error handler treats as a database error.
using EDatabaseError = common::EDatabaseError;

} // namespace vmr::data
