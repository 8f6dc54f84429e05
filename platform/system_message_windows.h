// The system's own text for a Windows error code, shared by the loader and
// the write-access check.
#pragma once

#include <string>

namespace platform {

// The message for `code` in the user's language, in GBK with "?" for what GBK
// cannot hold, without its line end, with "%1", where the system puts the
// name of the file concerned, replaced by `file`.
std::string SystemMessage(unsigned long code, const std::string& file);

// `text` in GBK (code page 936), each character it cannot hold as "?".
std::string GbkText(const std::wstring& text);

}  // namespace platform
