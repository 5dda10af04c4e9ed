#include "soap/xerces/SurrogatePairs.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace {

constexpr uint32_t kBeyondUnicode = 0x110000;

// A character reference read where a text has "&#".
struct Reference {
    uint32_t value = 0;         // kBeyondUnicode stands for every larger value
    const char* end = nullptr;  // one past its ';'; null when no reference starts there
};

int digitValue(char c, bool hex)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (hex && c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (hex && c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

Reference readReference(const char* p)
{
    Reference reference;
    if (p[0] != '&' || p[1] != '#') return reference;
    const char* q = p + 2;
    const bool hex = *q == 'x';  // XML writes no "&#X"
    if (hex) ++q;
    const char* digits = q;
    uint32_t value = 0;
    for (int digit; (digit = digitValue(*q, hex)) >= 0; ++q)
        value = std::min<uint32_t>(value * (hex ? 16 : 10) + static_cast<uint32_t>(digit), kBeyondUnicode);
    if (q == digits || *q != ';') return reference;
    reference.value = value;
    reference.end = q + 1;
    return reference;
}

// The first c at or after p, or the text's terminating NUL: one pass finds either.
const char* findOrEnd(const char* p, char c)
{
#if defined(__GLIBC__)
    return strchrnul(p, c);
#else
    const char set[] = {c, 0};
    return p + std::strcspn(p, set);
#endif
}

// The first "&#" at or after from, found by its '#': the '&' of other references is
// everywhere in a payload carried in an envelope ("&lt;"), the '#' is rare in any text.
// Without one, the text's terminating NUL: a text without references is read once, which
// finds its end too.
const char* findReferenceStartOrEnd(const char* from)
{
    const char* hash = findOrEnd(from, '#');
    for (; *hash; hash = findOrEnd(hash + 1, '#'))
        if (hash > from && hash[-1] == '&') return hash - 1;
    return hash;
}

// A high-surrogate reference and the low-surrogate reference right after it.
struct SurrogatePair {
    uint32_t character = 0;
    const char* end = nullptr;  // one past the second reference; null when p starts no pair
};

SurrogatePair readSurrogatePair(const char* p)
{
    SurrogatePair pair;
    const Reference high = readReference(p);
    if (!high.end || high.value < 0xD800 || high.value > 0xDBFF) return pair;
    const Reference low = readReference(high.end);
    if (!low.end || low.value < 0xDC00 || low.value > 0xDFFF) return pair;
    pair.character = 0x10000 + ((high.value - 0xD800) << 10) + (low.value - 0xDC00);
    pair.end = low.end;
    return pair;
}

void appendHexReference(std::string& out, uint32_t character)
{
    static const char kHex[] = "0123456789ABCDEF";
    char digits[8];
    int count = 0;
    do {
        digits[count++] = kHex[character % 16];
        character /= 16;
    } while (character);
    out += "&#x";
    while (count) out += digits[--count];
    out += ';';
}

// The parts of a text whose content is text and not markup: comments, CDATA sections and
// processing instructions. Positions are asked about in increasing order, and the text
// before each is looked at only once.
class LiteralSections {
public:
    explicit LiteralSections(const char* text) : mNext(text) {}

    // Null when `at` lies outside every such part; otherwise where the part that holds it
    // ends (one past its terminator, or the text's end when it has none).
    const char* endOfPartHolding(const char* at)
    {
        struct Part {
            const char* opener;
            const char* closer;
        };
        static const Part kParts[] = {{"<!--", "-->"}, {"<![CDATA[", "]]>"}, {"<?", "?>"}};
        while (mNext < at) {
            const char* open =
                static_cast<const char*>(std::memchr(mNext, '<', static_cast<size_t>(at - mNext)));
            if (!open) break;
            const Part* part = std::find_if(std::begin(kParts), std::end(kParts), [open](const Part& p) {
                return std::strncmp(open, p.opener, std::strlen(p.opener)) == 0;
            });
            if (part == std::end(kParts)) {
                mNext = open + 1;
                continue;
            }
            const char* close = std::strstr(open + std::strlen(part->opener), part->closer);
            mNext = close ? close + std::strlen(part->closer) : open + std::strlen(open);
            if (mNext > at) return mNext;
        }
        mNext = at;
        return nullptr;
    }

private:
    const char* mNext;  // the text before it has been looked at
};

}  // namespace

const char* joinSurrogatePairReferences(const char* text, std::string& copy, size_t* length)
{
    if (length) *length = 0;
    if (!text) return text;
    LiteralSections literal(text);
    const char* copied = nullptr;  // the text before it is in copy; null until a pair is found
    const char* p = findReferenceStartOrEnd(text);
    for (; *p; p = findReferenceStartOrEnd(p)) {
        const SurrogatePair pair = readSurrogatePair(p);
        if (!pair.end) {
            ++p;
            continue;
        }
        if (const char* after = literal.endOfPartHolding(p)) {
            p = after;
            continue;
        }
        if (!copied) {
            copy.clear();
            copy.reserve(static_cast<size_t>(p - text) + std::strlen(p));
            copied = text;
        }
        copy.append(copied, p);
        appendHexReference(copy, pair.character);
        p = copied = pair.end;
    }
    const char* const end = p;
    if (!copied) {
        if (length) *length = static_cast<size_t>(end - text);
        return text;
    }
    copy.append(copied, end);
    if (length) *length = copy.size();
    return copy.c_str();
}
