// UTF-8 to GBK for the benchmark tools: fixture scripts and the texts of the
// generated rows are stored as the client stores them.
#pragma once

#include <string>
#include <string_view>

namespace bench {

std::string Gbk(std::string_view utf8);

}  // namespace bench
