/*
 * Posts the request document through libcurl and turns the reply into a filled response or an
 * exception. SendRequest runs the sequence: Post sets up the handle and performs the transfer,
 * libcurl calls back into this object meanwhile, and ProcessResponse parses the bytes gathered in
 * FDataIn. Post and the callbacks share FDataIn, FTooLarge and the status fields, which are reset
 * before each transfer. Transport and HTTP status failures leave SendRequest as EHTTPError.
 */
#include "server/THTTPClient.h"

#include "common/FileUtils.h"
#include "common/Messages.h"
#include "server/EHTTPError.h"
#include "server/ServerSettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QUrl>
#include <curl/curl.h>
#include <mutex>

namespace vmr::server {

namespace {

const QString TraceName = QStringLiteral("httpclient");

void Trace(const QString& text)
{
    common::DebugLog(TraceName, text);
}

// curl_global_init has to run before the first easy handle is made; call_once keeps clients
// created on several threads from running it twice.
void InitCurl()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A password in the address stays out of the trace.
QString DisplayAddress(const QString& address)
{
    QUrl url(address);
    if (url.password().isEmpty())
        return address;
    url.setPassword(QString());
    return url.toString();
}

QByteArray ReadCAFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw common::Exception(QStringLiteral("the certificate authority file ") + path
            + QStringLiteral(" (ServerCAFile in ads.ini) cannot be read: ") + file.errorString());
    return file.readAll();
}

// Owns the header list, so it is freed also when Post leaves by an exception.
struct TCurlList {
    curl_slist* List = nullptr;
    ~TCurlList() { curl_slist_free_all(List); }
    void Append(const char* line) { List = curl_slist_append(List, line); }
};

} // namespace

THTTPClient::THTTPClient() : FCAFile(ServerCAFile()), FAnswerLimit(ServerAnswerLimit())
{
    // The global set-up comes before the handle. A null handle is not reported here; Post raises
    // for it.
    InitCurl();
    FHTTPS = curl_easy_init();
    FRequest.ClearRequest();
    FResponse.ClearResponse();
}

THTTPClient::~THTTPClient()
{
    if (FConnected)
        Trace(QStringLiteral("Disconnected"));
    curl_easy_cleanup(FHTTPS);
}

QString THTTPClient::RequestAddress(const QString& hostAddress)
{
    return common::AddSlash(hostAddress) + QStringLiteral("rezizide.dll/request");
}

void THTTPClient::SendRequest(int timeoutSeconds)
{
    // HandleTransfer appends, so bytes of an earlier answer would otherwise stand in front of the
    // new one.
    FDataIn.clear();
    const QString address = RequestAddress(FHostAddress);
    // The document carries the host address too, without the request path; a hosturl set by the
    // caller is overwritten.
    FRequest.hosturl = FHostAddress;
    Trace(QStringLiteral("SendRequest: URL: ") + DisplayAddress(address));
    try {
        Post(address, timeoutSeconds);
    } catch (const common::Exception& error) {
        Trace(QStringLiteral("SendRequest: Exception: ") + error.Message());
        throw EHTTPError(QStringLiteral("SendRequest Failed. Error=") + error.Message());
    }
    // Outside the try block, so errors the server reports in its document keep their own type and
    // text.
    ProcessResponse();
}

void THTTPClient::ProcessResponse()
{
    Trace(QStringLiteral("ProcessResponse: Start"));
    const QString answer = QString::fromLatin1(FDataIn);
    Trace(QStringLiteral("ProcessResponse: DataIn=") + answer);
    if (FDataIn.isEmpty())
        throw common::Exception(QStringLiteral("No response received in ProcessResponse"));
    // The error fields are read only after a successful parse, as ParseResponse fills them; it
    // also sets error when the status element says ERROR.
    if (!FResponse.ParseResponse(answer))
        throw common::Exception(FResponse.message);
    if (FResponse.error)
        throw common::Exception(FResponse.errormsg);
}

// Returns normally only for a 2xx status. After a failed transfer or another status FDataIn is
// emptied, so no partial answer or error page is left to be parsed.
void THTTPClient::Post(const QString& address, int timeoutSeconds)
{
    if (!FHTTPS)
        throw common::Exception(QStringLiteral("libcurl could not be set up"));
    curl_easy_reset(FHTTPS);
    FStatusCode = 0;
    FStatusText.clear();
    FTransferStarted = false;
    FTooLarge = false;

    const QByteArray url = address.toUtf8();
    // The product's texts are 8-bit; Latin-1 keeps every byte as it is.
    const QByteArray body = FRequest.GetRequestXML().toLatin1();
    char errorText[CURL_ERROR_SIZE] = {};
    TCurlList headers;
    headers.Append("Connection: Keep-Alive");
    // The server answers the POST at once; no "100 Continue" round trip.
    headers.Append("Expect:");

    curl_easy_setopt(FHTTPS, CURLOPT_URL, url.constData());
    curl_easy_setopt(FHTTPS, CURLOPT_PROTOCOLS_STR, "http,https");
    // A redirect thus comes back with its own 3xx status and fails the range check at the end.
    curl_easy_setopt(FHTTPS, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(FHTTPS, CURLOPT_POST, 1L);
    // libcurl keeps this pointer and does not copy the body, so body must live until
    // curl_easy_perform returns.
    curl_easy_setopt(FHTTPS, CURLOPT_POSTFIELDS, body.constData());
    curl_easy_setopt(FHTTPS, CURLOPT_POSTFIELDSIZE_LARGE, curl_off_t(body.size()));
    curl_easy_setopt(FHTTPS, CURLOPT_USERAGENT, UserAgent);
    curl_easy_setopt(FHTTPS, CURLOPT_HTTPHEADER, headers.List);
    curl_easy_setopt(FHTTPS, CURLOPT_TCP_KEEPALIVE, 1L);
    curl_easy_setopt(FHTTPS, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(FHTTPS, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(FHTTPS, CURLOPT_NOSIGNAL, 1L);
    // Zero or less sets no overall limit. With 120 seconds, connecting may take 30 of them; with
    // 10 seconds both limits are 10.
    if (timeoutSeconds > 0) {
        curl_easy_setopt(FHTTPS, CURLOPT_TIMEOUT, long(timeoutSeconds));
        curl_easy_setopt(FHTTPS, CURLOPT_CONNECTTIMEOUT, long(std::min(timeoutSeconds, ConnectTimeout)));
    }
    curl_easy_setopt(FHTTPS, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(FHTTPS, CURLOPT_WRITEFUNCTION, &THTTPClient::WriteCallback);
    curl_easy_setopt(FHTTPS, CURLOPT_WRITEDATA, this);
    curl_easy_setopt(FHTTPS, CURLOPT_HEADERFUNCTION, &THTTPClient::HeaderCallback);
    curl_easy_setopt(FHTTPS, CURLOPT_HEADERDATA, this);
    curl_easy_setopt(FHTTPS, CURLOPT_PREREQFUNCTION, &THTTPClient::PrereqCallback);
    curl_easy_setopt(FHTTPS, CURLOPT_PREREQDATA, this);
    SetCertificateAuthorities();

    const CURLcode result = curl_easy_perform(FHTTPS);
    // The buffer and the header list end with this call; the handle must not keep them.
    curl_easy_setopt(FHTTPS, CURLOPT_ERRORBUFFER, nullptr);
    curl_easy_setopt(FHTTPS, CURLOPT_HTTPHEADER, nullptr);
    if (result != CURLE_OK) {
        QString message;
        // libcurl reports a refused chunk as a plain write error, so the flag picks the message
        // that names the real cause.
        if (FTooLarge)
            message = QStringLiteral("the answer is larger than %1 MiB, the limit set by ServerAnswerLimit "
                                     "in ads.ini; it was dropped")
                          .arg(double(FAnswerLimit) / double(1 << 20));
        else
            message = QString::fromUtf8(errorText[0] ? errorText : curl_easy_strerror(result)).trimmed();
        Trace(QStringLiteral("Error: ") + QString::number(int(result)) + QLatin1Char(' ') + message);
        FDataIn.clear();
        throw common::Exception(message);
    }
    if (FTransferStarted)
        Trace(QStringLiteral("EndTransfer: Direction: 1"));
    curl_easy_getinfo(FHTTPS, CURLINFO_RESPONSE_CODE, &FStatusCode);
    if (FStatusCode < 200 || FStatusCode > 299) {
        FDataIn.clear();
        throw common::Exception(
            (QStringLiteral("HTTP ") + QString::number(FStatusCode) + QLatin1Char(' ') + FStatusText)
                .trimmed());
    }
}

// The system's authorities always; a site's own file is trusted besides them.
void THTTPClient::SetCertificateAuthorities()
{
    if (FCAFile.isEmpty())
        return;
    if (FCABundle.isEmpty()) {
        const char* systemBundle = nullptr;
        curl_easy_getinfo(FHTTPS, CURLINFO_CAINFO, &systemBundle);
        // The blob replaces libcurl's own bundle, so the system's certificates are copied in
        // first. The line break keeps the last PEM line apart from the first line of the site's
        // file.
        if (systemBundle) {
            QFile system(QString::fromLocal8Bit(systemBundle));
            if (system.open(QIODevice::ReadOnly))
                FCABundle = system.readAll() + '\n';
        }
        FCABundle += ReadCAFile(FCAFile);
    }
    // With CURL_BLOB_NOCOPY libcurl reads FCABundle in place, so it must stay unchanged until the
    // transfer ends; a local array would be gone by then.
    curl_blob blob{FCABundle.data(), size_t(FCABundle.size()), CURL_BLOB_NOCOPY};
    curl_easy_setopt(FHTTPS, CURLOPT_CAINFO_BLOB, &blob);
}

size_t THTTPClient::WriteCallback(char* data, size_t size, size_t count, void* client)
{
    return static_cast<THTTPClient*>(client)->HandleTransfer(data, size * count);
}

// Gets one header line a call. A later status line replaces an earlier one, and returning another
// count than was given would abort the transfer.
size_t THTTPClient::HeaderCallback(char* data, size_t size, size_t count, void* client)
{
    const QByteArray line(data, qsizetype(size * count));
    if (line.startsWith("HTTP/"))
        static_cast<THTTPClient*>(client)->HandleStatus(line.trimmed());
    return size * count;
}

int THTTPClient::PrereqCallback(void* client, char*, char*, int, int)
{
    static_cast<THTTPClient*>(client)->HandleConnected();
    return CURL_PREREQFUNC_OK;
}

// Returning less than length makes libcurl stop, which enforces the limit. With a limit of 1000
// and 900 bytes held, a chunk of 100 is kept and one of 101 is refused.
size_t THTTPClient::HandleTransfer(const char* data, size_t length)
{
    if (!FTransferStarted) {
        FTransferStarted = true;
        Trace(QStringLiteral("StartTransfer: Direction: 1"));
    }
    // libcurl's own size limit cannot stop an answer that announces no length.
    if (qint64(FDataIn.size()) + qint64(length) > FAnswerLimit) {
        FTooLarge = true;
        return 0;
    }
    FDataIn.append(data, qsizetype(length));
    Trace(QStringLiteral("Transfer event: Direction: 1"));
    // Windows repaint while a long answer comes in; clicks wait until it is complete.
    if (QCoreApplication::instance())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    return length;
}

// "HTTP/1.1 200 OK": the code and the reason after it.
void THTTPClient::HandleStatus(const QByteArray& line)
{
    const QList<QByteArray> parts = line.split(' ');
    FStatusCode = parts.size() > 1 ? parts.at(1).toLong() : 0;
    // In "HTTP/1.1 404 Not Found" the second blank is at index 12, so the reason is taken from 13
    // on with its own blanks.
    FStatusText = QString::fromLatin1(line.mid(line.indexOf(' ', line.indexOf(' ') + 1) + 1)).trimmed();
    // "HTTP/2 200" has no second blank: the search gives -1 and the whole line would pass for the
    // reason.
    if (parts.size() < 3)
        FStatusText.clear();
    Trace(QStringLiteral("Status: ") + QString::number(FStatusCode) + QLatin1Char(' ') + FStatusText);
}

void THTTPClient::HandleConnected()
{
    FConnected = true;
    Trace(QStringLiteral("Connected"));
}

} // namespace vmr::server
