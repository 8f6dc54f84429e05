#include "driver/upgrade_run.h"

#include "chains/arbitrage/arbitrage_chain.h"
#include "chains/main/main_chain.h"
#include "driver/start_version.h"

namespace upgrade {
namespace {

void OpenWithRetry(DbConnection& connection, const char* fileName) {
    if (connection.Open(fileName, kOpenMode, kOpenExisting) != 0) {
        connection.Open(fileName, kOpenMode, kOpenOrCreate);
    }
}

}  // namespace

bool RunUpgrade(CreateVemraDBFunction factory, int argumentCount, const char* const* arguments) {
    DbConnection* main = factory();
    if (main == nullptr) return false;
    OpenWithRetry(*main, kMainDatabaseFile);
    DbConnection* firstArbitrage = factory();
    if (firstArbitrage == nullptr) {
        main->Close();
        return false;
    }
    OpenWithRetry(*firstArbitrage, kArbitrageDatabaseFile);

    const int32_t startVersion = argumentCount == 1 ? ParseStartVersion(arguments[0]) : ReadStartVersion(*main);
    RunMainChain(startVersion, {*main, *firstArbitrage});

    // The arbitrage chain works on a connection of its own, opened after the
    // main chain has written the arbitrage database through the first one.
    firstArbitrage->Close();
    DbConnection* arbitrage = factory();
    if (arbitrage != nullptr && arbitrage->Open(kArbitrageDatabaseFile, kOpenMode, kOpenExisting) == 0) {
        RunArbitrageChain({*main, *arbitrage});
    }

    main->Close();
    if (arbitrage != nullptr) arbitrage->Close();
    return arbitrage != nullptr;
}

}  // namespace upgrade
