// libFuzzer target: arbitrary command-line arguments and arbitrary version
// rows through the start-version reading. An argument reads as the C
// library's strtoll reads it (base 10), held to the 32-bit range, when
// nothing but white space follows the number, and as nothing otherwise; a
// version row gives its first column in full when it is an integer or an
// integer's text, and otherwise as the engine converts it to a 32-bit
// integer, whatever its type, while the version line always shows that
// 32-bit reading; a query without a row or without a cursor gives no
// version, and reading prints nothing.
#include <fuzzer/FuzzedDataProvider.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>

#include "driver/start_version.h"
#include "driver/stored_state.h"
#include "tests/fuzz/fuzzed_rows.h"
#include "tests/support/captured_console.h"
#include "tests/support/recording_db.h"

namespace {

constexpr char kVersionQuery[] = "select dbversion,productver from verinfo;";

// Nothing when strtoll finds no digits after the white space and the sign,
// or stops before white space alone is left.
std::optional<int32_t> ExpectedReading(const std::string& argument) {
    char* end = nullptr;
    const long long value = std::strtoll(argument.c_str(), &end, 10);
    if (end == argument.c_str()) return std::nullopt;
    while (std::isspace(static_cast<unsigned char>(*end))) ++end;
    if (*end != '\0') return std::nullopt;
    if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
    if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(value);
}

// What column 0 of a stored version row reads as, by the engine's
// conversions: an integer's low 32 bits, a double cut towards zero and held
// to the 64-bit range first, a text by its leading decimal number, NULL and
// a missing column as 0.
int32_t ExpectedLineVersion(const testing_db::Row& row) {
    if (row.empty()) return 0;
    const testing_db::Cell& cell = row[0];
    int64_t value = 0;
    if (const auto* integer = std::get_if<int64_t>(&cell)) value = *integer;
    if (const auto* real = std::get_if<double>(&cell)) {
        if (std::isnan(*real)) {
            value = 0;
        } else if (*real <= -9223372036854775808.0) {
            value = std::numeric_limits<int64_t>::min();
        } else if (*real >= 9223372036854775808.0) {
            value = std::numeric_limits<int64_t>::max();
        } else {
            value = static_cast<int64_t>(*real);
        }
    }
    if (const auto* text = std::get_if<std::string>(&cell)) value = std::strtoll(text->c_str(), nullptr, 10);
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(value)));
}

// The stored version in full: an integer, or a text of an optional sign and
// decimal digits only within 64 bits; anything else as the version line
// shows it.
int64_t ExpectedVersion(const testing_db::Row& row) {
    if (row.empty()) return 0;
    if (const auto* integer = std::get_if<int64_t>(&row[0])) return *integer;
    if (const auto* text = std::get_if<std::string>(&row[0])) {
        const char* digits = text->c_str();
        if (*digits == '+' || *digits == '-') ++digits;
        bool allDigits = *digits != '\0';
        for (const char* c = digits; *c != '\0'; ++c) {
            allDigits = allDigits && std::isdigit(static_cast<unsigned char>(*c));
        }
        if (allDigits) {
            errno = 0;
            const long long value = std::strtoll(text->c_str(), nullptr, 10);
            if (errno == 0) return value;
        }
    }
    return ExpectedLineVersion(row);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The version line is not wanted here.
    if (std::freopen("/dev/null", "w", stdout) == nullptr) return 1;
    return 0;
}

// Stored text as the tool shows it: each control character but the tab,
// and 0x7F, as \x and two upper-case hex digits.
std::string Shown(const std::string& stored) {
    std::string shown;
    for (const char c : stored) {
        const auto byte = static_cast<unsigned char>(c);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7f) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            shown += escaped;
        } else {
            shown += c;
        }
    }
    return shown;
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
    testing_db::CapturedConsole console;
    const upgrade::MainDatabaseState state = upgrade::ReadMainDatabaseState(main);
    if (main.openCursors() != 0 || !console.output.empty()) std::abort();
    if (noCursor || version.empty()) {
        if (state.version) std::abort();
    } else {
        if (state.version != ExpectedVersion(version[0])) {
            std::fprintf(stderr, "version read as %lld, not %lld\n", static_cast<long long>(state.version.value_or(-1)),
                         static_cast<long long>(ExpectedVersion(version[0])));
            std::abort();
        }
        const std::string shown = upgrade::ClientVersionLine(state);
        // The product version is compared where it is stored as text; other
        // cells show as the engine's own text of them.
        const std::string line =
            "dbversion: " + std::to_string(ExpectedLineVersion(version[0])) + ", product version: ";
        const std::string* product = version[0].size() > 1 ? std::get_if<std::string>(&version[0][1]) : nullptr;
        if (shown.compare(0, line.size(), line) != 0 || (product != nullptr && shown != line + Shown(*product))) {
            std::fprintf(stderr, "version line \"%s\", not \"%s...\"\n", shown.c_str(), line.c_str());
            std::abort();
        }
    }
    return 0;
}
