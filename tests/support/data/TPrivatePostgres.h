#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace vmr::testing {

// A PostgreSQL server of the test's own: its cluster in a temporary folder, reached only
// through a Unix socket in that folder (no TCP port), the user "velmora" trusted there and
// a database "tables" made for the tests. As root, the server runs as the "postgres" user.
class TPrivatePostgres {
public:
    TPrivatePostgres();
    ~TPrivatePostgres(); // stops the server and removes its folder

    // Before the first Start: the server also listens on 127.0.0.1 (a free port) with TLS
    // under the certificate and key given (copied into the cluster's folder).
    void UseTcpWithTls(const QString& certificateFile, const QString& keyFile);
    int Port() const { return FPort; }

    // Creates the cluster and starts the server; false with ErrorText on failure.
    bool Start();
    // Ends the server at once, as a crash or a lost network would (Start again to restart).
    bool Kill();
    bool Restart();
    const QString& ErrorText() const { return FError; }

    // The folder of the socket: the host name for a client.
    QString SocketFolder() const { return FDir ? FDir->path() : QString(); }
    static QString User() { return QStringLiteral("velmora"); }
    static QString Database() { return QStringLiteral("tables"); }

private:
    bool RunServerTool(const QString& tool, const QStringList& arguments);
    QString DataFolder() const;

    std::unique_ptr<QTemporaryDir> FDir;
    bool PrepareTls();

    QString FError;
    bool FRunning = false;
    QString FCertificateFile;
    QString FKeyFile;
    int FPort = 0;
};

// Runs the test object that make gives, first for the SQLite table files (server null), then
// for a private PostgreSQL server started for it; returns the number of failures.
int RunOnBothEngines(
    int argc, char** argv, const std::function<std::unique_ptr<QObject>(TPrivatePostgres* server)>& make);

} // namespace vmr::testing
