/*
 * Converts UTF-8 text to GBK through iconv in a single call and throws when the text cannot be
 * converted.
 */
#include "bench/gbk_text.h"

#include <iconv.h>

#include <stdexcept>

namespace bench {

std::string Gbk(std::string_view utf8) {
    iconv_t converter = iconv_open("GBK", "UTF-8");
    if (converter == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error("iconv cannot convert to GBK");
    // Ample room: GBK needs at most two bytes a character; the unused tail is cut off below.
    std::string out(utf8.size() * 2 + 4, '\0');
    char* in = const_cast<char*>(utf8.data());
    size_t inLeft = utf8.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    const size_t result = iconv(converter, &in, &inLeft, &outPtr, &outLeft);
    iconv_close(converter);
    if (result == static_cast<size_t>(-1)) throw std::runtime_error("text not convertible to GBK");
    out.resize(out.size() - outLeft);
    return out;
}

}  // namespace bench
