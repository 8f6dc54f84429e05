/*
 * Builds the JSON record of a command and puts it in its file. RunRecord and StatusRecord both
 * start from Heading, append their own members and close with the backup sets; the small Json
 * helpers return finished JSON text, which JsonObject joins in the order given. Building a record
 * is more than formatting, since it reads the backup sets from disk. ResultRecordFile chooses the
 * path, and WriteResultRecord replaces the file there through a temporary name.
 */
#include "driver/result_record.h"

#include <cstdio>
#include <optional>
#include <vector>

#include "console/messages.h"
#include "driver/backup_set.h"
#include "driver/library_binding.h"
#include "driver/run_lock.h"
#include "driver/run_log.h"
#include "driver/sha256.h"
#include "driver/stored_files.h"
#include "platform/platform.h"

namespace upgrade {
namespace {

namespace fs = std::filesystem;

// An unknown number becomes null, which keeps it apart from a real 0.
std::string JsonNumber(const std::optional<int64_t>& number) {
    return number ? std::to_string(*number) : "null";
}

std::string JsonText(const std::string& gbk) { return gbk.empty() ? "null" : JsonString(gbk); }

std::string JsonBool(bool value) { return value ? "true" : "false"; }

// An object of members given as name and JSON value, in that order.
std::string JsonObject(const std::vector<std::pair<const char*, std::string>>& members) {
    // Values go in as they are and only names are quoted, so a caller must encode each value
    // first; raw text here would break the JSON.
    std::string object = "{";
    for (const auto& [name, value] : members) {
        // The opening brace alone has size 1, so the first member gets no comma.
        if (object.size() > 1) object += ", ";
        object += JsonString(name) + ": " + value;
    }
    return object + "}";
}

std::string JsonVersions(const std::optional<int64_t>& main, const std::optional<int64_t>& arbitrage) {
    return JsonObject({{"main", JsonNumber(main)}, {"arbitrage", JsonNumber(arbitrage)}});
}

const char* StateName(BackupSet::State state) {
    switch (state) {
        case BackupSet::State::Sound:
            return "verified";
        case BackupSet::State::Unverified:
            return "unverified";
        case BackupSet::State::Damaged:
            return "damaged";
        case BackupSet::State::Incomplete:
            // Leaves the switch for the return below it, which also serves a value outside the
            // enumeration.
            break;
    }
    return "incomplete";
}

// The backup sets as --status lists them, each read back against its record.
std::string JsonBackups(platform::FileSystem& files) {
    std::string list = "[";
    // A refused backup folder gives "[]", the same as a folder without sets; the reason does not
    // reach the record.
    if (BackupDirectoryRefusal(files).empty()) {
        for (BackupSet& set : ListSets(files)) {
            // Has to run before the members below read the state, so that they report the outcome
            // of the check.
            VerifyChecksums(files, kBackupDirectory, set);
            if (list.size() > 1) list += ", ";
            list += JsonObject({{"name", JsonString(set.name)},
                                {"verified", JsonBool(set.state == BackupSet::State::Sound)},
                                {"state", JsonString(StateName(set.state))},
                                {"beforeRestore", JsonBool(set.beforeRestore)}});
        }
    }
    return list + "]";
}

std::vector<std::pair<const char*, std::string>> Heading(const char* command, ExitStatus status) {
    return {{"format", std::to_string(kResultRecordFormat)},
            {"tool", JsonObject({{"version", JsonString(DBUPGRADE_VERSION)}, {"bits", std::to_string(kToolBits)}})},
            {"command", JsonString(command)},
            {"directory", JsonString(platform::WorkingDirectory())},
            {"exitStatus", std::to_string(static_cast<int>(status))}};
}

std::string JsonLastRun() {
    const std::optional<LastRun> run = ReadLastRun();
    if (!run || run->started.empty()) return "null";
    // An unfinished run has null for its exit status, so that a script cannot take a leftover
    // number for a result.
    return JsonObject({{"log", JsonString(run->log)},
                       {"started", JsonString(run->started)},
                       {"finished", JsonBool(run->finished)},
                       {"exitStatus", run->finished ? std::to_string(run->exitStatus) : "null"}});
}

}  // namespace

std::string JsonString(std::string_view gbk) {
    std::string quoted = "\"";
    // Converted before escaping, not after: the second byte of a GBK character can be 0x5C, the
    // backslash, and escaping it would tear the character apart. In UTF-8 each byte of a
    // multi-byte character is 0x80 or above.
    for (const char c : platform::Utf8FromGbk(gbk)) {
        if (c == '"' || c == '\\') {
            quoted += '\\';
            quoted += c;
        } else if (static_cast<unsigned char>(c) < 0x20) {
            char escaped[7];
            std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
            quoted += escaped;
        } else {
            quoted += c;
        }
    }
    return quoted + "\"";
}

std::string RunRecord(platform::FileSystem& files, bool restore, const RunOutcome& outcome) {
    std::vector<std::pair<const char*, std::string>> members = Heading(restore ? "restore" : "upgrade", outcome.status);
    members.push_back({"versions", JsonObject({{"before", JsonVersions(outcome.before.main, outcome.before.arbitrage)},
                                               {"after", JsonVersions(outcome.after.main, outcome.after.arbitrage)}})});
    members.push_back({"verdict", JsonText(outcome.summary)});
    members.push_back({"stopLine", JsonText(outcome.stopLine)});
    members.push_back({"backups", JsonBackups(files)});
    return JsonObject(members) + "\n";
}

std::string StatusRecord(platform::FileSystem& files, const StatusResult& report, bool checksWarn,
                         ExitStatus status) {
    std::vector<std::pair<const char*, std::string>> members = Heading("status", status);
    // Only "before" is given, as a status command has no versions after a run to report.
    members.push_back(
        {"versions", JsonObject({{"before", JsonVersions(report.main.storedVersion, report.arbitrage.storedVersion)}})});
    members.push_back({"pending", JsonObject({{"main", JsonString(StepRanges(report.main.stepsToSend))},
                                              {"arbitrage", JsonString(StepRanges(report.arbitrage.stepsToSend))}})});
    members.push_back({"warning", JsonBool(report.Warning() || checksWarn)});
    members.push_back({"runInProgress", JsonBool(RunInProgress())});
    members.push_back({"lastRun", JsonLastRun()});
    members.push_back({"backups", JsonBackups(files)});
    return JsonObject(members) + "\n";
}

fs::path ResultRecordFile(bool besideSharedLog) {
    if (!besideSharedLog) return platform::SystemPath(kResultRecordFile);
    // One shared log serves every working directory; the records do not.
    Sha256 directory;
    // The first 16 hexadecimal digits of the folder name's SHA-256, 64 bits, tell the working
    // directories apart in a file name of fixed length.
    const std::string name = platform::WorkingDirectory();
    directory.Update(name.data(), name.size());
    return platform::TemporaryDirectory() /
           platform::PerUserFileName("dbupgrade-result-" + directory.FinishHex().substr(0, 16), ".json");
}

std::string WriteResultRecord(platform::FileSystem& files, const fs::path& file, const std::string& record) {
    // The temporary name is in the same folder as the file, so the rename stays within one
    // directory.
    fs::path temporary = file;
    temporary += kPartialEnding;
    // A record cut off by a kill leaves its temporary name; a link there is
    // removed, never followed.
    if (files.Status(temporary).kind != platform::EntryStatus::Kind::Missing) files.Remove(temporary);
    std::string failure = WriteNewFile(files, temporary, record, kOwnFileMode);
    // A root run's record in the working directory is the folder owner's.
    if (failure.empty() && !file.has_parent_path()) failure = GiveToDirectoryOwner(files, temporary);
    if (failure.empty()) {
        std::string renamed = files.Rename(temporary, file);
        // One try above and up to 20 more, each after 50 ms, make at most 21 tries and one second
        // of pauses.
        for (int attempt = 0; !renamed.empty() && attempt < 20; ++attempt) {
            platform::PauseMilliseconds(50);
            renamed = files.Rename(temporary, file);
        }
        if (!renamed.empty()) failure = Text(Message::kResultRecordCannotRename, {platform::NarrowName(temporary), renamed});
    }
    // The rename lasts through a power cut only once the directory is flushed. A failure here is
    // reported although the new record already stands under its name.
    if (failure.empty()) {
        const fs::path directory = file.has_parent_path() ? file.parent_path() : fs::path(".");
        const std::string flushed = files.FlushDirectory(directory);
        if (!flushed.empty()) failure = Text(Message::kResultRecordCannotWrite, {platform::NarrowName(directory), flushed});
    }
    // Clears away the temporary file after a failed write, change of owner or rename; after a
    // failed flush it has already been renamed. The result is ignored, so that the first failure
    // is the one returned.
    if (!failure.empty()) files.Remove(temporary);
    return failure;
}

}  // namespace upgrade
