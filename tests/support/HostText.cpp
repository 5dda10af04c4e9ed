#include "support/HostText.h"

#include <cstdint>

namespace test_support {
namespace {

// Code page 1252 at 0x80 to 0x9F (0 where it has no character); elsewhere it is Latin-1.
const char32_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char windows1252(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
    for (int i = 0; i < 32; ++i)
        if (kWindows1252High[i] == c) return static_cast<char>(0x80 + i);
    return '?';
}

// The code point that starts at utf8[at] (well-formed UTF-8 assumed); at moves past it.
char32_t nextCodePoint(const std::string& utf8, std::size_t& at)
{
    const unsigned char lead = static_cast<unsigned char>(utf8[at++]);
    const int more = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
    char32_t c = more == 0 ? lead : lead & (0x3F >> more);
    for (int i = 0; i < more && at < utf8.size(); ++i)
        c = (c << 6) | (static_cast<unsigned char>(utf8[at++]) & 0x3F);
    return c;
}

}  // namespace

std::string hostText(const std::string& utf8)
{
#if defined(_WIN32)
    std::string text;
    for (std::size_t at = 0; at < utf8.size();) {
        const char32_t c = nextCodePoint(utf8, at);
        text += c > 0xFFFF ? "??" : std::string(1, windows1252(c));
    }
    return text;
#else
    return utf8;
#endif
}

}  // namespace test_support
