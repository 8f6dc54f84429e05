#include "driver/library_binding.h"

#include "driver/pe_machine.h"

namespace upgrade {
namespace {

int Bits(PeMachine machine) {
    switch (machine) {
        case PeMachine::X86:
            return 32;
        case PeMachine::X64:
            return 64;
        case PeMachine::Unknown:
            break;
    }
    return 0;
}

}  // namespace

std::string LoadFailureReason(const platform::Library& library, int toolBits) {
    if (library.fileFound.empty()) return library.error;
    const int libraryBits = Bits(ReadPeMachineOfFile(library.fileFound));
    if (libraryBits != 0 && libraryBits != toolBits) {
        return std::string(kLibraryFile) + " is a " + std::to_string(libraryBits) +
               "-bit library; this dbupgrade.exe is " + std::to_string(toolBits) + "-bit: use the " +
               (libraryBits == 32 ? "x86" : "x64") + " build";
    }
    if (library.moduleNotFound) {
        return library.fileFound + " is there, but a library it needs is missing (" + library.error + ")";
    }
    return library.error;
}

LibraryBinding BindLibrary() {
    LibraryBinding binding;
    platform::Library library = platform::LoadLibraryByName(kLibraryFile);
    if (library.handle == nullptr) {
        binding.refusal = Refusal{kExitLibraryNotBound, "Cannot load the database library " + library.path + ": " +
                                                            LoadFailureReason(library, kToolBits)};
        return binding;
    }
    void* factory = platform::FindExport(library, kCreateVemraDBExport);
    if (factory == nullptr) {
        binding.refusal = Refusal{kExitLibraryNotBound, std::string("The database library ") + library.path +
                                                            " has no export " + kCreateVemraDBExport + ": " +
                                                            library.error};
        return binding;
    }
    binding.factory = reinterpret_cast<CreateVemraDBFunction>(factory);
    binding.loadedNote =
        "library loaded: " + platform::LoadedFile(library) + " (" + std::to_string(kToolBits) + "-bit)\n";
    return binding;
}

std::string NoConnectionMessage() {
    return "\nThe database library " + platform::LibraryFileName(kLibraryFile) + " gave no connection from " +
           kCreateVemraDBExport +
           ".\n";
}

}  // namespace upgrade
