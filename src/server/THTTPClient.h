#pragma once

#include "server/TXMLRequest.h"
#include "server/TXMLResponse.h"

#include <QByteArray>
#include <QString>

typedef void CURL;

namespace vmr::server {

// Sends one request document to the product's web server and reads its answer. A client
// lives for one request: create it, fill Request(), call SendRequest, read Response().
// Certificates are always verified; redirects are not followed; the answer is capped.
class THTTPClient {
public:
    THTTPClient();
    ~THTTPClient();
    THTTPClient(const THTTPClient&) = delete;
    THTTPClient& operator=(const THTTPClient&) = delete;

    static constexpr char UserAgent[] = "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1)";
    static constexpr int ConnectTimeout = 30;

    // The server's address, with "/" added once, and the request's path.
    static QString RequestAddress(const QString& hostAddress);

    void SetHostAddress(const QString& address) { FHostAddress = address; }
    const QString& HostAddress() const { return FHostAddress; }
    TXMLRequest& Request() { return FRequest; }
    TXMLResponse& Response() { return FResponse; }
    const QByteArray& DataIn() const { return FDataIn; }

    // From the server settings unless set here.
    void SetCAFile(const QString& path) { FCAFile = path; }
    void SetAnswerLimit(qint64 bytes) { FAnswerLimit = bytes; }

    // Posts the request and waits at most timeoutSeconds for the whole answer, then runs
    // ProcessResponse. Raises EHTTPError "SendRequest Failed. Error=..." when the answer
    // did not come back whole, and common::Exception from ProcessResponse.
    void SendRequest(int timeoutSeconds);
    void ProcessResponse();

private:
    static size_t WriteCallback(char* data, size_t size, size_t count, void* client);
    static size_t HeaderCallback(char* data, size_t size, size_t count, void* client);
    static int PrereqCallback(void* client, char* primaryIp, char* localIp, int primaryPort, int localPort);

    void Post(const QString& address, int timeoutSeconds);
    void SetCertificateAuthorities();
    size_t HandleTransfer(const char* data, size_t length);
    void HandleStatus(const QByteArray& line);
    void HandleConnected();

    CURL* FHTTPS = nullptr;
    TXMLRequest FRequest;
    TXMLResponse FResponse;
    QString FHostAddress;
    QByteArray FDataIn;
    QString FCAFile;
    QByteArray FCABundle;
    qint64 FAnswerLimit;
    long FStatusCode = 0;
    QString FStatusText;
    bool FTransferStarted = false;
    bool FTooLarge = false;
    bool FConnected = false;
};

} // namespace vmr::server
