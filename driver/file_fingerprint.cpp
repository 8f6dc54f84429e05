/*
 * Hashes a stream of bytes that may arrive in pieces of any size. Update feeds whole 32-byte
 * stripes to the four lanes and keeps the remainder in pending_ until later bytes complete it, so
 * the result does not depend on how the input was cut. FinishHex merges the lanes, the total
 * length and the remaining tail.
 */
#include "driver/file_fingerprint.h"

#include <algorithm>
#include <cstring>

namespace upgrade {
namespace {

// Odd constants with well-spread bits, so that each multiplication carries
// every input bit into the upper bits of its lane.
constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;
constexpr uint64_t kPrime3 = 0x165667B19E3779F9ull;
constexpr uint64_t kPrime4 = 0x85EBCA77C2B2AE63ull;

// `bits` must be 1 to 63: with 0 the right shift would be by 64, which is undefined.
uint64_t RotateLeft(uint64_t value, int bits) { return (value << bits) | (value >> (64 - bits)); }

uint64_t Word(const uint8_t* bytes) {
    uint64_t word = 0;
    for (int i = 7; i >= 0; --i) word = (word << 8) | bytes[i];  // little-endian on every host
    return word;
}

uint64_t Round(uint64_t lane, uint64_t word) { return RotateLeft(lane + word * kPrime2, 31) * kPrime1; }

// Spreads every bit of `value` over all 64.
uint64_t Mix(uint64_t value) {
    value ^= value >> 33;
    value *= kPrime2;
    value ^= value >> 29;
    value *= kPrime3;
    return value ^ (value >> 32);
}

}  // namespace

FileFingerprint::FileFingerprint()
    : lanes_{kPrime1 + kPrime2, kPrime2, 0, 0 - kPrime1} {}

void FileFingerprint::Stripe(const uint8_t* stripe) {
    for (size_t lane = 0; lane < lanes_.size(); ++lane) lanes_[lane] = Round(lanes_[lane], Word(stripe + 8 * lane));
}

// Between calls pendingSize_ stays below 32. After 20 bytes, a call with 50 uses 12 to complete
// the waiting stripe, takes 32 straight from the input and leaves 6 pending.
void FileFingerprint::Update(const void* bytes, size_t size) {
    const auto* input = static_cast<const uint8_t*>(bytes);
    totalBytes_ += size;
    if (pendingSize_ > 0) {
        const size_t taken = std::min(size, pending_.size() - pendingSize_);
        std::memcpy(pending_.data() + pendingSize_, input, taken);
        pendingSize_ += taken;
        input += taken;
        size -= taken;
        // Still short means the input is used up. Going on would set pendingSize_ to 0 below and
        // lose the waiting bytes.
        if (pendingSize_ < pending_.size()) return;
        Stripe(pending_.data());
        pendingSize_ = 0;
    }
    for (; size >= pending_.size(); input += pending_.size(), size -= pending_.size()) Stripe(input);
    std::memcpy(pending_.data(), input, size);
    pendingSize_ = size;
}

std::string FileFingerprint::FinishHex() {
    uint64_t merged = RotateLeft(lanes_[0], 1) + RotateLeft(lanes_[1], 7) + RotateLeft(lanes_[2], 12) +
                      RotateLeft(lanes_[3], 18);
    for (const uint64_t lane : lanes_) merged = (merged ^ Round(0, lane)) * kPrime1 + kPrime4;
    merged += totalBytes_;
    // The tail, a byte at a time: at most 31 of them.
    for (size_t i = 0; i < pendingSize_; ++i) merged = RotateLeft(merged ^ (pending_[i] * kPrime3), 11) * kPrime1;
    merged = Mix(merged);
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex(16, '0');
    // Fills from the right, so leading zeros stay and the text has 16 digits for every value.
    for (int i = 15; i >= 0; --i, merged >>= 4) hex[static_cast<size_t>(i)] = kDigits[merged & 0xf];
    return hex;
}

}  // namespace upgrade
