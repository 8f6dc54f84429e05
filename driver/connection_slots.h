// The two process-wide connection slots through which every step reaches its
// database. The driver fills them; the chains and procedures only read them.
#pragma once

#include "driver/vemradb.h"

namespace upgrade {

// The main database, vemradb.dat.
DbConnection& MainDatabase();
// The arbitrage database, VarUruzuvozi.dat: during the main chain its first
// connection, during the arbitrage chain a second, freshly opened one.
DbConnection& ArbitrageDatabase();

void SetMainDatabase(DbConnection* connection);
void SetArbitrageDatabase(DbConnection* connection);

}  // namespace upgrade
