#include "soap/LocalTextStack.h"

#include <xercesc/util/XMLString.hpp>

#include <algorithm>
#include <cstring>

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

// The 4 bytes of the character that a high and a low surrogate encode.
char* writePair(XMLCh high, XMLCh low, char* out)
{
    const uint32_t point = 0x10000 + ((uint32_t(high) - kHighFirst) << 10) + (low - kLowFirst);
    *out++ = static_cast<char>(0xF0 | (point >> 18));
    *out++ = static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    *out++ = static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    *out++ = static_cast<char>(0x80 | (point & 0x3F));
    return out;
}

// Converts chars to UTF-8 at out, which has room for 3 bytes per character; pendingHigh
// carries a high surrogate that ends one piece of a text over to the next. Returns the end.
char* toUtf8(const XMLCh* chars, XMLSize_t length, XMLCh& pendingHigh, char* out)
{
    const XMLCh* const end = chars + length;
    if (pendingHigh && chars != end) {
        if (isLow(*chars))
            out = writePair(pendingHigh, *chars++, out);
        else
            out = writeReplacement(out);
        pendingHigh = 0;
    }
    while (chars != end) {
        // Runs of ASCII, by far the most common text, go four characters at a time.
        for (; end - chars >= 4 && (chars[0] | chars[1] | chars[2] | chars[3]) < 0x80; chars += 4, out += 4) {
            out[0] = static_cast<char>(chars[0]);
            out[1] = static_cast<char>(chars[1]);
            out[2] = static_cast<char>(chars[2]);
            out[3] = static_cast<char>(chars[3]);
        }
        if (chars == end) break;
        const XMLCh c = *chars++;
        if (c < 0x80) {
            *out++ = static_cast<char>(c);
        } else if (c < 0x800) {
            *out++ = static_cast<char>(0xC0 | (c >> 6));
            *out++ = static_cast<char>(0x80 | (c & 0x3F));
        } else if (isHigh(c)) {
            if (chars == end)
                pendingHigh = c;
            else if (isLow(*chars))
                out = writePair(c, *chars++, out);
            else
                out = writeReplacement(out);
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

// True when XMLString::transcode writes UTF-8 as toUtf8 does, lone surrogates included.
bool localCodePageIsUtf8()
{
    static const XMLCh probe[] = {'a', 0x7F, 0x80, 0xE9, 0x7FF, 0x800, 0x20AC, 0xFFFD, 0xFFFF,
                                  0xD800, 0xDC00, 0xDBFF, 0xDFFF, 0xD83D, 0xDE00,  // pairs
                                  0xDC00, 'b', 0xD800, 'c', 0xD800, 0xD800, 0xDC00, 0xD800, 0};
    char* local = XMLString::transcode(probe);
    char expected[4 * (sizeof probe / sizeof probe[0])];
    XMLCh pendingHigh = 0;
    char* end = toUtf8(probe, XMLString::stringLen(probe), pendingHigh, expected);
    if (pendingHigh) end = writeReplacement(end);
    *end = 0;
    const bool same = local && std::strcmp(local, expected) == 0;
    XMLString::release(&local);
    return same;
}

} // namespace

LocalTextStack::LocalTextStack(size_t capacityHint) : mUtf8(localCodePageIsUtf8())
{
    if (capacityHint) reserve(capacityHint);
}

char* LocalTextStack::reserve(size_t count)
{
    if (mCapacity - mSize < count) grow(count);
    return mBytes.get() + mSize;
}

void LocalTextStack::grow(size_t count)
{
    // Growing by half keeps a large text's old and new blocks within 2.5 times its size.
    const size_t capacity = std::max({mCapacity + mCapacity / 2, mSize + count, size_t{256}});
    std::unique_ptr<char[]> bytes(new char[capacity]);
    if (mSize) std::memcpy(bytes.get(), mBytes.get(), mSize);
    mBytes = std::move(bytes);
    mCapacity = capacity;
}

LocalTextStack::Mark LocalTextStack::open()
{
    const Mark mark = mSize;
    *reserve(1) = 1;
    ++mSize;
    mPendingHigh = 0;
    mUtf16Size = 0;
    return mark;
}

void LocalTextStack::append(const XMLCh* chars, XMLSize_t length)
{
    if (mUtf8) {
        appendUtf8(chars, length);
        return;
    }
    std::memcpy(reserveUtf16(length), chars, length * sizeof(XMLCh));
    mUtf16Size += length;
}

XMLCh* LocalTextStack::reserveUtf16(size_t count)
{
    // One more for the terminator that close writes.
    if (mUtf16Capacity - mUtf16Size <= count) {
        const size_t capacity = std::max({mUtf16Capacity * 2, mUtf16Size + count + 1, size_t{128}});
        std::unique_ptr<XMLCh[]> utf16(new XMLCh[capacity]);
        if (mUtf16Size) std::memcpy(utf16.get(), mUtf16.get(), mUtf16Size * sizeof(XMLCh));
        mUtf16 = std::move(utf16);
        mUtf16Capacity = capacity;
    }
    return mUtf16.get() + mUtf16Size;
}

void LocalTextStack::appendUtf8(const XMLCh* chars, XMLSize_t length)
{
    // At most 3 bytes per character: a pair's 4 bytes come from 2 characters, and a
    // replacement written for a pending surrogate takes the room of the surrogate.
    char* out = reserve(3 * (length + 1));
    mSize = static_cast<size_t>(toUtf8(chars, length, mPendingHigh, out) - mBytes.get());
}

void LocalTextStack::close()
{
    if (mUtf8) {
        char* out = reserve(4);
        if (mPendingHigh) out = writeReplacement(out);
        mPendingHigh = 0;
        *out++ = 0;
        mSize = static_cast<size_t>(out - mBytes.get());
        return;
    }
    *reserveUtf16(0) = 0;
    char* local = XMLString::transcode(mUtf16.get());
    const size_t length = local ? std::strlen(local) : 0;
    char* out = reserve(length + 1);
    if (local) std::memcpy(out, local, length);
    out[length] = 0;
    // The text's first byte says whether the transcoder gave anything.
    mBytes[mSize - 1] = local ? 1 : 0;
    mSize += length + 1;
    XMLString::release(&local);
}

const char* LocalTextStack::text(Mark mark) const { return mBytes[mark] ? mBytes.get() + mark + 1 : nullptr; }
