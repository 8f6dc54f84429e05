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
#include "driver/restore_record.h"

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
    // With either line end: a set made on Windows or elsewhere.
    for (const char* lineEnd : {"\n", "\r\n"}) {
        const std::string written = upgrade::FormatSetRecord(*record, lineEnd);
        const std::optional<upgrade::SetRecord> again = upgrade::ParseSetRecord(written);
        if (!again || upgrade::FormatSetRecord(*again, lineEnd) != written) {
            Fail("a set record that does not read back", text);
        }
        // Every cut of what the tool writes is torn.
        for (size_t length = 0; length < written.size(); ++length) {
            if (upgrade::ParseSetRecord(written.substr(0, length))) Fail("a torn set record read as whole", written);
        }
    }
}

void CheckRestoreRecord(const std::string& text) {
    const std::optional<upgrade::RestoreRecord> record = upgrade::ParseRestoreRecord(text);
    if (!record) return;
    // One text a record: what reads is what the tool wrote, line for line.
    if (upgrade::FormatRestoreRecord(*record) != text) Fail("a restore record read from a text not its own", text);
    const char* const databases[] = {"vemradb.dat", "VarUruzuvozi.dat"};
    if (record->databases.size() != 2) Fail("a restore record read without both databases", text);
    for (size_t i = 0; i < 2; ++i) {
        const upgrade::RestoreRecord::Database& database = record->databases[i];
        if (database.name != databases[i]) Fail("a restore record read with its databases out of place", text);
        for (const upgrade::RestoreRecord::Staged& staged : database.staged) {
            if (!HoldableName(staged.name) || !staged.name.starts_with(database.name) ||
                staged.staging != database.target + staged.name.substr(database.name.size()) + ".dbupgrade-restore") {
                Fail("a restore record read with a file staged elsewhere than beside the one it replaces", text);
            }
        }
    }
    for (size_t length = 0; length < text.size(); ++length) {
        if (upgrade::ParseRestoreRecord(text.substr(0, length))) Fail("a torn restore record read as whole", text);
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

std::string WrittenRestoreRecord(FuzzedDataProvider& provider) {
    upgrade::RestoreRecord record{"dbupgrade-backup/2027-01-04_05-43-06", "2027-01-04_06-10-11-before-restore", {}};
    for (const std::string name : {"vemradb.dat", "VarUruzuvozi.dat"}) {
        const std::string target = provider.ConsumeBool() ? name : "/data/the client/" + name;
        const bool staged = provider.ConsumeBool();
        upgrade::RestoreRecord::Database database{name, target, upgrade::RemovedBeforeTheMoves(target, staged), {}};
        for (const std::string ending : {"", "-wal", "-journal"}) {
            if (!staged || (!ending.empty() && !provider.ConsumeBool())) continue;
            database.staged.push_back({name + ending, provider.ConsumeIntegral<uint64_t>(), std::string(64, 'd'),
                                       target + ending + ".dbupgrade-restore"});
        }
        record.databases.push_back(std::move(database));
    }
    const std::string text = upgrade::FormatRestoreRecord(record);
    if (!upgrade::ParseRestoreRecord(text)) Fail("a restore record as the tool writes it that does not read", text);
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider provider(data, size);
    const bool restoreRecord = provider.ConsumeBool();
    const auto check = restoreRecord ? CheckRestoreRecord : CheckSetRecord;
    if (provider.ConsumeBool()) {
        check(provider.ConsumeRemainingBytesAsString());
        return 0;
    }
    // A written record with a part of it overwritten, as a planter or a
    // torn write would leave it.
    std::string text = restoreRecord ? WrittenRestoreRecord(provider) : WrittenSetRecord(provider);
    const size_t at = provider.ConsumeIntegralInRange<size_t>(0, text.size());
    const std::string patch = provider.ConsumeRandomLengthString(64);
    text.replace(at, std::min(patch.size(), text.size() - at), patch);
    check(text);
    return 0;
}
