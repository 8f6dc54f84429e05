// Whole files as the bytes they hold.
#pragma once

#include <filesystem>
#include <string>

namespace testing_db {

// Throws when `file` cannot be read.
std::string ReadBytes(const std::filesystem::path& file);

}  // namespace testing_db
