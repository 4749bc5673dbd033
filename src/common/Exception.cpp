/*
 * Keeps the message also as UTF-8, so what() stays valid.
 */
#include "common/Exception.h"

namespace vmr::common {

Exception::Exception(QString message) : FMessage(std::move(message)), FUtf8(FMessage.toUtf8()) {}

} // namespace vmr::common
