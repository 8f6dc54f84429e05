// The two databases a step works on, handed down from the driver.
#pragma once

#include "chains/common/chain_connection.h"

namespace upgrade {

// During the main chain `arbitrage` is the run's first arbitrage connection,
// during the arbitrage chain the second one, opened after the main chain.
struct Databases {
    ChainConnection& main;
    ChainConnection& arbitrage;
};

}  // namespace upgrade
