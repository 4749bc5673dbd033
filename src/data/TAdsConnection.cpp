#include "data/TAdsConnection.h"

#include "common/Exception.h"
#include "common/SecretFiles.h"
#include "data/AdsErrorCodes.h"
#include "data/SqlErrors.h"

#include <QAtomicInt>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>

namespace vmr::data {

namespace {

QString NextConnectionName()
{
    static QAtomicInt counter;
    return QStringLiteral("vmr-server-%1").arg(counter.fetchAndAddRelaxed(1) + 1);
}

} // namespace

TAdsConnection::TAdsConnection(TDatabaseSettings settings, TAdsServerType type)
    : FSettings(std::move(settings)), FType(type), FConnectionName(NextConnectionName())
{
}

TAdsConnection::~TAdsConnection()
{
    Disconnect();
}

void TAdsConnection::Connect()
{
    if (!UsesServer() || IsConnected()) {
        return;
    }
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
    ++FGeneration;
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

QSqlDatabase TAdsConnection::Database() const
{
    return QSqlDatabase::database(FConnectionName, false);
}

} // namespace vmr::data
