#pragma once

#include "data/TAdsConnection.h"
#include "data/TDatabaseSettings.h"

#include <QString>
#include <array>
#include <functional>
#include <memory>

// The one connection of the process to the product's database, opened by the features
// that need it (start-up opens none), and its restoration after the server was lost.
namespace vmr::data {

class TOrnAdsTable;

// The connection, or none.
extern std::unique_ptr<TAdsConnection> gAdsConnection;
// The [database] settings of the ads.ini start-up read: the server, its user and the file
// that holds the password (the password itself is read only while connecting).
extern TDatabaseSettings gDatabaseSettings;
// Tables that live on the connection, closed and reopened around a reconnection.
extern std::array<TOrnAdsTable*, 3> gConnectionTables;

// The request that asks the product's web server to check its database server; start-up
// sets it (the request library sits beside this layer). Must not raise.
extern std::function<void()> gAdsConnectionCheck;
// The pause between two attempts of a reconnection, in ticks of 1/18 second; WaitTicks
// unless a test puts its own clock in.
extern std::function<void(int ticks)> gReconnectWait;

inline constexpr char LostConnectionMessage[] = "Lost connection to Database server";
inline constexpr char ReconnectingMessage[]
    = "Lost connection to Database server. Attempting to re-connect...";
inline constexpr char ContinueReconnectQuestion[]
    = "Continue trying to Reconnect? (if NO, program will be halted)";
inline constexpr char ReconnectAbortedMessage[] = "Reconnect aborted by user. Program halted.";
inline constexpr char ReconnectedMessage[] = "Reconnected to Advantage after lost connection. Tries=";
inline constexpr int ReconnectWaitTicks = 36;

// gHostRoot_Path + "system/shared/" + gDataDictionary: the data dictionary's file for the
// embedded engine, and the connect path the server's installations record.
QString AdsConnectPath();
// With source "1" the remote or the local server as gServerType says, otherwise the
// Internet server.
TAdsServerType AdsServerType();

// Makes gAdsConnection a new, connected connection; raises EVmrError for a blank root or
// data dictionary, the client's error when it cannot connect (the unconnected object stays
// in gAdsConnection then). Source "3" asks gAdsConnectionCheck first unless skipped.
void OpenAdsConnection(bool skipServerCheck);

// Returns at once for source "1", without a connection, or when it is alive. Otherwise
// closes the connection tables, retries every two seconds with the status window until
// connected, and opens the tables again where they were. Ends the process (exit code 0)
// when the user gives up.
void ReconnectAds();

// Puts the table into connection slot 0..2 (nullptr empties it) and, for the embedded
// engine, records its folder in the data dictionary.
void SetConnectionTable(int slot, TOrnAdsTable* table);

} // namespace vmr::data
