// The few operating-system calls the tool makes, behind one header: binding
// the client's database library at run time, the checks that the databases
// can be written and that no other program holds them, the lock that keeps a
// second run out, the pause at the end of the main chain, the local time
// that the run log records, the flushes and replacing moves of the backup,
// file names as the system gives them, the user's temporary folder, the
// standard streams at the start and the console window at the end of a run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace platform {

// The line end of a text file on this system, as the C library's text mode
// writes it: CR LF on Windows, LF elsewhere.
#ifdef _WIN32
inline constexpr char kLineEnd[] = "\r\n";
#else
inline constexpr char kLineEnd[] = "\n";
#endif

// A library bound by its Windows file name ("vemradb.dll"). Elsewhere the name
// is bound as lib<name>.so, looked for in the executable's directory first and
// then in the working directory, the order in which Windows finds an
// application's own DLL.
struct Library {
    void* handle = nullptr;
    std::string path;   // the file looked for (the last one tried)
    std::string error;  // the operating system's message when binding failed
    // When loading failed, on Windows: the file the system would have taken
    // (in the executable's directory, else in the working directory), empty
    // when neither holds one; and whether the system reported a module it
    // could not find, which for a file that is there means that a library it
    // needs is missing.
    std::string fileFound;
    bool moduleNotFound = false;
};

Library LoadLibraryByName(const char* windowsFileName);

// The address of the export `name`, or nullptr (with the system's message in
// `library.error`).
void* FindExport(Library& library, const char* name);

// Why the existing file `file` cannot be opened for reading and writing, as
// the database engine opens it; empty when it can. It is opened and closed
// again with nothing written; on Windows shared for reading and writing, so
// that the handle of a program that shares the file does not count against
// it, and a sharing violation counts as no reason, since OpenInAnotherProcess
// tells that case.
std::string CannotOpenForWriting(const std::string& file);

// Why no file can be created and removed again in `directory`, as the engine
// does with its journal; empty when one can.
std::string CannotCreateFileIn(const std::filesystem::path& directory);

// The path of a name as the system takes the tool's narrow names (the
// command line's, the working directory's, the library's): on Windows in the
// ANSI code page, which std::filesystem does not use for them, elsewhere as
// they stand.
std::filesystem::path SystemPath(const std::string& name);

// A path in the narrow form the system gives names in: on Windows in the
// ANSI code page, each character it cannot hold shown as "?".
std::string NarrowName(const std::filesystem::path& path);

// The directory of the file that the link `file` finally names (the last
// of a chain of links), as the system resolves it; nothing when `file` is
// no link or its target cannot be resolved.
std::optional<std::filesystem::path> LinkTargetDirectory(const std::string& file);

// The user's folder for temporary files: %TEMP% on Windows, $TMPDIR or /tmp
// elsewhere.
std::filesystem::path TemporaryDirectory();

// The exclusive lock of an upgrade run on `file`, created when missing. Once
// taken it is held until the process exits, however it ends, as the system
// drops it then. On Windows the file is opened with no sharing and removed
// when closed; elsewhere it is locked with flock and never removed, as
// removing it races with a run about to lock it. A link, a FIFO or anything
// but a regular file in its place is Refused, never followed or waited on;
// elsewhere a file of a user other than the runner and the working
// directory's owner is Refused too, as its owner could hold the lock for
// good. The file is made 0600 and, by root, given to the directory's owner.
struct RunLock {
    enum class Outcome { Taken, Held, Unavailable, Refused };
    Outcome outcome = Outcome::Unavailable;
    std::string reason;  // the system's message when Unavailable, what the file is when Refused
};
RunLock LockForTheRun(const std::string& file);

// Whether another process holds the lock on `file` now. The file is never
// created, nor a link followed; one that cannot be opened is not held.
bool LockHeld(const std::string& file);

// A name for a file of the user running the tool in a folder that other
// users share: `stem` and `extension` with, but on Windows where %TEMP% is
// the user's own, the user's number between them.
std::string PerUserFileName(const std::string& stem, const std::string& extension);

// The working directory as the system names it.
std::string WorkingDirectory();

// The directory of the running program, with its trailing separator; empty
// when the system cannot tell.
std::string ExecutableDirectory();

// The command a user types to make `directory` the working directory.
std::string ChangeDirectoryCommand(const std::string& directory);

// Whether another process has the existing file `file` open. On Windows:
// the file cannot be opened with no sharing. Elsewhere: another process
// holds a lock on it (record or open-file-description locks, as the engine
// takes them, also from another machine on a shared volume), or one of the
// processes this user may look into has it open. The file is opened and
// closed again; this process must hold no lock on it.
bool OpenInAnotherProcess(const std::string& file);

// The bytes this user may still write on the volume that holds `file` (for
// a link, its final target, where the engine writes), not counting space the
// system keeps for itself; nothing when the system cannot tell.
std::optional<uint64_t> SpaceAvailableFor(const std::string& file);

// Writes what the system holds of `file` to the disk; the system's message
// when it cannot, empty otherwise.
std::string FlushToDisk(const std::filesystem::path& file);

// Writes the entries of `directory` (a rename, a new file) to the disk where
// the system needs that asked for; the system's message when it cannot.
std::string FlushDirectory(const std::filesystem::path& directory);

// Moves the file `from` over `to` in one step: `to` is at any moment either
// the old file or the new one. The system's message when it cannot.
std::string MoveOver(const std::filesystem::path& from, const std::filesystem::path& to);

void PauseMilliseconds(unsigned milliseconds);

// Makes the console unable to end or misdirect a run; called first thing in
// main, before any file is opened. Elsewhere than on Windows, a write to a
// pipe whose reader is gone fails instead of raising SIGPIPE, and standard
// input, output and error closed at the start are opened on /dev/null, so
// that no file the run opens takes their place. On Windows a missing standard
// handle takes no number a file could get, and writes to it simply fail.
// Then tells the console sink whether standard output and standard error
// go to one place and whether standard error is a console.
void SettleConsoleStreams();

// What the system shows of the console as a run ends. A program started from
// Explorer has a console window of its own, which closes when it exits; one
// started from a command prompt, a script or an installer shares theirs.
struct ConsoleObservation {
    // The processes attached to the console, this one included; 0 when the
    // system cannot tell, and elsewhere than on Windows, where no console
    // window is a program's own.
    unsigned processes = 0;
    // The console has a window and the program was not started with it hidden.
    bool windowVisible = false;
    // Standard input reads from the console, not from a file, a pipe or NUL.
    bool inputIsConsole = false;
};
ConsoleObservation ObserveConsole();

// Waits until a key is pressed in the console of standard input, keys typed
// before not counting; with a limit, for that long at most.
void WaitForKeyPress(std::optional<unsigned> limitMilliseconds);

// The local date and time to the second: "2026-12-18 19:46:04".
std::string LocalDateTime();

// The date and time in UTC to the second: "2026-12-18T11:46:04Z".
std::string UtcDateTime();

}  // namespace platform
