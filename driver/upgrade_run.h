// One run of the upgrade over connections from the library's factory.
#pragma once

#include "driver/vemradb.h"

namespace upgrade {

inline constexpr const char kMainDatabaseFile[] = "vemradb.dat";
inline constexpr const char kArbitrageDatabaseFile[] = "VarUruzuvozi.dat";

// Opens both databases, runs the main chain from the start version and then
// the arbitrage chain on a freshly opened arbitrage connection, and closes the
// connections. `arguments` are the command line's arguments after the program
// name. Gives false when the factory gave no connection: for the main
// database or the first arbitrage connection nothing has been sent then; for
// the second arbitrage connection, asked for after the main chain, the main
// chain has run and stored its version and the arbitrage chain is not run.
bool RunUpgrade(CreateVemraDBFunction factory, int argumentCount, const char* const* arguments);

}  // namespace upgrade
