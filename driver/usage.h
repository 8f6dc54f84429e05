// The usage the tool prints for --help and after a usage error.
#pragma once

#include <string>

namespace upgrade {

// In the current language (English in plain ASCII), every line within 79
// columns, ending with a line end; the exit statuses as ExitStatusMeanings
// lists them, the versions from the chains' constants.
std::string Usage();

// What --version prints.
std::string VersionText();

}  // namespace upgrade
