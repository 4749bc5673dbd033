#pragma once

#include "common/Exception.h"

namespace vmr::intake {

// A failure of the attachment cipher or of reading and writing its files.
class ECipherException : public common::Exception {
public:
    using Exception::Exception;
};

// A failure of an archive as a whole, or the summary of an extraction that had failures.
class EZipError : public common::Exception {
public:
    using Exception::Exception;
};

} // namespace vmr::intake
