#include "TPrivatePostgres.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTest>
#include <cstdio>
#include <unistd.h>

namespace vmr::testing {

namespace {

const QString kBin = QStringLiteral("/usr/lib/postgresql/15/bin/");
constexpr int ToolTimeoutMs = 60000;

bool RunProcess(const QString& program, const QStringList& arguments, QString& error)
{
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(ToolTimeoutMs) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0) {
        error = program + QLatin1Char(' ') + arguments.join(QLatin1Char(' ')) + QStringLiteral(": ")
            + QString::fromLocal8Bit(process.readAll()) + process.errorString();
        return false;
    }
    return true;
}

} // namespace

TPrivatePostgres::TPrivatePostgres() = default;

TPrivatePostgres::~TPrivatePostgres()
{
    if (FRunning) {
        RunServerTool(QStringLiteral("pg_ctl"),
            {QStringLiteral("-D"), DataFolder(), QStringLiteral("-m"), QStringLiteral("fast"),
                QStringLiteral("-w"), QStringLiteral("stop")});
    }
}

QString TPrivatePostgres::DataFolder() const
{
    return FDir->filePath(QStringLiteral("data"));
}

bool TPrivatePostgres::RunServerTool(const QString& tool, const QStringList& arguments)
{
    // PostgreSQL refuses to run as root: then its own user runs it.
    if (::geteuid() == 0) {
        return RunProcess(QStringLiteral("runuser"),
            QStringList{QStringLiteral("-u"), QStringLiteral("postgres"), QStringLiteral("--"), kBin + tool}
                + arguments,
            FError);
    }
    return RunProcess(kBin + tool, arguments, FError);
}

void TPrivatePostgres::UseTcpWithTls(const QString& certificateFile, const QString& keyFile)
{
    FCertificateFile = certificateFile;
    FKeyFile = keyFile;
    QTcpServer probe;
    if (probe.listen(QHostAddress::LocalHost, 0)) {
        FPort = probe.serverPort();
    }
}

// The server reads its key only when the key is private to the server's user.
bool TPrivatePostgres::PrepareTls()
{
    for (const auto& [source, name] : {std::pair{FCertificateFile, QStringLiteral("server.crt")},
             std::pair{FKeyFile, QStringLiteral("server.key")}}) {
        const QString target = FDir->filePath(name);
        QFile::remove(target);
        if (!QFile::copy(source, target)) {
            FError = QStringLiteral("cannot copy ") + source;
            return false;
        }
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        if (::geteuid() == 0
            && !RunProcess(QStringLiteral("chown"), {QStringLiteral("postgres:postgres"), target}, FError)) {
            return false;
        }
    }
    return true;
}

bool TPrivatePostgres::Start()
{
    if (!FDir) {
        FDir = std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("vmr-pg-XXXXXX")));
        if (!FDir->isValid()) {
            FError = QStringLiteral("cannot make a temporary folder");
            return false;
        }
        QFile::setPermissions(FDir->path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        if (::geteuid() == 0
            && !RunProcess(
                QStringLiteral("chown"), {QStringLiteral("postgres:postgres"), FDir->path()}, FError)) {
            return false;
        }
        if (!RunServerTool(QStringLiteral("initdb"),
                {QStringLiteral("-D"), DataFolder(), QStringLiteral("-A"), QStringLiteral("trust"),
                    QStringLiteral("-U"), User(), QStringLiteral("--no-instructions"), QStringLiteral("-E"),
                    QStringLiteral("UTF8"), QStringLiteral("--locale=C")})) {
            return false;
        }
        if (FPort != 0 && !PrepareTls()) {
            return false;
        }
    }
    QString options = QStringLiteral("-k %1 -c fsync=off").arg(FDir->path());
    if (FPort != 0) {
        options += QStringLiteral(" -c listen_addresses=127.0.0.1 -p %1 -c ssl=on -c ssl_cert_file=%2 "
                                  "-c ssl_key_file=%3")
                       .arg(FPort)
                       .arg(FDir->filePath(QStringLiteral("server.crt")),
                           FDir->filePath(QStringLiteral("server.key")));
    } else {
        options += QStringLiteral(" -c listen_addresses=''");
    }
    if (!RunServerTool(QStringLiteral("pg_ctl"),
            {QStringLiteral("-D"), DataFolder(), QStringLiteral("-l"), FDir->filePath(QStringLiteral("log")),
                QStringLiteral("-w"), QStringLiteral("-o"), options, QStringLiteral("start")})) {
        return false;
    }
    FRunning = true;
    QString ignored;
    // The database exists after the first start.
    QStringList createArguments{QStringLiteral("-h"), FDir->path(), QStringLiteral("-U"), User(), Database()};
    if (FPort != 0) {
        createArguments << QStringLiteral("-p") << QString::number(FPort);
    }
    RunProcess(kBin + QStringLiteral("createdb"), createArguments, ignored);
    return true;
}

bool TPrivatePostgres::Kill()
{
    if (!FRunning) {
        return true;
    }
    FRunning = false;
    return RunServerTool(QStringLiteral("pg_ctl"),
        {QStringLiteral("-D"), DataFolder(), QStringLiteral("-m"), QStringLiteral("immediate"),
            QStringLiteral("-w"), QStringLiteral("stop")});
}

bool TPrivatePostgres::Restart()
{
    return Start();
}

int RunOnBothEngines(
    int argc, char** argv, const std::function<std::unique_ptr<QObject>(TPrivatePostgres* server)>& make)
{
    std::printf("*** SQLite table files\n");
    int failures = QTest::qExec(make(nullptr).get(), argc, argv);
    TPrivatePostgres server;
    if (!server.Start()) {
        std::printf(
            "FAIL: the private PostgreSQL server did not start: %s\n", qPrintable(server.ErrorText()));
        return failures + 1;
    }
    std::printf("*** PostgreSQL server\n");
    return failures + QTest::qExec(make(&server).get(), argc, argv);
}

} // namespace vmr::testing
