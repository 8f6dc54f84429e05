// dbupgrade: brings the client's main and arbitrage databases in the working
// directory to the layout of the current client release.
#include <string>

#include "chains/common/console.h"
#include "driver/library_binding.h"
#include "driver/upgrade_run.h"

int main(int argc, char** argv) {
    const upgrade::LibraryBinding binding = upgrade::BindLibrary();
    if (binding.factory == nullptr) {
        upgrade::PrintError(binding.failure + "\n");
        return 2;
    }
    if (!upgrade::RunUpgrade(binding.factory, argc - 1, argv + 1)) {
        upgrade::PrintError(std::string("\nThe database library ") + upgrade::kLibraryFile + " gave no connection from " +
                            kCreateVemraDBExport + ".\n");
        return 3;
    }
    return 0;
}
