#include "driver/database_room.h"

#include <algorithm>
#include <filesystem>

#include "driver/database_files.h"
#include "platform/platform.h"

namespace upgrade {

std::optional<DiskFigures> DatabaseVolumeRoom::Measure() {
    std::optional<DiskFigures> figures;
    for (const char* file : kDatabaseFiles) {
        const std::optional<uint64_t> available = platform::SpaceAvailableFor(file);
        if (!available) continue;
        std::error_code missing;
        const uintmax_t size = std::filesystem::file_size(file, missing);
        const uint64_t fileSize = missing ? 0 : size;
        if (!figures) {
            figures = DiskFigures{*available, fileSize};
        } else {
            figures->available = std::min(figures->available, *available);
            figures->largerDatabase = std::max(figures->largerDatabase, fileSize);
        }
    }
    return figures;
}

}  // namespace upgrade
