// The few operating-system calls the tool makes, behind one header: binding
// the client's database library at run time, the pause at the end of the
// main chain, and the local time that the run log records.
#pragma once

#include <string>

namespace platform {

// A library bound by its Windows file name ("vemradb.dll"). Elsewhere the name
// is bound as lib<name>.so, looked for in the executable's directory first and
// then in the working directory, the order in which Windows finds an
// application's own DLL.
struct Library {
    void* handle = nullptr;
    std::string path;   // the file looked for (the last one tried)
    std::string error;  // the operating system's message when binding failed
};

Library LoadLibraryByName(const char* windowsFileName);

// The address of the export `name`, or nullptr (with the system's message in
// `library.error`).
void* FindExport(Library& library, const char* name);

void PauseMilliseconds(unsigned milliseconds);

// The local date and time to the second: "2026-12-18 19:46:04".
std::string LocalDateTime();

}  // namespace platform
