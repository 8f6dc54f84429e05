/*
 * Joins the figures of both database files into one worst case. With 5 GB available for one and 3
 * GB for the other, `available` is 3 GB.
 */
#include "driver/database_room.h"

#include <algorithm>

#include "driver/database_files.h"
#include "platform/platform.h"

namespace upgrade {

std::optional<DiskFigures> DatabaseVolumeRoom::Measure() {
    std::optional<DiskFigures> figures;
    for (const char* file : kDatabaseFiles) {
        const std::optional<uint64_t> available = platform::SpaceAvailableFor(file);
        // A file without a figure is left out, its size too; without any figure the result stays
        // empty.
        if (!available) continue;
        const uint64_t fileSize = DatabaseFileSize(file);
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
