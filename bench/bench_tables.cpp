// Table wrapper speed against the same SQL statements run directly: append N records with
// AppendRec/sStr/PostRec (one write per post), seek every key, then scan in index order;
// the direct side prepares the statements the cursor issues and runs them with the same
// one-write-per-record policy. Then Reindex and Restructure of those records against a plain
// SQL index build and a plain copy into a new table, each in one transaction. SQLite tables live in FOLDER;
// with SOCKET_FOLDER the same is measured on that PostgreSQL server (bench/run_tables.sh starts a private
// one).
//
//   bench_tables [RECORDS [FOLDER [SOCKET_FOLDER]]]     (default 100000 /dev/shm)

#include "common/Exception.h"
#include "data/TAdsConnection.h"
#include "data/TOrnAdsTable.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <cstdio>
#include <functional>
#include <memory>

using namespace vmr::data;

namespace {

QString KeyOf(int i, int records)
{
    // Keys in an order other than the natural one, so the index does real work.
    return QString::number((static_cast<qint64>(i) * 7919) % records).rightJustified(10, QLatin1Char('0'));
}

double Seconds(const std::function<void()>& work)
{
    QElapsedTimer timer;
    timer.start();
    work();
    return timer.nsecsElapsed() / 1e9;
}

void Check(bool ok, const QSqlQuery& query)
{
    if (!ok) {
        throw vmr::common::Exception(query.lastError().text());
    }
}

struct TFigures {
    double Append = 0;
    double Seek = 0;
    double Scan = 0;
};

// The benchmark's table as a product table declares it.
class TBenchTable : public TOrnAdsTable {
public:
    QString Definition = QStringLiteral("KEY,Char,10,0;NAME,Char,30,0;N,Integer,4,0");
    void DefineFields() override { FFieldDefs = Definition.split(QLatin1Char(';')); }
};

struct TMaintenance {
    double Reindex = 0;
    double Restructure = 0;
    double SqlIndex = 0;
    double SqlCopy = 0;
};

TMaintenance Maintenance(const QString& folder, TAdsConnection* connection)
{
    TMaintenance figures;
    TBenchTable table;
    table.DatabaseName = folder;
    table.TableName = QStringLiteral("wrapper");
    table.SetConnectionObject(connection);
    table.FRequiredIndexes = {{QStringLiteral("PRIMARY"), QStringLiteral("KEY"), QString(), false, false}};
    table.OpenTable();
    figures.Reindex = Seconds([&] { table.Reindex(); });
    table.Definition += QStringLiteral(";EXTRA,Char,10,0");
    table.DefineFields();
    figures.Restructure = Seconds([&] { table.Restructure(); });
    table.CloseTable();

    const bool server = connection != nullptr && connection->UsesServer();
    QSqlDatabase db;
    QString relation = QStringLiteral("data");
    if (server) {
        db = connection->Database();
        relation = QLatin1Char('"') + folder.chopped(1) + QStringLiteral("\".\"direct\"");
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("maintenance"));
        db.setDatabaseName(QDir(folder).filePath(QStringLiteral("direct.dbf")));
        db.open();
    }
    {
        QSqlQuery query(db);
        figures.SqlIndex = Seconds([&] {
            Check(query.exec(QStringLiteral("BEGIN")), query);
            Check(query.exec(QStringLiteral("CREATE INDEX plain_key ON %1 (\"KEY\", _recno)")
                                 .arg(server ? relation : QStringLiteral("data"))),
                query);
            Check(query.exec(QStringLiteral("COMMIT")), query);
        });
        figures.SqlCopy = Seconds([&] {
            Check(query.exec(QStringLiteral("BEGIN")), query);
            Check(query.exec(
                      QStringLiteral("CREATE TABLE %1 AS SELECT *, CAST(NULL AS text) AS \"EXTRA\" FROM %2")
                          .arg(server
                                  ? QLatin1Char('"') + folder.chopped(1) + QStringLiteral("\".\"plaincopy\"")
                                  : QStringLiteral("plaincopy"),
                              relation)),
                query);
            Check(query.exec(QStringLiteral("COMMIT")), query);
        });
    }
    if (!server) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("maintenance"));
    }
    return figures;
}

std::unique_ptr<TOrnAdsTable> MakeTable(
    const QString& folder, const QString& name, TAdsConnection* connection)
{
    auto table = std::make_unique<TOrnAdsTable>();
    table->DatabaseName = folder;
    table->TableName = name;
    table->SetConnectionObject(connection);
    table->CreateTable(QStringLiteral("KEY,Char,10,0;NAME,Char,30,0;N,Integer,4,0"));
    table->Open();
    table->AddIndex({QStringLiteral("PRIMARY"), QStringLiteral("KEY"), QString(), false, false});
    table->OpenTable();
    return table;
}

TFigures Wrapper(const QString& folder, TAdsConnection* connection, int records)
{
    auto table = MakeTable(folder, QStringLiteral("wrapper"), connection);
    TFigures figures;
    figures.Append = Seconds([&] {
        for (int i = 0; i < records; ++i) {
            table->AppendRec();
            table->sStr(QStringLiteral("KEY"), KeyOf(i, records));
            table->sStr(QStringLiteral("NAME"), QStringLiteral("Patient %1").arg(i));
            table->sStr(QStringLiteral("N"), QString::number(i));
            table->PostRec();
        }
    });
    figures.Seek = Seconds([&] {
        for (int i = 0; i < records; ++i) {
            if (!table->SeekKey(KeyOf(i, records))) {
                throw vmr::common::Exception(QStringLiteral("key not found"));
            }
        }
    });
    int seen = 0;
    figures.Scan = Seconds([&] {
        for (table->First(); !table->Eof(); table->Next()) {
            seen += table->vStr(QStringLiteral("NAME")).isEmpty() ? 0 : 1;
        }
    });
    if (seen != records) {
        throw vmr::common::Exception(QStringLiteral("scan saw %1 records").arg(seen));
    }
    return figures;
}

TFigures Direct(const QString& folder, TAdsConnection* connection, int records)
{
    auto table = MakeTable(folder, QStringLiteral("direct"), connection);
    const bool server = connection != nullptr && connection->UsesServer();
    const QString name = server ? table->Location().replace(QLatin1Char('.'), QStringLiteral("\".\""))
                                : QStringLiteral("data");
    const QString relation = server ? QLatin1Char('"') + name + QLatin1Char('"') : name;
    table->CloseTable();
    QSqlDatabase db;
    if (server) {
        db = connection->Database();
    } else {
        db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("direct"));
        db.setDatabaseName(QDir(folder).filePath(QStringLiteral("direct.dbf")));
        db.open();
        QSqlQuery(db).exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    }
    TFigures figures;
    {
        QSqlQuery insert(db);
        Check(insert.prepare(QStringLiteral(
                  "INSERT INTO %1 (\"KEY\", \"NAME\", \"N\", \"_k_PRIMARY\") VALUES (?, ?, ?, ?)%2")
                                 .arg(relation, server ? QStringLiteral(" RETURNING _recno") : QString())),
            insert);
        figures.Append = Seconds([&] {
            for (int i = 0; i < records; ++i) {
                const QString key = KeyOf(i, records);
                insert.bindValue(0, key);
                insert.bindValue(1, QStringLiteral("Patient %1").arg(i));
                insert.bindValue(2, i);
                insert.bindValue(3, key.toUtf8());
                Check(insert.exec(), insert);
                insert.finish();
            }
        });
        const QString columns = QStringLiteral("_recno, _deleted, \"KEY\", \"NAME\", \"N\", \"_k_PRIMARY\"");
        const QString visible = server ? QStringLiteral("NOT _deleted") : QStringLiteral("_deleted = 0");
        const auto select = [&](const QString& condition) {
            QSqlQuery query(db);
            query.setForwardOnly(true);
            Check(
                query.prepare(QStringLiteral("SELECT %1 FROM %2 WHERE %3 AND %4 ORDER BY \"_k_PRIMARY\" ASC, "
                                             "_recno ASC LIMIT 1")
                                  .arg(columns, relation, visible, condition)),
                query);
            return query;
        };
        QSqlQuery seek = select(QStringLiteral("\"_k_PRIMARY\" >= ?"));
        figures.Seek = Seconds([&] {
            for (int i = 0; i < records; ++i) {
                seek.bindValue(0, KeyOf(i, records).toUtf8());
                Check(seek.exec() && seek.next(), seek);
                seek.finish();
            }
        });
        QSqlQuery next = select(QStringLiteral("(\"_k_PRIMARY\", _recno) > (?, ?)"));
        int seen = 0;
        figures.Scan = Seconds([&] {
            QByteArray key(""); // empty, not null: every key is above it
            qint64 recordNumber = 0;
            for (;;) {
                next.bindValue(0, key);
                next.bindValue(1, recordNumber);
                Check(next.exec(), next);
                if (!next.next()) {
                    break;
                }
                recordNumber = next.value(0).toLongLong();
                seen += next.value(3).toString().isEmpty() ? 0 : 1;
                key = next.value(5).toByteArray();
                next.finish();
            }
        });
        if (seen != records) {
            throw vmr::common::Exception(QStringLiteral("direct scan saw %1 records").arg(seen));
        }
    }
    if (!server) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("direct"));
    }
    return figures;
}

void Report(const char* engine, int records, const TFigures& wrapper, const TFigures& direct)
{
    const auto line = [&](const char* step, double a, double b) {
        std::printf("%-10s %-7s %8d records  wrapper %8.2f s  direct %8.2f s  ratio %5.2f\n", engine, step,
            records, a, b, a / b);
    };
    line("append", wrapper.Append, direct.Append);
    line("seek", wrapper.Seek, direct.Seek);
    line("scan", wrapper.Scan, direct.Scan);
}

void ReportMaintenance(const char* engine, int records, const TMaintenance& figures)
{
    const auto line = [&](const char* step, double ours, const char* plainStep, double plain) {
        std::printf(
            "%-10s %-11s %8d records  %8.2f s (%9.0f records/s)  plain SQL %-12s %8.2f s (%9.0f records/s)\n",
            engine, step, records, ours, records / ours, plainStep, plain, records / plain);
    };
    line("reindex", figures.Reindex, "index build", figures.SqlIndex);
    line("restructure", figures.Restructure, "table copy", figures.SqlCopy);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    const QStringList arguments = application.arguments();
    const int records = arguments.size() > 1 ? arguments[1].toInt() : 100000;
    const QString base = arguments.size() > 2 ? arguments[2] : QStringLiteral("/dev/shm");
    try {
        {
            QTemporaryDir folder(QDir(base).filePath(QStringLiteral("bench-tables-XXXXXX")));
            const QString path = folder.path() + QLatin1Char('/');
            const TFigures wrapper = Wrapper(path, nullptr, records);
            const TFigures direct = Direct(path, nullptr, records);
            Report("SQLite", records, wrapper, direct);
            ReportMaintenance("SQLite", records, Maintenance(path, nullptr));
        }
        if (arguments.size() > 3) {
            TDatabaseSettings settings;
            settings.Host = arguments[3];
            settings.User = QStringLiteral("velmora");
            settings.Name = QStringLiteral("tables");
            TAdsConnection connection(settings, TAdsServerType::Remote);
            connection.Connect();
            const QString schema = QStringLiteral("bench_%1/").arg(QCoreApplication::applicationPid());
            const TFigures wrapper = Wrapper(schema, &connection, records);
            const TFigures direct = Direct(schema, &connection, records);
            Report("PostgreSQL", records, wrapper, direct);
            ReportMaintenance("PostgreSQL", records, Maintenance(schema, &connection));
        }
    } catch (const vmr::common::Exception& error) {
        std::fprintf(stderr, "bench_tables: %s\n", error.what());
        return 1;
    }
    return 0;
}
