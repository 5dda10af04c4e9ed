#include "soap/xerces/Utf8Text.h"

#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLString.hpp>

#include <cstdint>

#if defined(__SSE2__)
#  include <emmintrin.h>
#endif

using namespace xercesc;

namespace {

constexpr XMLCh kHighFirst = 0xD800, kLowFirst = 0xDC00, kLowLast = 0xDFFF;

bool isHigh(XMLCh c) { return c >= kHighFirst && c < kLowFirst; }
bool isLow(XMLCh c) { return c >= kLowFirst && c <= kLowLast; }

// U+FFFD, which the local code page's UTF-8 converter writes for a lone surrogate.
char* writeReplacement(char* out)
{
    *out++ = static_cast<char>(0xEF);
    *out++ = static_cast<char>(0xBF);
    *out++ = static_cast<char>(0xBD);
    return out;
}

#if defined(__SSE2__)
// Copies the run of ASCII characters that chars starts with to out, sixteen at a time (SSE2
// is at hand on every x86-64) and then eight: ASCII when no character has a bit above the
// lowest seven, then each narrowed to its byte. Returns how many it copied; what is left of
// the run is shorter than eight.
XMLSize_t copyAsciiBlocks(const XMLCh* chars, XMLSize_t length, char* out)
{
    const __m128i nonAscii = _mm_set1_epi16(static_cast<short>(0xFF80));
    const auto isAscii = [nonAscii](__m128i block) {
        return _mm_movemask_epi8(_mm_cmpeq_epi16(_mm_and_si128(block, nonAscii), _mm_setzero_si128()))
               == 0xFFFF;
    };
    XMLSize_t i = 0;
    for (; i + 16 <= length; i += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + i));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + i + 8));
        if (!isAscii(_mm_or_si128(a, b))) break;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(a, b));
    }
    if (i + 8 <= length) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chars + i));
        if (isAscii(a)) {
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(a, a));
            i += 8;
        }
    }
    return i;
}
#endif

}  // namespace

char* writeUtf8(const XMLCh* chars, XMLSize_t length, XMLCh& pendingHigh, char* out)
{
    for (XMLSize_t i = 0; i < length; ++i) {
        // Runs of ASCII, by far the most common text, go in blocks: sixteen or eight
        // characters at a time where SSE2 is at hand and the piece is long enough, then four
        // at a time, then one at a time up to the next character beyond ASCII.
        if (!pendingHigh) {
#if defined(__SSE2__)
            if (length - i >= 8) {
                const XMLSize_t copied = copyAsciiBlocks(chars + i, length - i, out);
                i += copied;
                out += copied;
            }
#endif
            for (; i + 4 <= length && (chars[i] | chars[i + 1] | chars[i + 2] | chars[i + 3]) < 0x80;
                 i += 4) {
                out[0] = static_cast<char>(chars[i]);
                out[1] = static_cast<char>(chars[i + 1]);
                out[2] = static_cast<char>(chars[i + 2]);
                out[3] = static_cast<char>(chars[i + 3]);
                out += 4;
            }
            for (; i < length && chars[i] < 0x80; ++i) *out++ = static_cast<char>(chars[i]);
            if (i == length) break;
        }
        const XMLCh c = chars[i];
        if (pendingHigh) {
            if (isLow(c)) {
                const uint32_t point =
                    0x10000 + ((uint32_t(pendingHigh) - kHighFirst) << 10) + (c - kLowFirst);
                pendingHigh = 0;
                *out++ = static_cast<char>(0xF0 | (point >> 18));
                *out++ = static_cast<char>(0x80 | ((point >> 12) & 0x3F));
                *out++ = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
                *out++ = static_cast<char>(0x80 | (point & 0x3F));
                continue;
            }
            pendingHigh = 0;
            out = writeReplacement(out);
        }
        if (c < 0x80) {
            *out++ = static_cast<char>(c);
        } else if (c < 0x800) {
            *out++ = static_cast<char>(0xC0 | (c >> 6));
            *out++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (isHigh(c)) {
            pendingHigh = c;
        } else if (isLow(c)) {
            out = writeReplacement(out);
        } else {
            *out++ = static_cast<char>(0xE0 | (c >> 12));
            *out++ = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            *out++ = static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

char* endUtf8(XMLCh& pendingHigh, char* out)
{
    if (!pendingHigh) return out;
    pendingHigh = 0;
    return writeReplacement(out);
}

char* transcodeToUtf8(const XMLCh* text)
{
    if (!text) return nullptr;
    const XMLSize_t length = XMLString::stringLen(text);
    if (length > (static_cast<XMLSize_t>(-1) - 1) / 3) throw OutOfMemoryException();
    auto* utf8 = static_cast<char*>(XMLPlatformUtils::fgMemoryManager->allocate(3 * length + 1));
    XMLCh pendingHigh = 0;
    *endUtf8(pendingHigh, writeUtf8(text, length, pendingHigh, utf8)) = 0;
    return utf8;
}
