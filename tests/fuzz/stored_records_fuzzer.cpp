// libFuzzer target: arbitrary text, planted or torn, as the records the tool
// reads back from the disk: a backup set's backup.txt and the restore
// record. A record read must name only the files a set may hold, read the
// same when written again, and no torn copy of a written record may read as
// whole.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "driver/backup_set.h"

namespace {

void Fail(const char* what, const std::string& text) {
    std::fprintf(stderr, "%s:\n%s\n", what, text.c_str());
    std::abort();
}

// Independent of the reader under test: the database files and the
// journals the engine needs beside them.
bool HoldableName(const std::string& name) {
    for (const char* database : {"vemradb.dat", "VarUruzuvozi.dat"}) {
        for (const char* ending : {"", "-wal", "-journal"}) {
            if (name == std::string(database) + ending) return true;
        }
    }
    return false;
}

void CheckSetRecord(const std::string& text) {
    const std::optional<upgrade::SetRecord> record = upgrade::ParseSetRecord(text);
    if (!record) return;
    for (const upgrade::SetRecord::File& file : record->files) {
        if (!HoldableName(file.name)) Fail("a set record read with a name no set holds", text);
    }
    if (!record->verified) return;
    const std::string written = upgrade::FormatSetRecord(*record);
    const std::optional<upgrade::SetRecord> again = upgrade::ParseSetRecord(written);
    if (!again || upgrade::FormatSetRecord(*again) != written) Fail("a set record that does not read back", text);
    // Every cut of what the tool writes is torn.
    for (size_t length = 0; length < written.size(); ++length) {
        if (upgrade::ParseSetRecord(written.substr(0, length))) Fail("a torn set record read as whole", written);
    }
}


// A record as the tool writes one, from the fuzzer's choices.
std::string WrittenSetRecord(FuzzedDataProvider& provider) {
    upgrade::SetRecord record;
    record.sequence = provider.ConsumeIntegralInRange<uint64_t>(1, UINT64_MAX);
    record.localTime = "2027-01-04 05:43:06";
    record.utcTime = "2027-01-04T05:43:06Z";
    record.mainVersion = provider.ConsumeBool() ? "30" : "none";
    record.arbitrageVersion = provider.ConsumeBool() ? "44" : "not read";
    record.files.push_back({"vemradb.dat", provider.ConsumeIntegral<uint64_t>(), std::string(64, 'a')});
    if (provider.ConsumeBool()) record.files.push_back({"vemradb.dat-wal", provider.ConsumeIntegral<uint64_t>(),
                                                        std::string(64, 'b')});
    if (provider.ConsumeBool()) {
        record.files.push_back({"VarUruzuvozi.dat", provider.ConsumeIntegral<uint64_t>(), std::string(64, 'c')});
    } else {
        record.absent.push_back("VarUruzuvozi.dat");
    }
    return upgrade::FormatSetRecord(record);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider provider(data, size);
    if (provider.ConsumeBool()) {
        CheckSetRecord(provider.ConsumeRemainingBytesAsString());
        return 0;
    }
    // A written record with a part of it overwritten, as a planter or a
    // torn write would leave it.
    std::string text = WrittenSetRecord(provider);
    const size_t at = provider.ConsumeIntegralInRange<size_t>(0, text.size());
    const std::string patch = provider.ConsumeRandomLengthString(64);
    text.replace(at, std::min(patch.size(), text.size() - at), patch);
    CheckSetRecord(text);
    return 0;
}
