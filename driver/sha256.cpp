// SHA-256 (FIPS 180-4), portable: whole blocks are compressed straight from
// the caller's bytes, and the 64 rounds are unrolled with the message
// schedule kept in 16 words.
#include "driver/sha256.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace upgrade {
namespace {

// Indexed by the round number, so the order is part of the algorithm: one altered or swapped word
// changes the digests, and checksums recorded earlier no longer match.
constexpr uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
};

// Shifts make the result independent of the host's byte order and of alignment: bytes 01 02 03 04
// give 0x01020304. Each byte is widened first, since a promoted signed int could not hold 0x80 <<
// 24.
inline uint32_t LoadBigEndian(const uint8_t* bytes) {
    return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | uint32_t{bytes[3]};
}

// Writes exactly 8 bytes, lowest byte last: 24 becomes seven zero bytes and 0x18.
inline void StoreBigEndian(uint64_t value, uint8_t* bytes) {
    for (int i = 7; i >= 0; --i) {
        bytes[i] = static_cast<uint8_t>(value);
        value >>= 8;
    }
}

inline uint32_t BigSigma0(uint32_t x) { return std::rotr(x, 2) ^ std::rotr(x, 13) ^ std::rotr(x, 22); }
inline uint32_t BigSigma1(uint32_t x) { return std::rotr(x, 6) ^ std::rotr(x, 11) ^ std::rotr(x, 25); }
inline uint32_t SmallSigma0(uint32_t x) { return std::rotr(x, 7) ^ std::rotr(x, 18) ^ (x >> 3); }
inline uint32_t SmallSigma1(uint32_t x) { return std::rotr(x, 17) ^ std::rotr(x, 19) ^ (x >> 10); }
// Takes each bit from y where x has a one and from z where it has a zero, without needing a
// complement of x.
inline uint32_t Choose(uint32_t x, uint32_t y, uint32_t z) { return z ^ (x & (y ^ z)); }
inline uint32_t Majority(uint32_t x, uint32_t y, uint32_t z) { return (x & y) | (z & (x | y)); }

}  // namespace

Sha256::Sha256()
    : state_{0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19} {}

// One round with the roles of the eight working words rotated by the
// macro's arguments instead of by moving the words.
#define SHA256_ROUND(a, b, c, d, e, f, g, h, i, w)                      \
    do {                                                                \
        const uint32_t t1 = h + BigSigma1(e) + Choose(e, f, g) + kRound[i] + (w); \
        d += t1;                                                        \
        h = t1 + BigSigma0(a) + Majority(a, b, c);                      \
    } while (false)

// Word j + 16 of the schedule, written over word j of the 16 kept.
#define SHA256_NEXT(j) \
    (w[(j) & 15] += SmallSigma1(w[((j) + 14) & 15]) + w[((j) + 9) & 15] + SmallSigma0(w[((j) + 1) & 15]))

// After eight rounds the rotated names are back in their first roles, so every group can start
// again from a to h. The index into w is not masked here, so i may only be 0 or 8.
#define SHA256_EIGHT_FIRST(i)                                            \
    SHA256_ROUND(a, b, c, d, e, f, g, h, (i) + 0, w[(i) + 0]);           \
    SHA256_ROUND(h, a, b, c, d, e, f, g, (i) + 1, w[(i) + 1]);           \
    SHA256_ROUND(g, h, a, b, c, d, e, f, (i) + 2, w[(i) + 2]);           \
    SHA256_ROUND(f, g, h, a, b, c, d, e, (i) + 3, w[(i) + 3]);           \
    SHA256_ROUND(e, f, g, h, a, b, c, d, (i) + 4, w[(i) + 4]);           \
    SHA256_ROUND(d, e, f, g, h, a, b, c, (i) + 5, w[(i) + 5]);           \
    SHA256_ROUND(c, d, e, f, g, h, a, b, (i) + 6, w[(i) + 6]);           \
    SHA256_ROUND(b, c, d, e, f, g, h, a, (i) + 7, w[(i) + 7])

// SHA256_NEXT changes w, so SHA256_ROUND must evaluate its last argument exactly once, and the
// rounds must stay in order: round 16 rewrites w[0] from w[0], w[1], w[9] and w[14], and round 17
// builds on what is then there.
#define SHA256_EIGHT_LATER(i)                                            \
    SHA256_ROUND(a, b, c, d, e, f, g, h, (i) + 0, SHA256_NEXT((i) + 0)); \
    SHA256_ROUND(h, a, b, c, d, e, f, g, (i) + 1, SHA256_NEXT((i) + 1)); \
    SHA256_ROUND(g, h, a, b, c, d, e, f, (i) + 2, SHA256_NEXT((i) + 2)); \
    SHA256_ROUND(f, g, h, a, b, c, d, e, (i) + 3, SHA256_NEXT((i) + 3)); \
    SHA256_ROUND(e, f, g, h, a, b, c, d, (i) + 4, SHA256_NEXT((i) + 4)); \
    SHA256_ROUND(d, e, f, g, h, a, b, c, (i) + 5, SHA256_NEXT((i) + 5)); \
    SHA256_ROUND(c, d, e, f, g, h, a, b, (i) + 6, SHA256_NEXT((i) + 6)); \
    SHA256_ROUND(b, c, d, e, f, g, h, a, (i) + 7, SHA256_NEXT((i) + 7))

// Reads exactly 64 bytes and chains them into state_, so blocks must arrive in message order.
void Sha256::Compress(const uint8_t* block) {
    uint32_t w[16];
    for (int i = 0; i < 16; ++i) w[i] = LoadBigEndian(block + 4 * i);
    uint32_t a = state_[0], b = state_[1], c = state_[2], d = state_[3];
    uint32_t e = state_[4], f = state_[5], g = state_[6], h = state_[7];
    SHA256_EIGHT_FIRST(0);
    SHA256_EIGHT_FIRST(8);
    SHA256_EIGHT_LATER(16);
    SHA256_EIGHT_LATER(24);
    SHA256_EIGHT_LATER(32);
    SHA256_EIGHT_LATER(40);
    SHA256_EIGHT_LATER(48);
    SHA256_EIGHT_LATER(56);
    // The working words are added to the state of the earlier blocks, not put in its place; the
    // unsigned sums wrap modulo 2^32, as the algorithm requires.
    state_[0] += a;
    state_[1] += b;
    state_[2] += c;
    state_[3] += d;
    state_[4] += e;
    state_[5] += f;
    state_[6] += g;
    state_[7] += h;
}

#undef SHA256_EIGHT_LATER
#undef SHA256_EIGHT_FIRST
#undef SHA256_NEXT
#undef SHA256_ROUND

// However the input is split over calls, the digest is the same. Between calls blockFill_ stays
// below 64: with 10 bytes waiting, 100 more give 54 to complete the block, and the other 46 wait
// in block_.
void Sha256::Update(const void* bytes, size_t size) {
    const auto* input = static_cast<const uint8_t*>(bytes);
    totalBytes_ += size;
    if (blockFill_ > 0) {
        const size_t taken = std::min(size, block_.size() - blockFill_);
        std::memcpy(block_.data() + blockFill_, input, taken);
        blockFill_ += taken;
        input += taken;
        size -= taken;
        // Without this return the code below would set blockFill_ to the remaining size, zero
        // here, and the waiting bytes would be lost.
        if (blockFill_ < block_.size()) return;
        Compress(block_.data());
        blockFill_ = 0;
    }
    for (; size >= block_.size(); input += block_.size(), size -= block_.size()) Compress(input);
    if (size > 0) std::memcpy(block_.data(), input, size);
    blockFill_ = size;
}

std::string Sha256::FinishHex() {
    // Taken from the message's bytes alone, as the padding below bypasses Update: three bytes give
    // 24.
    const uint64_t bits = totalBytes_ * 8;
    // A one bit, zeros up to 8 bytes short of a block's end, the length.
    block_[blockFill_++] = 0x80;
    // The length needs the last 8 bytes. With 55 bytes waiting the marker makes 56 and all fits;
    // with 56 it makes 57, so this block is filled with zeros and the length goes into another.
    if (blockFill_ > block_.size() - 8) {
        std::memset(block_.data() + blockFill_, 0, block_.size() - blockFill_);
        Compress(block_.data());
        blockFill_ = 0;
    }
    // Also clears what earlier input left in block_, which would otherwise enter the digest.
    std::memset(block_.data() + blockFill_, 0, block_.size() - 8 - blockFill_);
    StoreBigEndian(bits, block_.data() + block_.size() - 8);
    Compress(block_.data());
    blockFill_ = 0;

    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(64);
    for (const uint32_t word : state_) {
        // Highest four bits first, with leading zeros kept, so that each word gives eight digits.
        for (int shift = 28; shift >= 0; shift -= 4) hex += kDigits[(word >> shift) & 0xf];
    }
    return hex;
}

}  // namespace upgrade
