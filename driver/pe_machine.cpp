#include "driver/pe_machine.h"

#include <cstdint>
#include <string>

#include "driver/stored_files.h"
#include "platform/file_system.h"
#include "platform/platform.h"

namespace upgrade {
namespace {

// The DOS header starts with "MZ" and holds at 0x3C the offset of the PE
// signature "PE\0\0", which the COFF header's machine field follows.
constexpr size_t kPeOffsetField = 0x3C;
constexpr std::uint16_t kMachineI386 = 0x014C;
constexpr std::uint16_t kMachineAmd64 = 0x8664;
// Linkers place the headers within the first pages; a file whose header lies
// further on is taken for no PE file.
constexpr size_t kHeaderReach = 64 * 1024;

std::uint32_t LittleEndian(std::string_view bytes, size_t offset, size_t size) {
    std::uint32_t value = 0;
    for (size_t i = size; i-- > 0;) value = value << 8 | static_cast<unsigned char>(bytes[offset + i]);
    return value;
}

}  // namespace

PeMachine ReadPeMachine(std::string_view fileStart) {
    if (fileStart.size() < kPeOffsetField + 4 || fileStart.substr(0, 2) != "MZ") return PeMachine::Unknown;
    const std::uint32_t peOffset = LittleEndian(fileStart, kPeOffsetField, 4);
    if (peOffset > fileStart.size() || fileStart.size() - peOffset < 6) return PeMachine::Unknown;
    if (fileStart.substr(peOffset, 4) != std::string_view("PE\0\0", 4)) return PeMachine::Unknown;
    switch (LittleEndian(fileStart, peOffset + 4, 2)) {
        case kMachineI386:
            return PeMachine::X86;
        case kMachineAmd64:
            return PeMachine::X64;
        default:
            return PeMachine::Unknown;
    }
}

PeMachine ReadPeMachineOfFile(const std::string& file) {
    platform::FileSystem& files = platform::SystemFileSystem();
    // The narrow name as the system takes it; the library binds whatever a
    // link names, so the header is read there.
    const platform::FinalPathResult target = files.FinalPath(platform::SystemPath(file));
    if (!target.failure.empty()) return PeMachine::Unknown;
    const platform::Opened opened = files.OpenToRead(target.path);
    if (!opened.failure.empty()) return PeMachine::Unknown;
    const OpenFile library(files, opened.handle);
    std::string bytes(kHeaderReach, '\0');
    size_t got = 0;
    while (got < bytes.size()) {
        const platform::ReadBytes read = files.Read(library.handle(), bytes.data() + got, bytes.size() - got);
        if (!read.failure.empty() || read.count == 0) break;
        got += read.count;
    }
    bytes.resize(got);
    return ReadPeMachine(bytes);
}

}  // namespace upgrade
