#pragma once

#include "data/TAdsConnection.h"
#include "data/TSitesTable.h"

#include <memory>

namespace vmr::tools {

// The installation's site table for a command: ads.ini found on the program search path
// names the root ([velmora] RootPath) and the [database] server; without a server the table
// is a file of the embedded engine in the shared folder.
class TSiteDatabase {
public:
    TSiteDatabase();
    ~TSiteDatabase();

    data::TSitesTable& Sites() { return FSites; }

private:
    std::unique_ptr<data::TAdsConnection> FConnection;
    data::TSitesTable FSites;
};

} // namespace vmr::tools
