#include "common/AppErrors.h"

namespace vmr::common {

void RaiseVmrError(const QString& message)
{
    throw EVmrError(message);
}

} // namespace vmr::common
