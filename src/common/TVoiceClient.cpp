#include "common/TVoiceClient.h"

namespace vmr::common {

std::unique_ptr<TVoiceClient> gVoiceClient;

} // namespace vmr::common
