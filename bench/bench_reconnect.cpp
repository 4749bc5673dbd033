// Times the restoration of a lost database connection: a table open on a PostgreSQL server,
// the server stopped, then ReconnectAds with its real two-second retry, while the server comes
// back after a given pause. Run by bench/run_reconnect.sh, which starts the server.
#include "common/FileUtils.h"
#include "common/StartupSettings.h"
#include "data/DatabaseConnection.h"
#include "data/TOrnAdsTable.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>

using namespace vmr::data;
using namespace vmr::common;

namespace {

void Shell(const QString& command)
{
    QProcess::execute(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), command});
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 4) {
        std::fprintf(stderr, "usage: bench_reconnect SOCKET_FOLDER STOP_COMMAND START_COMMAND\n");
        return 2;
    }
    const QString stop = QString::fromLocal8Bit(argv[2]);
    const QString start = QString::fromLocal8Bit(argv[3]);
    QTemporaryDir root;
    gHostRoot_Path = AddBackslash(root.path());
    gDataDictionary = QLatin1String(DefaultDataDictionary);
    gSource = QStringLiteral("4");
    gDatabaseSettings.Host = QString::fromLocal8Bit(argv[1]);
    gDatabaseSettings.User = QStringLiteral("velmora");
    gDatabaseSettings.Name = QStringLiteral("tables");
    gDatabaseSettings.SslMode = QStringLiteral("disable");
    OpenAdsConnection(true);

    TOrnAdsTable table;
    table.DatabaseName = QStringLiteral("bench");
    table.TableName = QStringLiteral("reconnect");
    table.FLocationKind = 4;
    table.SetConnectionObject(gAdsConnection.get());
    if (!table.Exists()) {
        table.CreateTable(QStringLiteral("NAME,Char,20,0"));
    }
    table.OpenTable();
    gConnectionTables[0] = &table;

    int attempts = 0;
    gReconnectWait = [&attempts](int ticks) {
        ++attempts;
        WaitTicks(ticks);
    };
    std::printf("%-28s %8s %12s\n", "server back", "Tries", "reconnect ms");
    for (const int downSeconds : {0, 1, 3, 5}) {
        attempts = 0;
        Shell(stop);
        if (downSeconds == 0) {
            Shell(start);
        } else {
            Shell(QStringLiteral("(sleep %1; %2) >/dev/null 2>&1 &").arg(downSeconds).arg(start));
        }
        QElapsedTimer timer;
        timer.start();
        ReconnectAds();
        const qint64 elapsed = timer.elapsed();
        if (!table.Active()) {
            std::fprintf(stderr, "the table did not come back\n");
            return 1;
        }
        std::printf("%-28s %8d %12lld\n",
            qPrintable(QStringLiteral("%1 s after ReconnectAds").arg(downSeconds)), attempts, elapsed);
        std::fflush(stdout);
    }
    gConnectionTables = {};
    table.CloseTable();
    gAdsConnection.reset();
    return 0;
}
