#include "THTTPSTestServer.h"

#include <QFile>
#include <QHostAddress>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QThread>
#include <memory>

namespace vmr::testing {

namespace {

QByteArray ReadAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

constexpr qint64 kFloodChunk = 256 * 1024;

} // namespace

THTTPSTestServer::THTTPSTestServer(const QString& certificateFile, const QString& keyFile)
{
    FThread = new QThread;
    FContext = new QObject;
    FContext->moveToThread(FThread);
    FThread->start();
    QMetaObject::invokeMethod(
        FContext,
        [this, certificateFile, keyFile] {
            QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
            configuration.setLocalCertificate(QSslCertificate(ReadAll(certificateFile), QSsl::Pem));
            configuration.setPrivateKey(QSslKey(ReadAll(keyFile), QSsl::Rsa, QSsl::Pem));
            configuration.setPeerVerifyMode(QSslSocket::VerifyNone);
            FServer = new QSslServer(FContext);
            FServer->setSslConfiguration(configuration);
            QObject::connect(
                FServer, &QTcpServer::pendingConnectionAvailable, FContext, [this] { Accept(); });
            if (FServer->listen(QHostAddress::LocalHost, 0))
                FPort = FServer->serverPort();
        },
        Qt::BlockingQueuedConnection);
}

THTTPSTestServer::~THTTPSTestServer()
{
    QMetaObject::invokeMethod(
        FContext, [this] { delete FServer; }, Qt::BlockingQueuedConnection);
    FThread->quit();
    FThread->wait();
    delete FContext;
    delete FThread;
}

QString THTTPSTestServer::Address(const QString& host) const
{
    return QStringLiteral("https://%1:%2/").arg(host).arg(FPort);
}

QByteArray THTTPSTestServer::Response(
    const QByteArray& body, int status, const QByteArray& reason, const QByteArray& headers)
{
    return "HTTP/1.1 " + QByteArray::number(status) + ' ' + reason + "\r\nContent-Type: text/xml\r\n"
        + "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n" + headers
        + "\r\n" + body;
}

void THTTPSTestServer::Answer(const QByteArray& response)
{
    const QMutexLocker lock(&FMutex);
    FMode = TMode::Answer;
    FResponse = response;
}

void THTTPSTestServer::SetMode(TMode mode, qint64 floodBytes)
{
    const QMutexLocker lock(&FMutex);
    FMode = mode;
    FFloodBytes = floodBytes;
}

QList<THTTPSTestServer::TRequest> THTTPSTestServer::Requests() const
{
    const QMutexLocker lock(&FMutex);
    return FRequests;
}

// Runs on the server's thread.
void THTTPSTestServer::Accept()
{
    while (QTcpSocket* socket = FServer->nextPendingConnection()) {
        auto buffer = std::make_shared<QByteArray>();
        auto remaining = std::make_shared<qint64>(0);
        const auto flood = [socket, remaining] {
            const auto* ssl = qobject_cast<QSslSocket*>(socket);
            while (*remaining > 0
                && socket->bytesToWrite() + (ssl ? ssl->encryptedBytesToWrite() : 0) < 4 * kFloodChunk) {
                const qint64 size = std::min(*remaining, kFloodChunk);
                socket->write(QByteArray(qsizetype(size), 'x'));
                *remaining -= size;
            }
            if (*remaining == 0) {
                *remaining = -1;
                socket->disconnectFromHost();
            }
        };
        const auto more = [flood, remaining] {
            if (*remaining > 0)
                flood();
        };
        QObject::connect(socket, &QTcpSocket::bytesWritten, socket, more);
        if (auto* ssl = qobject_cast<QSslSocket*>(socket))
            QObject::connect(ssl, &QSslSocket::encryptedBytesWritten, socket, more);
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer, remaining, flood] {
            buffer->append(socket->readAll());
            const qsizetype headEnd = buffer->indexOf("\r\n\r\n");
            if (headEnd < 0)
                return;
            TRequest request;
            request.Head = buffer->left(headEnd + 2);
            qint64 length = 0;
            for (const QByteArray& line : request.Head.split('\n'))
                if (line.toLower().startsWith("content-length:"))
                    length = line.mid(15).trimmed().toLongLong();
            if (buffer->size() < headEnd + 4 + length)
                return;
            request.Body = buffer->mid(headEnd + 4, length);
            buffer->clear();
            const QMutexLocker lock(&FMutex);
            FRequests.append(request);
            switch (FMode) {
            case TMode::Answer:
                socket->write(FResponse);
                socket->disconnectFromHost();
                break;
            case TMode::Silent:
                break;
            case TMode::Flood:
                socket->write("HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\n\r\n");
                *remaining = FFloodBytes;
                flood();
                break;
            }
        });
    }
}

} // namespace vmr::testing
