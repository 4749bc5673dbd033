#include "data/DatabaseConnection.h"

#include "common/AppErrors.h"
#include "common/FileUtils.h"
#include "common/Messages.h"
#include "common/ProcessEnd.h"
#include "common/StartupSettings.h"
#include "common/TIniFile.h"
#include "common/TUserInterface.h"
#include "data/ComLog.h"
#include "data/TOrnAdsTable.h"

namespace vmr::data {

using namespace common;

std::unique_ptr<TAdsConnection> gAdsConnection;
TDatabaseSettings gDatabaseSettings;
std::array<TOrnAdsTable*, 3> gConnectionTables{};
std::function<void()> gAdsConnectionCheck;
std::function<void(int ticks)> gReconnectWait = [](int ticks) { WaitTicks(ticks); };

namespace {

constexpr int kSharedConnection = 4;

void ForEachConnectionTable(const std::function<void(TOrnAdsTable&)>& action)
{
    for (TOrnAdsTable* table : gConnectionTables) {
        if (table != nullptr && table->FLocationKind == kSharedConnection) {
            action(*table);
        }
    }
}

// The database client reads the switch from the installation settings start-up read.
void NoteRetrySetting()
{
    const QString path = gAdsIniPath.isEmpty() ? gBinPath + QStringLiteral("ads.ini") : gAdsIniPath;
    try {
        TIniFile ini(path);
        ini.WriteInteger(QStringLiteral("settings"), QStringLiteral("Retry_ADS_Connects"), 1);
        ini.UpdateFile();
    } catch (const std::exception& error) {
        ErrorLog(gProgramName, QStringLiteral("ReconnectAds"), QString::fromUtf8(error.what()), 2, -1, false);
    }
}

} // namespace

QString AdsConnectPath()
{
    return gHostRoot_Path + QStringLiteral("system") + PathDelimiter + QStringLiteral("shared")
        + PathDelimiter + gDataDictionary;
}

TAdsServerType AdsServerType()
{
    if (gSource == QLatin1String("1")) {
        return gServerType == TServerType::Remote ? TAdsServerType::Remote : TAdsServerType::Local;
    }
    return TAdsServerType::Internet;
}

void OpenAdsConnection(bool skipServerCheck)
{
    if (gHostRoot_Path.isEmpty()) {
        RaiseVmrError(QStringLiteral("OpenAdsConnection: gHostRoot_Path is blank"));
    }
    if (gDataDictionary.isEmpty()) {
        RaiseVmrError(QStringLiteral("OpenAdsConnection: gDataDictionary is blank"));
    }
    if (gSource == QLatin1String("3") && !skipServerCheck && gAdsConnectionCheck) {
        gAdsConnectionCheck();
    }
    gAdsConnection = std::make_unique<TAdsConnection>(gDatabaseSettings, AdsServerType(), AdsConnectPath());
    gAdsConnection->Connect();
}

void ReconnectAds()
{
    if (gSource == QLatin1String("1") || !gAdsConnection || gAdsConnection->IsAlive()) {
        return;
    }
    ForEachConnectionTable([](TOrnAdsTable& table) { table.CloseForReopen(); });
    gAdsConnection.reset();
    LogEvent(QLatin1String(LostConnectionMessage), 0, true);
    if (gSource == QLatin1String("3")) {
        NoteRetrySetting();
    }
    int attempts = 0;
    for (;;) {
        try {
            OpenAdsConnection(false);
            break;
        } catch (...) {
            gAdsConnection.reset();
            ++attempts;
            UI().ProcessEvents();
        }
        if (UI().StatusCancelled()) {
            UI().CloseStatus();
            if (!UI().ConfirmYesNo(QLatin1String(ContinueReconnectQuestion))) {
                LogEvent(QLatin1String(ReconnectAbortedMessage), 0, true);
                EndProcess(0);
            }
        }
        UI().UpdateStatus(
            QLatin1String(ReconnectingMessage) + QStringLiteral("\n\nAttempt #") + QString::number(attempts));
        gReconnectWait(ReconnectWaitTicks);
    }
    UI().CloseStatus();
    LogEvent(QLatin1String(ReconnectedMessage) + QString::number(attempts), 0, true);
    ForEachConnectionTable([](TOrnAdsTable& table) { table.SetConnection(gAdsConnection.get()); });
}

void SetConnectionTable(int slot, TOrnAdsTable* table)
{
    gConnectionTables.at(static_cast<std::size_t>(slot)) = table;
    if (table != nullptr && gAdsConnection) {
        gAdsConnection->RecordTable(table->TableName, table->DatabaseName);
    }
}

} // namespace vmr::data
