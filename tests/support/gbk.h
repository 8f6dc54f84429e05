// GBK encodings computed at run time with iconv, independently of the
// compiler's encoding of the tool's literals.
#pragma once

#include <string>
#include <string_view>

namespace testing_db {

// The GBK bytes of a UTF-8 text; throws on a character GBK lacks, which
// fails the test.
std::string Gbk(std::string_view utf8);

// A UTF-8 rendering of GBK bytes, for readable failure messages.
std::string Utf8(std::string_view gbk);

}  // namespace testing_db
