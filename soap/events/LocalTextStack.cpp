#include "soap/events/LocalTextStack.h"

#include "soap/xerces/Utf8Text.h"

#include <xercesc/util/XMLString.hpp>

#include <algorithm>
#include <cstring>

using namespace xercesc;

namespace {

// True when XMLString::transcode writes UTF-8 as writeUtf8 does, lone surrogates included.
bool localCodePageIsUtf8()
{
    static const XMLCh probe[] = {'a',    0x7F,   0x80,   0xE9,   0x7FF,  0x800,  0x20AC, 0xFFFD, 0xFFFF,
                                  0xD800, 0xDC00, 0xDBFF, 0xDFFF, 0xD83D, 0xDE00,  // pairs
                                  0xDC00, 'b',    0xD800, 'c',    0xD800, 0xD800, 0xDC00, 0xD800, 0};
    char* local = XMLString::transcode(probe);
    char expected[4 * (sizeof probe / sizeof probe[0])];
    XMLCh pendingHigh = 0;
    char* end = endUtf8(pendingHigh, writeUtf8(probe, XMLString::stringLen(probe), pendingHigh, expected));
    *end = 0;
    const bool same = local && std::strcmp(local, expected) == 0;
    XMLString::release(&local);
    return same;
}

}  // namespace

LocalTextStack::LocalTextStack(Code code, size_t capacityHint)
    : mUtf8(code == Code::Utf8 || localCodePageIsUtf8())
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
    mSize = static_cast<size_t>(writeUtf8(chars, length, mPendingHigh, out) - mBytes.get());
}

void LocalTextStack::close()
{
    if (mUtf8) {
        char* out = endUtf8(mPendingHigh, reserve(4));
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
