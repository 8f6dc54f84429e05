// The room a run has on the volume of its two database files.
#pragma once

#include "chains/common/disk_room.h"

namespace upgrade {

// Asks the system each time: the smaller figure of the two files' volumes
// when they lie apart, and the size of the larger file. A file that is not
// there counts as empty.
class DatabaseVolumeRoom final : public DiskRoom {
public:
    std::optional<DiskFigures> Measure() override;
};

}  // namespace upgrade
