// The record of every upgrade run, appended to dbupgrade.log in the working
// directory, or when that cannot be written, to the user's own log in the
// temporary folder, the shared log, whose header also names the working
// directory: a header line with the local date and time, the tool's version
// and bitness, the system's version, the computer's name and the command
// line; once the library is bound, a line naming the file loaded; then
// every byte the run prints, in the order printed and flushed as printed,
// so that a killed run leaves what it had printed; then a closing line
// with the time and the exit status, and after a verdict both final
// versions and its headline. The verdict's lists go to the log whole where
// the console shows them cut (WriteShownAndRecorded). A console window
// opened from Explorer closes when the run ends; the record stays.
//
// The header and the closing line begin with kRecordMark, which the console
// never lets through from shown text (it is written there as "\x1e"):
// --status reads a run's start and end from those lines alone, so that
// stored text the run prints cannot forge them. A log is opened only when
// it is a regular file of the runner or the directory's owner (the shared
// log: of the runner alone), never through a link nor waiting on a FIFO.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "console/console.h"
#include "driver/stored_files.h"
#include "platform/file_system.h"

namespace upgrade {

inline constexpr char kRunLogFile[] = "dbupgrade.log";
// The first byte of the log's own lines, the record separator.
inline constexpr char kRecordMark = '\x1e';

// For as long as it lives, the log stands in front of the console sink and
// passes every byte on to it. A run that takes the shared log says so on
// standard error, in the log too; when neither can be written, or the log
// fails during the run, the run goes on without it, and that is said once on
// standard error.
class RunLog final : public ConsoleSink {
public:
    // `arguments` are the whole command line, the program first.
    RunLog(int argumentCount, const char* const* arguments);
    ~RunLog();
    RunLog(const RunLog&) = delete;
    RunLog& operator=(const RunLog&) = delete;

    void Write(ConsoleStream stream, std::string_view bytes) override;
    void WriteShownAndRecorded(ConsoleStream stream, std::string_view shown, std::string_view recorded) override;
    // The log written, while it is being written.
    std::string RecordName() const override { return log_ ? name_ : std::string(); }
    void Flush() override { console_.Flush(); }
    // Writes `line` to the log alone, not to the console: what the run
    // learns of its setting after the header (the library loaded). It must
    // not begin with kRecordMark.
    void Note(const std::string& line);
    // The log has a line end of its own before a line of ours where it
    // stands within a line, as the console does.
    void WriteLine(std::string_view line) override;
    // Not recorded: the start and end lines record a chain.
    void ShowProgress(std::string_view line) override { console_.ShowProgress(line); }
    // Recorded wherever the console shows them.
    void WriteProgressLine(std::string_view line) override;
    // Writes the closing line; `summary`, when not empty, follows the status.
    void Finish(int exitStatus, const std::string& summary);
    // Whether the run could not write dbupgrade.log in the working directory.
    bool Shared() const { return name_ != kRunLogFile; }
    // With `muted`, what is printed from now on goes to the log alone: a
    // rehearsal's chains, whose lines would push its report away. The
    // progress line still shows.
    void MuteConsole(bool muted) { consoleMuted_ = muted; }
    // Shows the console again; gives the last line of the tool's own
    // written while it was muted (a refusal's), empty when none.
    std::string UnmuteConsole();

private:
    // Opens `file` to append, or creates it, and writes the header line;
    // gives the reason when it cannot, empty otherwise. `shared`: the file
    // in the temporary folder, to be the runner's own.
    std::string Start(const std::filesystem::path& file, const std::string& header, bool shared);
    void Append(std::string_view bytes);
    void AppendLine(std::string_view line);
    // Closes the log for good and says why on standard error.
    void GiveUp(const std::string& failure);
    void Close();

    ConsoleSink& console_;
    platform::FileSystem& files_;
    std::optional<OpenFile> log_;  // while the log is written
    std::string name_ = kRunLogFile;  // the log written, as messages name it
    bool atLineStart_ = true;
    bool consoleMuted_ = false;
    std::string lastMutedLine_;
};

// The log of runs that cannot write one in their working directory, one for
// each user.
std::filesystem::path SharedRunLogFile();

// The working directory's key in the records of the temporary folder (the
// shared log's headers, the result records beside it): the first 16
// hexadecimal digits of the SHA-256 of its full name, so that two folders
// whose names show alike in the ANSI code page ("??") keep records apart.
std::string WorkingDirectoryKey();

struct LastRun {
    std::string log = kRunLogFile;  // the log that records it, as messages name it
    std::string started;  // the header's date and time; empty when no run is recorded
    bool finished = false;
    int exitStatus = 0;
    std::string summary = {};  // what the closing line says after the exit status
};

// The runs ReadLastRun takes: a rehearsal (dbupgrade --check on its header's
// command line) changes nothing of the client's, so that the last run
// --status names is the last of the others.
enum class LoggedRuns { All, ButRehearsals, Rehearsals };

// The last run of the working directory, from dbupgrade.log or, when it is
// newer there, from the shared log; a run without a record (named as
// dbupgrade.log) when neither holds one; nothing when dbupgrade.log cannot
// be read and the shared log has no newer record. Only the last
// kLastRunSearched bytes of a log are read, from the end back.
inline constexpr uint64_t kLastRunSearched = uint64_t{1} << 20;
std::optional<LastRun> ReadLastRun(LoggedRuns which = LoggedRuns::ButRehearsals);

}  // namespace upgrade
