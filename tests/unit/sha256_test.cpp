// The backup's checksum: the published test vectors, the lengths at which
// the padding takes one block or two, and any split of the input across
// Update calls.
#include <gtest/gtest.h>

#include <string>

#include "driver/sha256.h"

namespace {

std::string Digest(const std::string& text) {
    upgrade::Sha256 sha;
    sha.Update(text.data(), text.size());
    return sha.FinishHex();
}

TEST(Sha256Test, KnownDigests) {
    struct Case {
        std::string input;
        const char* digest;
    };
    const Case cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrst"
         "nopqrstu",
         "cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        // 55 bytes leave room for the padding in their block, 56 do not;
        // 64 and 120 end on and just short of a block's end.
        {std::string(55, 'x'), "d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072"},
        {std::string(56, 'x'), "04c26261370ee7541549d16dee320c723e3fd14671e66a099afe0a377c16888e"},
        {std::string(63, 'x'), "75220b47218278e656f2013bb8f0c455a25eaf01e86c64924e9d48d89776d6f2"},
        {std::string(64, 'x'), "7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c"},
        {std::string(119, 'x'), "000b48d4edf0fa7bee3c6236ecd2785baa5db4eeb8bb54341b029e0d9fa5fb0c"},
        {std::string(120, 'x'), "13f05a0b594787f5ecd315edc96141bd3243203d1b7d4f0836f37308b276ba98"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Digest(c.input), c.digest) << c.input.size() << " bytes: " << c.input.substr(0, 60);
    }
}

TEST(Sha256Test, AnySplitAcrossUpdatesGivesTheSameDigest) {
    // The bytes 0 to 199.
    std::string text(200, '\0');
    for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<char>(i);
    const char* const expected = "1901da1c9f699b48f6b2636e65cbf73abf99d0441ef67f5c540a42f7051dec6f";
    for (size_t first = 0; first <= text.size(); ++first) {
        for (size_t second = first; second <= text.size(); ++second) {
            upgrade::Sha256 sha;
            sha.Update(text.data(), first);
            sha.Update(text.data() + first, second - first);
            sha.Update(text.data() + second, text.size() - second);
            ASSERT_EQ(sha.FinishHex(), expected) << "split at " << first << " and " << second;
        }
    }
}

}  // namespace
