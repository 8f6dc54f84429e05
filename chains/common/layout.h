// The layout a release expects of a database, as data: the tables the steps
// and procedures create and the columns they add, each entry with the step
// that makes it. A table may have several entries (one per step that adds to
// it), spelled as that step spells it; names match in any ASCII case, as the
// engine matches them.
#pragma once

#include <vector>

namespace upgrade {

struct LayoutEntry {
    int step;
    const char* table;
    // For a table the step creates, all its columns in order; otherwise the
    // columns the step adds.
    std::vector<const char*> columns;
};

using Layout = std::vector<LayoutEntry>;

}  // namespace upgrade
