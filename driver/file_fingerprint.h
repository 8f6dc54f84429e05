// A fast 64-bit fingerprint of a file's bytes, for telling whether the
// databases changed since a run ended: four independent multiply-rotate
// lanes over 32-byte stripes, merged and mixed at the end. Not a defence
// against a forger (the backup's copies carry SHA-256 for that); it only
// has to change when the client writes to a file, at many GB/s.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace upgrade {

class FileFingerprint {
public:
    FileFingerprint();
    void Update(const void* bytes, size_t size);
    // 16 lower-case hexadecimal digits; the object is spent.
    std::string FinishHex();

private:
    void Stripe(const uint8_t* stripe);

    std::array<uint64_t, 4> lanes_;
    std::array<uint8_t, 32> pending_{};
    size_t pendingSize_ = 0;
    uint64_t totalBytes_ = 0;
};

}  // namespace upgrade
