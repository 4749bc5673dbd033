// The print journal at office scale: EVENTS rows (four in five events, one in five
// deliveries) spread over a year, then the history window opened on today's page and the
// CSV export of the last 30 days. The rows are loaded in one transaction through the same
// SQLite file the journal made; the figures are taken through the journal and the window.
//
//   bench_journal [EVENTS [FOLDER]]     (default 1000000, a temporary folder in /tmp)

#include "common/TUserInterface.h"
#include "data/TPrintJournal.h"
#include "ui/TFormJournal.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableWidget>
#include <QTemporaryDir>
#include <cstdio>

using namespace vmr::data;

namespace {

bool Load(const QString& file, qint64 events)
{
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("load"));
    db.setDatabaseName(file);
    if (!db.open())
        return false;
    QSqlQuery query(db);
    db.transaction();
    QSqlQuery event(db);
    event.prepare(
        QStringLiteral("INSERT INTO journal_event (at, kind, name, path, size, hash, hash_after, state, "
                       "message, host, account) VALUES (?, ?, ?, ?, ?, ?, '', ?, ?, 'PC1', 'clerk')"));
    QSqlQuery delivery(db);
    delivery.prepare(QStringLiteral("INSERT INTO journal_delivery (at, report, path, hash, printer, tray1, "
                                    "tray2, copies, jobs, pages, state, "
                                    "queued_at, ended_at, reason, host, account, pid) VALUES (?, ?, ?, ?, ?, "
                                    "'Letterhead', 'Plain', 1, ?, 2, ?, "
                                    "?, ?, ?, 'PC1', 'clerk', 0)"));
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 step = 365LL * 24 * 3600 * 1000 / events;
    const QStringList kinds{QStringLiteral("received"), QStringLiteral("decrypted"),
        QStringLiteral("extracted"), QStringLiteral("erased")};
    for (qint64 i = 0; i < events; ++i) {
        const qint64 at = now - (events - i) * step;
        const QString name = QStringLiteral("Patient %1, report %2.rtf").arg(i % 5000).arg(i);
        const QString hash = QString::number(i * 2654435761LL, 16).rightJustified(64, QLatin1Char('0'));
        if (i % 5 == 4) {
            const bool failed = i % 97 == 0;
            delivery.addBindValue(at);
            delivery.addBindValue(name);
            delivery.addBindValue(QStringLiteral("/home/clerk/velmora/email/reports/") + name);
            delivery.addBindValue(hash);
            delivery.addBindValue(i % 3 ? QStringLiteral("Front Desk") : QStringLiteral("Office"));
            delivery.addBindValue(QString::number(i));
            delivery.addBindValue(failed ? QStringLiteral("failed") : QStringLiteral("printed"));
            delivery.addBindValue(at + 200);
            delivery.addBindValue(at + 4000);
            delivery.addBindValue(failed ? QStringLiteral("paper jam") : QString());
            if (!delivery.exec())
                return false;
        } else {
            event.addBindValue(at);
            event.addBindValue(kinds.at(i % 4));
            event.addBindValue(name);
            event.addBindValue(QStringLiteral("/home/clerk/velmora/email/inbox/") + name);
            event.addBindValue(12345 + i % 1000);
            event.addBindValue(hash);
            event.addBindValue(QString());
            event.addBindValue(QString());
            if (!event.exec())
                return false;
        }
    }
    return db.commit();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const qint64 events = argc > 1 ? QString::fromLocal8Bit(argv[1]).toLongLong() : 1000000;
    QTemporaryDir temporary;
    const QString folder
        = argc > 2 ? QString::fromLocal8Bit(argv[2]) : temporary.filePath(QStringLiteral("journal"));
    {
        const auto journal = TPrintJournal::OpenLocal(folder);
        if (!journal->Available())
            return 1;
    }
    QElapsedTimer timer;
    timer.start();
    if (!Load(QDir(folder).filePath(QStringLiteral("journal.db")), events)) {
        std::fprintf(stderr, "loading failed\n");
        return 1;
    }
    std::printf("loaded %lld rows in %.1f s\n", events, timer.nsecsElapsed() / 1e9);
    QSqlDatabase::removeDatabase(QStringLiteral("load"));

    // A fresh start of the window: the journal opened, then the window on today.
    timer.restart();
    const auto journal = TPrintJournal::OpenLocal(folder);
    vmr::ui::TFormJournal window(*journal, {folder});
    window.show();
    QApplication::processEvents();
    std::printf("history window on today's page: %.1f ms (%d rows)\n", timer.nsecsElapsed() / 1e6,
        window.grdRows->rowCount());

    timer.restart();
    window.ShowDay(QDate::currentDate().addDays(-1));
    QApplication::processEvents();
    std::printf("a whole day (yesterday): %.1f ms (%d rows)\n", timer.nsecsElapsed() / 1e6,
        window.grdRows->rowCount());

    TJournalFilter month;
    month.From = QDateTime::currentDateTime().addDays(-30);
    QFile out(temporary.filePath(QStringLiteral("month.csv")));
    if (!out.open(QIODevice::WriteOnly))
        return 1;
    timer.restart();
    const qint64 rows = journal->ExportCsv(month, out);
    out.close();
    const double seconds = timer.nsecsElapsed() / 1e9;
    std::printf("CSV export of 30 days: %lld rows in %.3f s = %.0f rows/s (%.1f MB)\n", rows, seconds,
        rows / seconds, out.size() / 1e6);
    return 0;
}
