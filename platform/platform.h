// The few operating-system calls the tool makes besides its file operations
// (platform/file_system.h), behind one header: binding the client's database
// library at run time, whether another program holds a database, the room
// on a volume, the pause at the end of the main chain, the local time that
// the run log records, file names as the system gives them, the user's
// temporary folder, the standard streams at the start and the console
// window at the end of a run.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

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

// The file name the system binds for a library of that Windows file name:
// the name itself on Windows, "libNAME.so" on POSIX.
std::string LibraryFileName(const std::string& windowsFileName);

// The full path of the file the system loaded for `library`, in GBK, each
// character GBK cannot hold shown as "?": on Windows the module's own file
// name, elsewhere the path loaded, made absolute.
std::string LoadedFile(const Library& library);

// The address of the export `name`, or nullptr (with the system's message in
// `library.error`).
void* FindExport(Library& library, const char* name);

// The path of a name as the system takes the tool's narrow names (the
// command line's, the working directory's, the library's): on Windows in the
// ANSI code page, which std::filesystem does not use for them, elsewhere as
// they stand.
std::filesystem::path SystemPath(const std::string& name);

// A path in the narrow form the system gives names in: on Windows in the
// ANSI code page, each character it cannot hold shown as "?".
std::string NarrowName(const std::filesystem::path& path);

// The operating system and its version, for the run log: "Windows
// 10.0.19045" (as the kernel reports it, whatever the program's manifest
// declares), "Linux 6.1.0-18-amd64".
std::string SystemVersion();

// The computer's name, in GBK with "?" for what GBK cannot hold; empty when
// the system cannot tell.
std::string ComputerName();

// The user's folder for temporary files: %TEMP% on Windows, $TMPDIR or /tmp
// elsewhere.
std::filesystem::path TemporaryDirectory();

// A name for a file of the user running the tool in a folder that other
// users share: `stem` and `extension` with, but on Windows where %TEMP% is
// the user's own, the user's number between them.
std::string PerUserFileName(const std::string& stem, const std::string& extension);

// The working directory as the system names it.
std::string WorkingDirectory();

// The working directory's full name as bytes that tell any two folders
// apart: on Windows its UTF-16 code units, little-endian, which no code page
// has turned into "?"; elsewhere the name's own bytes.
std::string WorkingDirectoryIdentity();

// The directory of the running program, with its trailing separator; empty
// when the system cannot tell.
std::string ExecutableDirectory();

// The command a user types to make `directory` the working directory, quoted
// for the system's shell; on Windows with a warning when the name holds
// "%", which cmd expands even between quotes.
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

void PauseMilliseconds(unsigned milliseconds);

// The UTF-8 form of GBK text (code page 936), for records other programs
// read; a byte sequence GBK does not define becomes U+FFFD.
std::string Utf8FromGbk(std::string_view gbk);

// Whether the user reads Chinese and the tool's GBK lines show as Chinese
// where they go. On Windows: a Chinese user interface language, and code page
// 936 as the console's output code page (as the ANSI code page when standard
// error is not a console). Elsewhere: the first of LC_ALL, LC_MESSAGES and
// LANG that is set begins with "zh".
bool UserReadsChinese();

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
    // The file name of the program that started this one ("cmd.exe",
    // "explorer.exe"), as the system lists it; empty when it has ended or
    // the system cannot tell.
    std::string parentProgram;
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
