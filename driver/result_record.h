// dbupgrade-result.json: what a command found or did, as one JSON object in
// UTF-8 for a script that collects it from many machines. An upgrade run and
// --restore write it beside their run log after they end; --status --json
// prints it on standard output. Its fields are in docs/USAGE.md; kFormat
// changes when a field changes its meaning or goes.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "driver/exit_status.h"
#include "driver/status_report.h"
#include "driver/upgrade_run.h"
#include "platform/file_system.h"

namespace upgrade {

inline constexpr char kResultRecordFile[] = "dbupgrade-result.json";
inline constexpr int kResultRecordFormat = 1;

// A JSON string of GBK text: converted to UTF-8, quotes, backslashes and
// control characters escaped.
std::string JsonString(std::string_view gbk);

// The record of an upgrade run (`restore` false) or of --restore that ended
// with `outcome`.
std::string RunRecord(platform::FileSystem& files, bool restore, const RunOutcome& outcome);

// The record of --status: the report's findings, whether the checks warned,
// and the exit status it gives.
std::string StatusRecord(platform::FileSystem& files, const StatusResult& report, bool checksWarn,
                         ExitStatus status);

// Where a command's record goes: beside dbupgrade.log, or, for a run that
// logs to the shared log, in the temporary folder under a name of this user
// and working directory.
std::filesystem::path ResultRecordFile(bool besideSharedLog);

// Writes `record` to `file` under a temporary name, then renames it over the
// old one and flushes the directory, so that a reader sees the old record or
// the new one whole. A rename refused for a while (a reader holding the file
// on Windows) is tried again for about a second. The failure, "" when it
// worked.
std::string WriteResultRecord(platform::FileSystem& files, const std::filesystem::path& file,
                              const std::string& record);

}  // namespace upgrade
