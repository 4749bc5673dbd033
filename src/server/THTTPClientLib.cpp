/*
 * Builds the requests for the web server, each on a THTTPClient of its own that is cleared, filled
 * and sent with the timeout held here. CheckAdsConnection discards the outcome, while GetVoiceFile
 * lets errors pass to its caller and returns the address found in the answer.
 */
#include "server/THTTPClientLib.h"

#include "common/MachineInfo.h"
#include "common/StartupSettings.h"
#include "common/TextUtils.h"
#include "server/THTTPClient.h"

namespace vmr::server {

std::unique_ptr<THTTPClientLib> gHTTPClientLib;

void THTTPClientLib::CheckAdsConnection() const noexcept
{
    try {
        // Made inside the try block, so a failure of the constructor is caught too; an exception
        // leaving a noexcept function would end the program.
        THTTPClient client;
        client.SetHostAddress(common::gHostURL);
        client.Response().ClearResponse();
        client.Request().ClearRequest();
        client.Request().scribe = QStringLiteral("ZSYS");
        client.Request().String1 = common::ComputerName();
        client.Request().request = QStringLiteral("CheckAdsConnection");
        client.SendRequest(FTimeout);
    } catch (...) {
        // The connection that follows reports its own failure.
    }
}

QString THTTPClientLib::GetVoiceFile(
    const QString& serverAddress, const QString& user, const QString& password, const QString& job) const
{
    THTTPClient client;
    client.SetHostAddress(VoiceServerAddress(serverAddress, user));
    client.Response().ClearResponse();
    client.Request().ClearRequest();
    TXMLRequest& request = client.Request();
    request.request = QStringLiteral("GetVoiceFile");
    request.scribe = user;
    request.password = common::HexText(common::Scramble(password.toLatin1()));
    request.vmrjob = job;
    request.boolean1 = true;
    request.boolean2 = true;
    client.SendRequest(FTimeout);
    // Empty when the answer carries no string2 element; nothing is raised for that here.
    return client.Response().string2;
}

QString THTTPClientLib::VoiceServerAddress(const QString& serverAddress, const QString& user)
{
    // Without a user every "/" would match and cut the scheme's own slashes.
    if (user.isEmpty())
        return serverAddress;
    // With user "ab12", "host/site/ab12/x" matches at 9 and the first 10 characters, "host/site/",
    // are kept.
    const qsizetype at = serverAddress.indexOf(QLatin1Char('/') + user);
    return at < 0 ? serverAddress : serverAddress.left(at + 1);
}

} // namespace vmr::server
