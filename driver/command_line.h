// What the command line asks for: an upgrade, whose arguments the run reads
// as start versions, or one of the tool's options. An argument that is not a
// whole number is never taken for a start version, so that asking for help
// or a mistyped number cannot run every step again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace upgrade {

enum class Request { Upgrade, Help, Version, Status, Restore, Check, UsageError };

struct CommandLine {
    Request request = Request::Upgrade;
    // For a usage error: the line that names the argument, without line end.
    std::string usageError;
    // For an upgrade with exactly one argument: the version it carries. Two
    // or more are ignored, and the stored version is read.
    std::optional<int32_t> startVersion;
    // For --restore: the backup folder named after it, empty for the newest.
    std::string restoreFolder;
    // For an upgrade with two or more arguments, which it says it ignores.
    bool startVersionsIgnored = false;
    // --no-wait, beside any form: the run never waits for a key at its end.
    bool noWait = false;
    // For --status: --json beside it, for the findings as JSON.
    bool json = false;
    // For --check: the folder --check-in names for the rehearsal's copy,
    // empty for the temporary folder; and --verbose, which shows the chains'
    // lines as well as the report.
    std::string checkFolder = {};
    bool verbose = false;
};

// Reads the arguments after the program name. Every argument of an upgrade
// is a whole number, with white space around it and a sign allowed. An
// option stands alone, but for --no-wait, which may stand anywhere beside
// any form, --json, which only --status takes, and --verbose and --check-in
// FOLDER, which only --check takes, in any order.
CommandLine ReadCommandLine(int argumentCount, const char* const* arguments);

}  // namespace upgrade
