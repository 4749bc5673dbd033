#pragma once

#include <QString>
#include <memory>

namespace vmr::server {

// The requests this program sends to the product's web server.
class THTTPClientLib {
public:
    static constexpr int RequestTimeout = 120;

    // Asks the server at gHostURL to check its database server before a connection over
    // the internet is opened. Never fails: every error is ignored, the answer unread.
    void CheckAdsConnection() const noexcept;

    // The address of the dictation file of job, from the server at serverAddress
    // (cut after "/" + user when it carries the user); the password is sent scrambled.
    // Raises what SendRequest raises.
    QString GetVoiceFile(
        const QString& serverAddress, const QString& user, const QString& password, const QString& job) const;

    static QString VoiceServerAddress(const QString& serverAddress, const QString& user);

    // Seconds each request may take in all; RequestTimeout unless changed.
    void SetTimeout(int seconds) { FTimeout = seconds; }

private:
    int FTimeout = RequestTimeout;
};

// The request library of the process, made by the module set-up.
extern std::unique_ptr<THTTPClientLib> gHTTPClientLib;

} // namespace vmr::server
