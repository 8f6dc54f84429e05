/*
 * Asks the file system for sizes, following links, so that a linked database counts with the size
 * of its target. Whatever is not a regular file in the end, a missing one included, counts as 0
 * bytes.
 */
#include "driver/database_files.h"

#include <string>

#include "platform/file_system.h"
#include "platform/platform.h"

namespace upgrade {

uint64_t DatabaseFileSize(const char* file) {
    const platform::EntryStatus status = platform::SystemFileSystem().StatusFollowingLinks(platform::SystemPath(file));
    return status.kind == platform::EntryStatus::Kind::Regular ? status.size : 0;
}

RunFiles RunFileSizes() {
    const std::string main = kMainDatabaseFile;
    const std::string arbitrage = kArbitrageDatabaseFile;
    return {DatabaseFileSize(main.c_str()), DatabaseFileSize((main + "-wal").c_str()),
            DatabaseFileSize(arbitrage.c_str()), DatabaseFileSize((arbitrage + "-wal").c_str())};
}

}  // namespace upgrade
