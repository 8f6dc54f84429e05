// dbupgrade: brings the client's main and arbitrage databases in the working
// directory to the layout of the current client release.
#include <cstdio>

#include "driver/library_binding.h"
#include "driver/upgrade_run.h"

int main(int argc, char** argv) {
    const upgrade::LibraryBinding binding = upgrade::BindLibrary();
    if (binding.factory == nullptr) {
        std::fprintf(stderr, "%s\n", binding.failure.c_str());
        return 2;
    }
    if (!upgrade::RunUpgrade(binding.factory, argc - 1, argv + 1)) {
        std::fprintf(stderr, "\nThe database library %s gave no connection from %s.\n", upgrade::kLibraryFile,
                    kCreateVemraDBExport);
        return 3;
    }
    return 0;
}
