// The fingerprint that tells whether a database changed since a run ended:
// any split of the bytes across updates gives the same one, and a change of
// any single bit, or bytes added at the end, gives another.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "driver/file_fingerprint.h"

namespace {

std::string FingerprintOf(const std::string& bytes) {
    upgrade::FileFingerprint fingerprint;
    fingerprint.Update(bytes.data(), bytes.size());
    return fingerprint.FinishHex();
}

// 200 bytes, so that whole stripes and a tail are both there.
std::string Sample() {
    std::string bytes;
    for (int i = 0; i < 200; ++i) bytes += static_cast<char>(i * 37 + 11);
    return bytes;
}

TEST(FileFingerprintTest, AnySplitGivesTheSameFingerprint) {
    const std::string bytes = Sample();
    const std::string whole = FingerprintOf(bytes);
    EXPECT_EQ(whole.size(), 16u);
    for (size_t first = 0; first <= bytes.size(); ++first) {
        for (size_t second = first; second <= bytes.size(); second += 7) {
            upgrade::FileFingerprint split;
            split.Update(bytes.data(), first);
            split.Update(bytes.data() + first, second - first);
            split.Update(bytes.data() + second, bytes.size() - second);
            ASSERT_EQ(split.FinishHex(), whole) << first << " " << second;
        }
    }
}

TEST(FileFingerprintTest, EverySingleBitAndEveryLengthChangesIt) {
    const std::string bytes = Sample();
    std::set<std::string> seen{FingerprintOf(bytes)};
    for (size_t at = 0; at < bytes.size(); ++at) {
        for (int bit = 0; bit < 8; ++bit) {
            std::string changed = bytes;
            changed[at] = static_cast<char>(changed[at] ^ (1 << bit));
            EXPECT_TRUE(seen.insert(FingerprintOf(changed)).second) << at << " " << bit;
        }
    }
    // Zeros added or taken away, as a file that grows or is cut.
    for (size_t length = 0; length < 100; ++length) {
        EXPECT_TRUE(seen.insert(FingerprintOf(std::string(length, '\0'))).second) << length;
    }
}

}  // namespace
