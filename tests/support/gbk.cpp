/*
 * Converts whole strings between UTF-8 and GBK with one iconv helper that throws on a text it
 * cannot convert, which Gbk passes on to the caller while Utf8 falls back to the unconverted
 * bytes.
 */
#include "tests/support/gbk.h"

#include <iconv.h>

#include <stdexcept>

namespace testing_db {
namespace {

std::string Convert(std::string_view text, const char* to, const char* from) {
    iconv_t converter = iconv_open(to, from);
    if (converter == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv cannot convert to GBK");
    // iconv is called once for the whole text, so the buffer must hold the full result: a shortage
    // would count as a failed conversion. The unused tail is cut off below.
    std::string out(text.size() * 4 + 4, '\0');
    char* in = const_cast<char*>(text.data());
    size_t inLeft = text.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    const size_t result = iconv(converter, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(converter);
    if (result == static_cast<size_t>(-1)) throw std::runtime_error("text not convertible: " + std::string(text));
    out.resize(out.size() - outLeft);
    return out;
}

}  // namespace

std::string Gbk(std::string_view utf8) { return Convert(utf8, "GBK", "UTF-8"); }

std::string Utf8(std::string_view gbk) {
    try {
        return Convert(gbk, "UTF-8", "GBK");
    } catch (const std::runtime_error&) {
        return std::string(gbk);
    }
}

}  // namespace testing_db
