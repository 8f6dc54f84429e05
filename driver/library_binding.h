// Binding the client's database library and its factory at run time.
#pragma once

#include <climits>
#include <string>

#include "driver/refusal.h"
#include "library/vemradb.h"
#include "platform/platform.h"

namespace upgrade {

inline constexpr const char kLibraryFile[] = "vemradb.dll";

// The bitness of this program, which a library it binds shares.
inline constexpr int kToolBits = static_cast<int>(sizeof(void*) * CHAR_BIT);

struct LibraryBinding {
    CreateVemraDBFunction factory = nullptr;
    // Once bound: the line for the run log naming the file the system
    // loaded and its bitness ("library loaded: PATH (64-bit)"), without
    // kRecordMark so that it is never taken for a record line.
    std::string loadedNote;
    // When binding failed: the line that says what happened, naming the file.
    CheckResult refusal;
};

LibraryBinding BindLibrary();

// What is said after "Cannot load the database library vemradb.dll: " when
// the system would not load it, for a program of `toolBits` bits: that the
// file Windows would have taken has the other bitness and which build to use
// instead; else, when the system could not find a module though the file is
// there, that a library it needs is missing; else the system's message.
std::string LoadFailureReason(const platform::Library& library, int toolBits);

// What the tool prints on standard error when the factory gives no connection.
std::string NoConnectionMessage();

}  // namespace upgrade
