#pragma once

#include <QString>
#include <QStringList>
#include <memory>

namespace vmr::common {

// The product's voice client, which the family's interactive programs keep running beside
// them. Only its two start operations are used, in this order. Either raises on failure.
class TVoiceClient {
public:
    virtual ~TVoiceClient() = default;

    // The server address, four further settings and a mode number.
    virtual void StartClient(const QString& hostUrl, const QStringList& settings, int mode) = 0;
    virtual void StartSession() = 0;
};

// The one voice client of the process, shared with the report layout code.
extern std::unique_ptr<TVoiceClient> gVoiceClient;

} // namespace vmr::common
