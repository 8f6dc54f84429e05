// What the tool says when the system will not load the library: the PE
// machine field read from the file Windows would have taken, and the reason
// built from it, the system's report and the tool's own bitness.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <optional>

#include "console/messages.h"
#include "driver/library_binding.h"
#include "driver/pe_machine.h"
#include "tests/support/gbk.h"
#include "tests/support/sample_databases.h"
#include "tests/support/scoped_language.h"

namespace {

namespace fs = std::filesystem;
using upgrade::PeMachine;

constexpr std::uint16_t kI386 = 0x014C;
constexpr std::uint16_t kAmd64 = 0x8664;

// Puts the lowest byte first, as PE files store numbers: 0x8664 in two bytes gives 64 86.
std::string LittleEndian(std::uint32_t value, int size) {
    std::string bytes;
    for (int i = 0; i < size; ++i) bytes += static_cast<char>(value >> (8 * i) & 0xFF);
    return bytes;
}

// A DOS header whose PE offset field gives `peOffset`, padded to it, then
// the PE signature and the machine field.
std::string PeHeader(std::uint16_t machine, std::uint32_t peOffset = 0x80) {
    std::string bytes = "MZ";
    // The offset field starts at 0x3C and its four bytes end at 0x40, so `peOffset` must be at
    // least 0x40; a smaller one would make the second resize cut the field off.
    bytes.resize(0x3C, '\0');
    bytes += LittleEndian(peOffset, 4);
    bytes.resize(peOffset, '\0');
    // The explicit length 4 keeps the two zero bytes of the signature, which a plain C string
    // would lose. With the default offset the signature is at 0x80 and the machine field at 0x84.
    // The 18 zeros fill up the 20 bytes of the COFF header that the machine field begins.
    return bytes + std::string("PE\0\0", 4) + LittleEndian(machine, 2) + std::string(18, '\0');
}

struct MachineCase {
    const char* name;
    std::string bytes;
    PeMachine machine;
};

// GoogleTest finds this overload by argument lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const MachineCase& c, std::ostream* out) { *out << c.name; }

// Only the I386 and AMD64 values give a bitness; other machines and damaged headers give Unknown.
// The cut-off cases end at chosen places: 0x3E leaves two of the four offset bytes, 0x80 ends just
// before the signature, and 0x85 leaves one of the two machine bytes.
const MachineCase kMachineCases[] = {
    {"I386", PeHeader(kI386), PeMachine::X86},
    {"Amd64", PeHeader(kAmd64), PeMachine::X64},
    {"Amd64RightAfterTheDosHeader", PeHeader(kAmd64, 0x40), PeMachine::X64},
    {"Arm64", PeHeader(0xAA64), PeMachine::Unknown},
    {"ArmThumb2", PeHeader(0x01C4), PeMachine::Unknown},
    {"Itanium", PeHeader(0x0200), PeMachine::Unknown},
    {"MachineZero", PeHeader(0), PeMachine::Unknown},
    {"Empty", "", PeMachine::Unknown},
    {"OnlyMZ", "MZ", PeMachine::Unknown},
    {"EndsInsideThePeOffset", PeHeader(kI386).substr(0, 0x3E), PeMachine::Unknown},
    {"EndsBeforeTheSignature", PeHeader(kI386).substr(0, 0x80), PeMachine::Unknown},
    {"EndsInsideTheMachineField", PeHeader(kI386).substr(0, 0x85), PeMachine::Unknown},
    {"PeOffsetBeyondTheEnd", PeHeader(kI386).substr(0, 0x40) + LittleEndian(0xFFFFFFF0u, 4), PeMachine::Unknown},
    {"NoMZ", "ZM" + PeHeader(kI386).substr(2), PeMachine::Unknown},
    {"WrongSignature", [] {
         std::string bytes = PeHeader(kI386);
         // 0x83 is the last of the four signature bytes, so a check of "PE" alone would wrongly
         // accept this header.
         bytes[0x83] = 1;
         return bytes;
     }(),
     PeMachine::Unknown},
    {"ElfFile", std::string("\x7f" "ELF\x02\x01\x01", 7) + std::string(100, '\0'), PeMachine::Unknown},
    {"Garbage", std::string(4096, '\xA5'), PeMachine::Unknown},
};

class PeMachineTest : public testing::TestWithParam<MachineCase> {};

TEST_P(PeMachineTest, ReadsTheMachineFieldOrUnknown) {
    EXPECT_EQ(upgrade::ReadPeMachine(GetParam().bytes), GetParam().machine);
}

// The case name becomes part of the test name, so it must be unique in the table and hold only
// letters and digits.
INSTANTIATE_TEST_SUITE_P(Headers, PeMachineTest, testing::ValuesIn(kMachineCases),
                         [](const testing::TestParamInfo<MachineCase>& info) { return std::string(info.param.name); });

void WriteBytes(const fs::path& file, const std::string& bytes) {
    // The temporary stream is closed at the end of the statement, so the bytes are in the file
    // before the caller has it read.
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
}

TEST(PeMachineFileTest, ReadsTheFileStartAndGivesUnknownForNoFile) {
    testing_db::ScratchDirectory dir;
    // The long tail makes the file far larger than its headers, which must not change the answer.
    // A file too short, a missing one and a directory all give Unknown rather than an error.
    WriteBytes(dir / "x86.dll", PeHeader(kI386) + std::string(100000, 'x'));
    WriteBytes(dir / "short.dll", "MZ");
    EXPECT_EQ(upgrade::ReadPeMachineOfFile((dir / "x86.dll").string()), PeMachine::X86);
    EXPECT_EQ(upgrade::ReadPeMachineOfFile((dir / "short.dll").string()), PeMachine::Unknown);
    EXPECT_EQ(upgrade::ReadPeMachineOfFile((dir / "missing.dll").string()), PeMachine::Unknown);
    EXPECT_EQ(upgrade::ReadPeMachineOfFile(dir.path().string()), PeMachine::Unknown);
}

constexpr char kBadImage[] = "C:\\client\\vemradb.dll is not a valid Win32 application.";
constexpr char kModuleNotFound[] = "The specified module could not be found.";

struct ReasonCase {
    const char* name;
    // Without a value no file is written and library.fileFound is left as it was constructed.
    std::optional<std::string> library;  // the bytes of the file found, if one is
    bool moduleNotFound;
    const char* systemMessage;
    int toolBits;
    std::string reason;  // "FOUND" stands for the found file's path
    upgrade::Language language = upgrade::Language::English;
};

void PrintTo(const ReasonCase& c, std::ostream* out) { *out << c.name; }

// These two must stay above kReasonCases: objects of one source file are initialized from top to
// bottom, and the table copies their bytes.
const std::string kX86Library = PeHeader(kI386);
const std::string kX64Library = PeHeader(kAmd64);

// The cases fix an order of choice. A known bitness that differs from the tool's is named first,
// even when the system reports a module not found. If the bitness fits and the module was not
// found, a library it needs is missing. In the remaining cases, such as no file found or a file
// that is no library, the system's message comes back unchanged.
const ReasonCase kReasonCases[] = {
    {"NoFileFound", std::nullopt, true, kModuleNotFound, 64, kModuleNotFound},
    {"X86LibraryX64Tool", kX86Library, false, kBadImage, 64,
     "vemradb.dll is a 32-bit library; this dbupgrade.exe is 64-bit: use the x86 build"},
    {"X64LibraryX86Tool", kX64Library, false, kBadImage, 32,
     "vemradb.dll is a 64-bit library; this dbupgrade.exe is 32-bit: use the x64 build"},
    // A loader that passes over a library of the other bitness and then
    // finds none reports a module not found.
    {"OtherBitnessReportedNotFound", kX86Library, true, kModuleNotFound, 64,
     "vemradb.dll is a 32-bit library; this dbupgrade.exe is 64-bit: use the x86 build"},
    {"DependencyMissing", kX64Library, true, kModuleNotFound, 64,
     "FOUND is there, but a library it needs is missing (The specified module could not be found.)"},
    {"X86LibraryX64ToolInChinese", kX86Library, false, kBadImage, 64,
     testing_db::Gbk("vemradb.dll 是 32 位的程序库，而此 dbupgrade.exe 是 64 位的：请使用 x86 版本"), upgrade::Language::Chinese},
    {"DependencyMissingInChinese", kX64Library, true, kModuleNotFound, 64,
     testing_db::Gbk("FOUND 存在，但缺少它所需的另一个程序库（The specified module could not be found.）"),
     upgrade::Language::Chinese},
    {"SameBitnessOtherFailure", kX86Library, false, "A dynamic link library (DLL) initialization routine failed.",
     32, "A dynamic link library (DLL) initialization routine failed."},
    {"NotALibrary", "not a library", false, kBadImage, 64, kBadImage},
};

class LoadFailureReasonTest : public testing::TestWithParam<ReasonCase> {};

TEST_P(LoadFailureReasonTest, NamesTheBitnessOrTheMissingDependencyOrGivesTheSystemsMessage) {
    const ReasonCase& c = GetParam();
    testing_db::ScratchDirectory dir;
    platform::Library library;
    library.path = "vemradb.dll";
    library.error = c.systemMessage;
    library.moduleNotFound = c.moduleNotFound;
    if (c.library) {
        // The file is really written, because the reason depends on the machine field read from
        // it.
        library.fileFound = (dir / "vemradb.dll").string();
        WriteBytes(library.fileFound, *c.library);
    }
    std::string expected = c.reason;
    // The scratch directory's path is known only at run time, so the table cannot hold it; a
    // reason without the placeholder is compared as it stands.
    if (const size_t found = expected.find("FOUND"); found != std::string::npos) {
        expected.replace(found, 5, library.fileFound);
    }
    // The language has to be set before the reason is built, and the object must live until then.
    // Chinese reasons are GBK bytes, so a failure prints them as UTF-8.
    const testing_db::ScopedLanguage language(c.language);
    const std::string reason = upgrade::LoadFailureReason(library, c.toolBits);
    EXPECT_EQ(reason, expected) << testing_db::Utf8(reason);
}

INSTANTIATE_TEST_SUITE_P(Failures, LoadFailureReasonTest, testing::ValuesIn(kReasonCases),
                         [](const testing::TestParamInfo<ReasonCase>& info) { return std::string(info.param.name); });

}  // namespace
