// The backup sets as --status shows them.
#pragma once

#include <string>

#include "platform/file_system.h"

namespace upgrade {

// The lines --status adds about the backups, each ending with a line end;
// every sound set's files are read and checked. Nothing when there are none.
std::string BackupStatusLines(platform::FileSystem& files);

}  // namespace upgrade
