#include "data/TAdsConnection.h"

#include "common/Exception.h"
#include "common/SecretFiles.h"
#include "data/AdsErrorCodes.h"
#include "data/SqlErrors.h"

#include <QAtomicInt>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <sys/stat.h>

namespace vmr::data {

namespace {

QString NextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("vmr-server-%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}

bool FileIdentity(const QString& path, quint64& device, quint64& inode)
{
    struct stat st { };
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        return false;
    }
    device = static_cast<quint64>(st.st_dev);
    inode = static_cast<quint64>(st.st_ino);
    return true;
}

} // namespace

TAdsConnection::TAdsConnection(TDatabaseSettings settings, TAdsServerType type, QString connectPath)
    : FSettings(std::move(settings)),
      FType(type),
      FConnectPath(std::move(connectPath)),
      FConnectionName(NextConnectionName())
{
}

TAdsConnection::~TAdsConnection()
{
    Disconnect();
}

void TAdsConnection::Connect()
{
    if (IsConnected()) {
        return;
    }
    if (UsesServer()) {
        ConnectServer();
    } else if (!FConnectPath.isEmpty()) {
        ConnectDictionary();
    } else {
        return;
    }
    ++FGeneration;
}

void TAdsConnection::ConnectServer()
{
    QByteArray password;
    if (!FSettings.PasswordFile.isEmpty()) {
        try {
            password
                = common::ReadSecretFile(FSettings.PasswordFile, QStringLiteral("the database password"));
        } catch (const common::Exception& error) {
            RaiseAdsError(AdsErrorCodes::ConnectionLost, error.Message());
        }
    }
    {
        QSqlDatabase db = QSqlDatabase::contains(FConnectionName)
            ? QSqlDatabase::database(FConnectionName, false)
            : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), FConnectionName);
        db.setHostName(FSettings.Host);
        db.setPort(FSettings.Port);
        db.setDatabaseName(FSettings.Name);
        db.setUserName(FSettings.User);
        db.setPassword(QString::fromUtf8(password));
        QStringList options{QStringLiteral("connect_timeout=10")};
        const QString sslMode = FSettings.EffectiveSslMode(FType);
        if (!sslMode.isEmpty()) {
            options << QStringLiteral("sslmode=") + sslMode;
        }
        if (!FSettings.SslRootCert.isEmpty()) {
            options << QStringLiteral("sslrootcert=") + FSettings.SslRootCert;
        }
        db.setConnectOptions(options.join(QLatin1Char(';')));
        const bool opened = db.open();
        if (opened) {
            // Notices such as "already exists, skipping" are no news to anyone.
            QSqlQuery(db).exec(QStringLiteral("SET client_min_messages TO warning"));
        }
        // The driver keeps what it was given; nothing of the password stays with us.
        db.setPassword(QString());
        password.fill('\0');
        if (!opened) {
            const QString text = db.lastError().databaseText().trimmed();
            RaiseAdsError(AdsErrorCodes::ConnectionLost,
                QStringLiteral("Cannot connect to the database server %1 as %2 (%3)")
                    .arg(
                        FSettings.Host, FSettings.User, text.isEmpty() ? db.lastError().driverText() : text));
        }
    }
}

void TAdsConnection::ConnectDictionary()
{
    const QFileInfo info(FConnectPath);
    // The folder comes with the installation: a missing one is a share that is not there,
    // and an empty dictionary made elsewhere would hide that.
    if (!info.absoluteDir().exists()) {
        RaiseAdsError(AdsErrorCodes::ConnectionLost,
            QStringLiteral("Cannot open the data dictionary %1: its folder does not exist")
                .arg(FConnectPath));
    }
    QString failure;
    {
        QSqlDatabase db = QSqlDatabase::contains(FConnectionName)
            ? QSqlDatabase::database(FConnectionName, false)
            : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), FConnectionName);
        db.setDatabaseName(info.absoluteFilePath());
        db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open()) {
            failure = db.lastError().text();
        } else {
            QSqlQuery query(db);
            if (!query.exec(QStringLiteral("CREATE TABLE IF NOT EXISTS vmr_dictionary "
                                           "(tablename TEXT PRIMARY KEY, folder TEXT NOT NULL)"))) {
                failure = query.lastError().text();
            } else if (!FileIdentity(info.absoluteFilePath(), FDictionaryDevice, FDictionaryInode)) {
                failure = QStringLiteral("the file vanished while it was opened");
            }
        }
    }
    if (!failure.isEmpty()) {
        Disconnect();
        RaiseAdsError(AdsErrorCodes::ConnectionLost,
            QStringLiteral("Cannot open the data dictionary %1 (%2)").arg(FConnectPath, failure));
    }
}

void TAdsConnection::Disconnect()
{
    if (QSqlDatabase::contains(FConnectionName)) {
        {
            QSqlDatabase db = QSqlDatabase::database(FConnectionName, false);
            db.close();
        }
        QSqlDatabase::removeDatabase(FConnectionName);
    }
}

bool TAdsConnection::IsConnected() const
{
    return QSqlDatabase::contains(FConnectionName) && QSqlDatabase::database(FConnectionName, false).isOpen();
}

bool TAdsConnection::IsAlive() const
{
    if (!IsConnected()) {
        return false;
    }
    if (!UsesServer()) {
        quint64 device = 0;
        quint64 inode = 0;
        return FileIdentity(FConnectPath, device, inode) && device == FDictionaryDevice
            && inode == FDictionaryInode;
    }
    QSqlQuery query(Database());
    return query.exec(QStringLiteral("SELECT 1")) && query.next();
}

void TAdsConnection::RecordTable(const QString& tableName, const QString& folder)
{
    if (UsesServer() || !IsConnected()) {
        return;
    }
    QSqlQuery query(Database());
    query.prepare(QStringLiteral("INSERT INTO vmr_dictionary (tablename, folder) VALUES (?, ?) "
                                 "ON CONFLICT (tablename) DO UPDATE SET folder = excluded.folder"));
    query.addBindValue(tableName.toLower());
    query.addBindValue(folder);
    if (!query.exec()) {
        RaiseAdsError(AdsErrorCodes::EngineError,
            QStringLiteral("Cannot record table %1 in the data dictionary %2 (%3)")
                .arg(tableName, FConnectPath, query.lastError().text()));
    }
}

QString TAdsConnection::RecordedFolder(const QString& tableName) const
{
    if (UsesServer() || !IsConnected()) {
        return QString();
    }
    QSqlQuery query(Database());
    query.prepare(QStringLiteral("SELECT folder FROM vmr_dictionary WHERE tablename = ?"));
    query.addBindValue(tableName.toLower());
    return query.exec() && query.next() ? query.value(0).toString() : QString();
}

QSqlDatabase TAdsConnection::Database() const
{
    return QSqlDatabase::database(FConnectionName, false);
}

} // namespace vmr::data
