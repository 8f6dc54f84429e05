// The processor a Windows program or DLL is built for, read from the machine
// field of its PE header, so that a library of the other bitness is named as
// such rather than by the loader's bare refusal.
#pragma once

#include <string>
#include <string_view>

namespace upgrade {

// Unknown: not a PE file, or one for another processor.
enum class PeMachine { Unknown, X86, X64 };

// The machine of the PE file whose first bytes are `fileStart`.
PeMachine ReadPeMachine(std::string_view fileStart);

// The same for a file, named as the system gives names (on Windows in the
// ANSI code page); Unknown when it cannot be read.
PeMachine ReadPeMachineOfFile(const std::string& file);

}  // namespace upgrade
