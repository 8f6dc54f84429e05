// SHA-256, the checksum of the files of a backup set: strong enough that a
// damaged or foreign file never matches a recorded one by chance.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace upgrade {

class Sha256 {
public:
    Sha256();
    void Update(const void* bytes, size_t size);
    // The digest as 64 lower-case hexadecimal digits; the object is spent.
    std::string FinishHex();

private:
    void Compress(const uint8_t* block);

    std::array<uint32_t, 8> state_;
    std::array<uint8_t, 64> block_{};
    size_t blockFill_ = 0;
    uint64_t totalBytes_ = 0;
};

inline constexpr char kChecksumName[] = "SHA-256";

}  // namespace upgrade
