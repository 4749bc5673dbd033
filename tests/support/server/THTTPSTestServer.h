#pragma once

#include <QByteArray>
#include <QList>
#include <QMutex>
#include <QString>

class QObject;
class QSslServer;
class QThread;

namespace vmr::testing {

// An HTTPS server on 127.0.0.1 with a scripted answer, on a thread of its own so that a
// client may block the test's thread. It records every request it read.
class THTTPSTestServer {
public:
    enum class TMode {
        Answer, // writes Response, then closes
        Silent, // reads the request and never answers
        Flood, // writes FloodBytes of body without a length, then closes
    };

    struct TRequest {
        QByteArray Head; // request line and headers
        QByteArray Body;
    };

    // Serves the certificate (PEM) with its key; Port() is 0 when that failed.
    THTTPSTestServer(const QString& certificateFile, const QString& keyFile);
    ~THTTPSTestServer();

    quint16 Port() const { return FPort; }
    // "https://host:port/".
    QString Address(const QString& host = QStringLiteral("127.0.0.1")) const;

    // A complete HTTP answer with a Content-Length.
    static QByteArray Response(const QByteArray& body, int status = 200, const QByteArray& reason = "OK",
        const QByteArray& headers = {});

    void Answer(const QByteArray& response);
    void SetMode(TMode mode, qint64 floodBytes = 0);

    QList<TRequest> Requests() const;

private:
    void Accept();

    QThread* FThread = nullptr;
    QObject* FContext = nullptr;
    QSslServer* FServer = nullptr;
    quint16 FPort = 0;

    mutable QMutex FMutex;
    TMode FMode = TMode::Answer;
    QByteArray FResponse;
    qint64 FFloodBytes = 0;
    QList<TRequest> FRequests;
};

} // namespace vmr::testing
