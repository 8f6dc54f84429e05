// Binding the client's database library and its factory at run time.
#pragma once

#include <string>

#include "driver/vemradb.h"

namespace upgrade {

inline constexpr const char kLibraryFile[] = "vemradb.dll";

struct LibraryBinding {
    CreateVemraDBFunction factory = nullptr;
    // When binding failed: one line saying what happened, naming the file.
    std::string failure;
};

LibraryBinding BindLibrary();

// What the tool prints on standard error when the factory gives no connection.
std::string NoConnectionMessage();

}  // namespace upgrade
