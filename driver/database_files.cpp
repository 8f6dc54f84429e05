#include "driver/database_files.h"

#include <filesystem>
#include <string>

namespace upgrade {

uint64_t DatabaseFileSize(const char* file) {
    std::error_code missing;
    const uintmax_t size = std::filesystem::file_size(file, missing);
    return missing ? 0 : size;
}

RunFiles RunFileSizes() {
    const std::string main = kMainDatabaseFile;
    const std::string arbitrage = kArbitrageDatabaseFile;
    return {DatabaseFileSize(main.c_str()), DatabaseFileSize((main + "-wal").c_str()),
            DatabaseFileSize(arbitrage.c_str()), DatabaseFileSize((arbitrage + "-wal").c_str())};
}

}  // namespace upgrade
