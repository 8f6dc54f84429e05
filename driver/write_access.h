// The check that an upgrade run may write the databases, made before the
// library is loaded: the engine opens a file it may not write read-only, so
// without the rights every statement of the run would fail and be reported
// while the run ended as done.
#pragma once

#include <string>

namespace upgrade {

// One line naming the database file that cannot be opened for writing, or
// the directory in which the engine's journal cannot be created, with the
// system's reason; empty when the run may write. Only files that exist are
// checked, and the directory of each: the library creates a missing file,
// and reports the statements that fail on a directory in a file's place. For
// a file that is a symbolic link, the directory is that of the file the
// links finally name, where the engine puts the journal. A file that is a
// link is refused first when the backup would not follow it
// (database_location.h), among them a link to nothing, through which the
// library would create a database wherever the link points.
std::string WriteAccessRefusal();

}  // namespace upgrade
