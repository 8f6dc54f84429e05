// sample_databases DIRECTORY: builds the sample pair in DIRECTORY (made when
// missing) as the tests build it, for scripts/sample-databases.sh.
#include <cstdio>
#include <exception>
#include <filesystem>

#include "tests/support/sample_databases.h"

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    try {
        std::filesystem::create_directories(argv[1]);
        testing_db::BuildSampleDatabases(argv[1]);
    } catch (const std::exception& error) {
        std::fprintf(stderr, "sample_databases: %s\n", error.what());
        return 1;
    }
    return 0;
}
