// The room the system still gives this user on the volume of the run's
// databases. A full disk makes the engine refuse a statement while the
// step's transaction lives on, so the engine's answer alone cannot tell it
// from a column that exists already: the run asks the system before each
// step and after each statement of a step that failed.
#pragma once

#include <cstdint>
#include <optional>

namespace upgrade {

// Left free beyond what a step is expected to write. A rule of thumb, not a
// bound: a rebuild's growth and its journal can exceed it.
inline constexpr uint64_t kRoomMargin = uint64_t{16} << 20;

struct DiskFigures {
    uint64_t available;       // bytes this user may still write there
    uint64_t largerDatabase;  // the size of the larger database file
};

class DiskRoom {
public:
    // Nothing when the system cannot tell; the run then goes on.
    virtual std::optional<DiskFigures> Measure() = 0;

protected:
    ~DiskRoom() = default;
};

}  // namespace upgrade
