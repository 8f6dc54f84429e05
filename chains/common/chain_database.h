// Which of the run's two databases a chain, a connection or a report is of.
#pragma once

namespace upgrade {

// A chain is named by the database that holds its version: its statements
// go there unless marked for the arbitrage database, and its procedures
// write only it.
enum class ChainDatabase { Main, Arbitrage };

}  // namespace upgrade
