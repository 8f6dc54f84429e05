/*
 * Keeps two plain pointers that start null; a setter must fill its slot before the matching getter
 * runs, because the getter dereferences it.
 */
#include "driver/connection_slots.h"

namespace upgrade {
namespace {

DbConnection* mainSlot = nullptr;
DbConnection* arbitrageSlot = nullptr;

}  // namespace

DbConnection& MainDatabase() { return *mainSlot; }
DbConnection& ArbitrageDatabase() { return *arbitrageSlot; }
void SetMainDatabase(DbConnection* connection) { mainSlot = connection; }
void SetArbitrageDatabase(DbConnection* connection) { arbitrageSlot = connection; }

}  // namespace upgrade
