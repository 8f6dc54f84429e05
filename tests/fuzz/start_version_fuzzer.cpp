// libFuzzer target: arbitrary command-line arguments and arbitrary version
// rows through the start-version reading. An argument reads as the C
// library's strtoll reads it (base 10), held to the 32-bit range; a version
// row gives its first column as an integer, and a query without a row or
// without a cursor gives the fallback version.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "driver/start_version.h"
#include "tests/fuzz/fuzzed_rows.h"
#include "tests/support/recording_db.h"

namespace {

constexpr char kVersionQuery[] = "select dbversion,productver from verinfo;";

// Nothing when strtoll finds no digits after the white space and the sign.
std::optional<int32_t> ExpectedReading(const std::string& argument) {
    char* end = nullptr;
    const long long value = std::strtoll(argument.c_str(), &end, 10);
    if (end == argument.c_str()) return std::nullopt;
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The version line is not wanted here.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    FuzzedDataProvider data(bytes, size);
    const std::string argument = data.ConsumeRandomLengthString(64);
    const std::optional<int32_t> parsed = upgrade::ParseStartVersion(argument.c_str());
    if (parsed != ExpectedReading(argument)) {
        std::fprintf(stderr, "argument \"%s\" read as %d, not %d\n", argument.c_str(), parsed.value_or(-1),
                     ExpectedReading(argument).value_or(-1));
        std::abort();
    }

    fuzzing::FuzzedRows rows(data);
    testing_db::CallLog log;
    testing_db::RecordingDb main("main", log);
    const std::vector<testing_db::Row> version = rows.Next();
    main.Rows(kVersionQuery, version);
    const bool noCursor = data.ConsumeBool();
    if (noCursor) main.NoCursor(kVersionQuery);
    const int32_t read = upgrade::ReadStartVersion(main);
    if (main.openCursors() != 0) std::abort();
    if (noCursor || version.empty()) {
        if (read != upgrade::kFallbackStartVersion) std::abort();
    } else if (!version[0].empty()) {
        const auto* stored = std::get_if<int64_t>(&version[0][0]);
        if (stored != nullptr && *stored == static_cast<int32_t>(*stored) && read != *stored) std::abort();
    }
    return 0;
}
