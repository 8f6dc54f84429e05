// One column value as the tests and the benchmark tools hold it.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace testing_db {

// NULL, an integer, a double or a text (GBK bytes).
using Cell = std::variant<std::monostate, int64_t, double, std::string>;
using Row = std::vector<Cell>;
inline const Cell Null{};

}  // namespace testing_db
