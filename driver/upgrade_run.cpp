#include "driver/upgrade_run.h"

#include "chains/arbitrage/arbitrage_chain.h"
#include "chains/main/main_chain.h"
#include "driver/connection_slots.h"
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
    SetMainDatabase(main);
    OpenWithRetry(*main, kMainDatabaseFile);
    DbConnection* firstArbitrage = factory();
    if (firstArbitrage == nullptr) {
        main->Close();
        SetMainDatabase(nullptr);
        return false;
    }
    SetArbitrageDatabase(firstArbitrage);
    OpenWithRetry(*firstArbitrage, kArbitrageDatabaseFile);

    const int32_t startVersion = argumentCount == 1 ? ParseStartVersion(arguments[0]) : ReadStartVersion();
    RunMainChain(startVersion);

    firstArbitrage->Close();
    DbConnection* arbitrage = factory();
    SetArbitrageDatabase(arbitrage);
    if (arbitrage != nullptr && arbitrage->Open(kArbitrageDatabaseFile, kOpenMode, kOpenExisting) == 0) {
        RunArbitrageChain();
    }

    main->Close();
    if (arbitrage != nullptr) arbitrage->Close();
    SetMainDatabase(nullptr);
    SetArbitrageDatabase(nullptr);
    return arbitrage != nullptr;
}

}  // namespace upgrade
