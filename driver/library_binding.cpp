/*
 * Loads the client's database library by name, looks up its factory and turns each failure on the
 * way into a refusal with a readable line. BindLibrary stops at the first failure with the factory
 * still null, so a caller must look at the refusal before it uses the factory. LoadFailureReason
 * picks the most telling cause, comparing the bitness in the file's header with the tool's own.
 */
#include "driver/library_binding.h"

#include "console/messages.h"
#include "driver/pe_machine.h"

namespace upgrade {
namespace {

// 0 means the bitness could not be told, which must not count as a mismatch.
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
        // The build named is the one that fits the library: a 32-bit library under a 64-bit tool
        // gives 32, 64 and "x86".
        return Text(Message::kLibraryOfOtherBitness, {kLibraryFile, std::to_string(libraryBits),
                                                      std::to_string(toolBits), libraryBits == 32 ? "x86" : "x64"});
    }
    // Asked only after the bitness, since a library of the other bitness needs another build
    // whatever else is missing.
    if (library.moduleNotFound) {
        return Text(Message::kLibraryDependencyMissing, {library.fileFound, library.error});
    }
    return library.error;
}

LibraryBinding BindLibrary() {
    LibraryBinding binding;
    platform::Library library = platform::LoadLibraryByName(kLibraryFile);
    if (library.handle == nullptr) {
        binding.refusal = Refusal{kExitLibraryNotBound, Text(Message::kCannotLoadLibrary,
                                                             {library.path, LoadFailureReason(library, kToolBits)})};
        return binding;
    }
    void* factory = platform::FindExport(library, kCreateVemraDBExport);
    if (factory == nullptr) {
        binding.refusal = Refusal{kExitLibraryNotBound, Text(Message::kLibraryWithoutExport,
                                                             {library.path, kCreateVemraDBExport, library.error})};
        return binding;
    }
    binding.factory = reinterpret_cast<CreateVemraDBFunction>(factory);
    binding.loadedNote =
        Text(Message::kLibraryLoaded, {platform::LoadedFile(library), std::to_string(kToolBits)}) + "\n";
    return binding;
}

std::string NoConnectionMessage() {
    const std::string line =
        Text(Message::kLibraryGaveNoConnection, {platform::LibraryFileName(kLibraryFile), kCreateVemraDBExport});
    return "\n" + line + "\n";
}

}  // namespace upgrade
