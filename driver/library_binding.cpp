#include "driver/library_binding.h"

#include "platform/platform.h"

namespace upgrade {

LibraryBinding BindLibrary() {
    LibraryBinding binding;
    platform::Library library = platform::LoadLibraryByName(kLibraryFile);
    if (library.handle == nullptr) {
        binding.failure = "Cannot load the database library " + library.path + ": " + library.error;
        return binding;
    }
    void* factory = platform::FindExport(library, kCreateVemraDBExport);
    if (factory == nullptr) {
        binding.failure = std::string("The database library ") + library.path + " has no export " +
                          kCreateVemraDBExport + ": " + library.error;
        return binding;
    }
    binding.factory = reinterpret_cast<CreateVemraDBFunction>(factory);
    return binding;
}

std::string NoConnectionMessage() {
    return std::string("\nThe database library ") + kLibraryFile + " gave no connection from " + kCreateVemraDBExport +
           ".\n";
}

}  // namespace upgrade
