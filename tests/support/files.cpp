/*
 * Reads a file into a string in binary mode, so no line ending is translated; a failed open
 * throws.
 */
#include "tests/support/files.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace testing_db {

std::string ReadBytes(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + file.string());
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return std::move(bytes).str();
}

}  // namespace testing_db
