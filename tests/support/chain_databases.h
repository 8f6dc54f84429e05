// Two connections handed to a chain, a step or a procedure as the driver
// hands them: each with its database, their reports in one record, and the
// progress of the chain.
#pragma once

#include "chains/common/chain_connection.h"
#include "chains/common/databases.h"
#include "console/progress.h"
#include "library/vemradb.h"

namespace testing_db {

struct ChainDatabases {
    ChainDatabases(DbConnection& main, DbConnection& arbitrage)
        : mainConnection(main, upgrade::ChainDatabase::Main, reported),
          arbitrageConnection(arbitrage, upgrade::ChainDatabase::Arbitrage, reported) {}
    ChainDatabases(const ChainDatabases&) = delete;
    ChainDatabases& operator=(const ChainDatabases&) = delete;

    upgrade::ReportedStatements reported;
    upgrade::ChainConnection mainConnection;
    upgrade::ChainConnection arbitrageConnection;
    const upgrade::Databases databases{mainConnection, arbitrageConnection};
    // Its lines, as a file's, go to the console the test captures.
    upgrade::Progress progress{false};
};

}  // namespace testing_db
