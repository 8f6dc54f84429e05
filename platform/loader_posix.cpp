#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>

#include "console/messages.h"
#include "platform/platform.h"

namespace platform {

// "vemradb.dll" is bound as "libvemradb.so".
std::string LibraryFileName(const std::string& windowsFileName) {
    std::string stem = windowsFileName;
    const std::string dll = ".dll";
    if (stem.size() > dll.size() && stem.compare(stem.size() - dll.size(), dll.size(), dll) == 0) {
        stem.resize(stem.size() - dll.size());
    }
    return "lib" + stem + ".so";
}

Library LoadLibraryByName(const char* windowsFileName) {
    Library library;
    const std::string name = LibraryFileName(windowsFileName);
    for (const std::string& directory : {ExecutableDirectory(), std::string("./")}) {
        if (directory.empty()) continue;
        library.path = directory + name;
        library.handle = dlopen(library.path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (library.handle != nullptr) {
            library.error.clear();
            return library;
        }
        const char* error = dlerror();
        // The first directory's message is kept unless the second says more.
        if (library.error.empty() && error != nullptr) library.error = error;
    }
    return library;
}

void* FindExport(Library& library, const char* name) {
    dlerror();
    void* address = dlsym(library.handle, name);
    if (address == nullptr) {
        const char* error = dlerror();
        library.error = error != nullptr ? error : upgrade::Text(upgrade::Message::kNoSuchExport);
    }
    return address;
}

std::string LoadedFile(const Library& library) {
    char* path = realpath(library.path.c_str(), nullptr);
    if (path == nullptr) return library.path;
    std::string loaded = path;
    std::free(path);
    return loaded;
}

}  // namespace platform
