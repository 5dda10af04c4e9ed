#include "codec/CBase64Coder.h"

#include "platform/platform.h"

#include <array>
#include <cstring>
#include <limits>
#include <new>

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr unsigned char kPadMark = 0xFF;
constexpr unsigned char kOtherMark = 0xFE;
constexpr uint32_t kGrowStep = 4096;

// Character code to 6-bit value, kPadMark for "=", kOtherMark for anything else. The top
// bit of the code is ignored, so 0xD1 decodes like "Q".
constexpr std::array<unsigned char, 256> makeDecodingTable()
{
    std::array<unsigned char, 256> table{};
    for (auto& entry : table) entry = kOtherMark;
    for (unsigned value = 0; value < 64; ++value) {
        const auto c = static_cast<unsigned char>(kAlphabet[value]);
        table[c] = table[c | 0x80] = static_cast<unsigned char>(value);
    }
    table['='] = table['=' | 0x80] = kPadMark;
    return table;
}
constexpr auto kDecode = makeDecodingTable();

// The same values pre-shifted into their place of a 24-bit group, so that four lookups
// OR-ed together give the group's three bytes; a mark sets bit 31 instead.
constexpr uint32_t kNotAValue = 0x80000000u;
constexpr std::array<uint32_t, 256> makeShiftedTable(unsigned shift)
{
    std::array<uint32_t, 256> table{};
    for (unsigned c = 0; c < 256; ++c)
        table[c] = kDecode[c] < 64 ? uint32_t{kDecode[c]} << shift : kNotAValue;
    return table;
}
constexpr auto kPlace0 = makeShiftedTable(18);
constexpr auto kPlace1 = makeShiftedTable(12);
constexpr auto kPlace2 = makeShiftedTable(6);
constexpr auto kPlace3 = makeShiftedTable(0);

constexpr bool isSkipped(unsigned char c) { return (c >= 7 && c <= 13) || c == 32; }

// True when some byte of the word is below 33, the only place a skipped character can be.
inline bool mayHoldSkipped(uint64_t word)
{
    constexpr uint64_t kOnes = 0x0101010101010101ull;
    return ((word - kOnes * 33) & ~word & (kOnes * 0x80)) != 0;
}

void joinValues(unsigned char* bytes, const unsigned char* values)
{
    bytes[0] = static_cast<unsigned char>((values[0] << 2) | ((values[1] >> 4) & 0x03));
    bytes[1] = static_cast<unsigned char>((values[1] << 4) | ((values[2] >> 2) & 0x0F));
    bytes[2] = static_cast<unsigned char>((values[2] << 6) | (values[3] & 0x3F));
}

// Writes the eight bytes of word at out, most significant first.
inline void storeBigEndian(unsigned char* out, uint64_t word)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    word = __builtin_bswap64(word);
#elif !defined(__BYTE_ORDER__) || __BYTE_ORDER__ != __ORDER_BIG_ENDIAN__
#  error "unknown byte order"
#endif
    std::memcpy(out, &word, 8);
}

// Decodes one group of four characters to out (three bytes written); returns the bytes it
// carries. "=" in the third and fourth place counts as 0, elsewhere a mark joins as it is;
// only the characters other than "=" carry.
unsigned decodeGroupOfFour(const unsigned char* in, unsigned char* out)
{
    const uint32_t bits = kPlace0[in[0]] | kPlace1[in[1]] | kPlace2[in[2]] | kPlace3[in[3]];
    if (bits < kNotAValue) {
        out[0] = static_cast<unsigned char>(bits >> 16);
        out[1] = static_cast<unsigned char>(bits >> 8);
        out[2] = static_cast<unsigned char>(bits);
        return 3;
    }
    unsigned char values[4];
    unsigned carried = 0;
    for (unsigned p = 0; p < 4; ++p) {
        const unsigned char v = kDecode[in[p]];
        values[p] = (v == kPadMark && p >= 2) ? 0 : v;
        carried += v != kPadMark;
    }
    joinValues(out, values);
    return 6 * carried / 8;
}

// One to three characters left over: missing places and every "=" count as 0. Returns
// the bytes they carry.
unsigned decodeLastGroup(const unsigned char* in, unsigned count, unsigned char* out)
{
    unsigned char values[4] = {0, 0, 0, 0};
    unsigned carried = 0;
    for (unsigned p = 0; p < count; ++p) {
        const unsigned char v = kDecode[in[p]];
        values[p] = v == kPadMark ? 0 : v;
        carried += v != kPadMark;
    }
    joinValues(out, values);
    return 6 * carried / 8;
}

struct Filtered {
    uint32_t kept;     // characters kept
    uint32_t decoded;  // bytes decoded from them
};

// Filters the characters of text that are not skipped and decodes them in the same pass:
// the result is that of filtering everything first and then decoding the kept text in
// groups of four. kept, when given, receives the kept characters (room for length bytes);
// out, when given, the decoded bytes (room for base64DecodingRoom(length) bytes: it writes
// up to two bytes past the decoded data).
Filtered filterAndDecode(const unsigned char* text, uint32_t length, unsigned char* kept, unsigned char* out)
{
    unsigned char group[4];
    uint32_t k = 0;
    uint32_t size = 0;
    uint32_t i = 0;
    while (i < length) {
        // On a group boundary, eight characters without a skipped one are kept as a word
        // and, when all are alphabet characters, decoded as two groups into six bytes.
        if (k % 4 == 0 && length - i >= 8) {
            uint64_t word;
            std::memcpy(&word, text + i, 8);
            if (!mayHoldSkipped(word)) {
                if (!out) {
                    std::memcpy(kept + k, &word, 8);
                    k += 8;
                    i += 8;
                    continue;
                }
                const uint64_t a =
                    kPlace0[text[i]] | kPlace1[text[i + 1]] | kPlace2[text[i + 2]] | kPlace3[text[i + 3]];
                const uint64_t b =
                    kPlace0[text[i + 4]] | kPlace1[text[i + 5]] | kPlace2[text[i + 6]] | kPlace3[text[i + 7]];
                if ((a | b) < kNotAValue) {
                    if (kept) std::memcpy(kept + k, &word, 8);
                    storeBigEndian(out + size, a << 40 | b << 16);
                    k += 8;
                    i += 8;
                    size += 6;
                    continue;
                }
            }
        }
        const unsigned char c = text[i++];
        if (isSkipped(c)) continue;
        if (kept) kept[k] = c;
        group[k % 4] = c;
        ++k;
        if (out && k % 4 == 0) size += decodeGroupOfFour(group, out + size);
    }
    if (out && k % 4 != 0) size += decodeLastGroup(group, k % 4, out + size);
    return {k, size};
}

// A new block of size bytes that its user writes whole at once: the system is asked to
// back it with large pages, where it can, which makes a large fresh buffer cost a few page
// faults in place of one per 4 KiB.
unsigned char* newWrittenBlock(size_t size)
{
    auto* block = new unsigned char[size];
    platform::adviseWrittenWhole(block, size);
    return block;
}

uint32_t checkedCount(size_t n)
{
    if (n > std::numeric_limits<uint32_t>::max()) throw std::bad_alloc();
    return static_cast<uint32_t>(n);
}

}  // namespace

uint64_t base64DecodingRoom(uint32_t length) { return uint64_t{length} / 4 * 3 + 3; }

std::unique_ptr<unsigned char[]> base64DecodingBuffer(uint32_t length)
{
    return std::unique_ptr<unsigned char[]>(newWrittenBlock(static_cast<size_t>(base64DecodingRoom(length))));
}

uint32_t base64DecodeInto(const char* text, uint32_t length, unsigned char* out)
{
    return filterAndDecode(reinterpret_cast<const unsigned char*>(text), length, nullptr, out).decoded;
}

std::optional<uint32_t> base64BufferCapacity(uint64_t needed)
{
    const uint64_t capacity = (needed / kGrowStep + 1) * kGrowStep;
    if (capacity > std::numeric_limits<uint32_t>::max()) return std::nullopt;
    return static_cast<uint32_t>(capacity);
}

void CBase64Coder::Buffer::grow(uint32_t n)
{
    if (capacity >= n) return;
    delete[] data;
    data = nullptr;
    capacity = 0;
    size = 0;
    const auto newCapacity = base64BufferCapacity(n);
    if (!newCapacity) throw std::bad_alloc();
    data = newWrittenBlock(*newCapacity);
    capacity = *newCapacity;
}

void CBase64Coder::Buffer::zeroFrom(uint32_t from)
{
    if (data) std::memset(data + from, 0, capacity - from);
}

CBase64Coder::~CBase64Coder()
{
    delete[] mPlain.data;
    delete[] mEncoded.data;
}

void CBase64Coder::EncodeString(const char* text)
{
    if (!text) return;
    Encode(reinterpret_cast<const unsigned char*>(text), checkedCount(std::strlen(text)));
}

void CBase64Coder::Encode(const unsigned char* data, uint32_t size)
{
    LoadPlain(data, size);
    // Twice the input is room enough for 4 characters per 3 bytes and the final NUL;
    // computed in 64 bits, so a size above 2 GiB fails instead of wrapping.
    const uint64_t needed = uint64_t{size} * 2;
    if (needed > std::numeric_limits<uint32_t>::max()) throw std::bad_alloc();
    ReserveEncoded(static_cast<uint32_t>(needed));
    const unsigned char* in = mPlain.data;
    char* out = reinterpret_cast<char*>(mEncoded.data);
    uint32_t done = 0;
    for (; size - done >= 3; done += 3) {
        Base64Group group{{in[done], in[done + 1], in[done + 2], 0}, 3};
        EncodeGroup(group, out + mEncoded.size);
        mEncoded.size += 4;
    }
    if (done < size) {
        const uint32_t left = size - done;
        const unsigned char second = left > 1 ? in[done + 1] : 0;
        Base64Group group{{in[done], second, 0, 0}, static_cast<unsigned char>(left)};
        EncodeGroup(group, out + mEncoded.size);
        mEncoded.size += 4;
    }
}

void CBase64Coder::DecodeString(const char* text)
{
    if (!text) return;
    Decode(text, checkedCount(std::strlen(text)));
}

void CBase64Coder::Decode(const char* text, uint32_t length)
{
    mEncoded.grow(length);
    mPlain.grow(length);
    const Filtered done =
        filterAndDecode(reinterpret_cast<const unsigned char*>(text), length, mEncoded.data, mPlain.data);
    mEncoded.size = done.kept;
    mEncoded.zeroFrom(done.kept);
    mPlain.size = done.decoded;
    // Also clears what the last group wrote past the data.
    mPlain.zeroFrom(done.decoded);
}

const unsigned char* CBase64Coder::GetPlainData() const { return mPlain.data; }
const char* CBase64Coder::GetEncodedText() const { return reinterpret_cast<const char*>(mEncoded.data); }
uint32_t CBase64Coder::GetPlainSize() const { return mPlain.size; }
uint32_t CBase64Coder::GetEncodedSize() const { return mEncoded.size; }

void CBase64Coder::ReserveEncoded(uint32_t n)
{
    mEncoded.grow(n);
    mEncoded.zeroFrom(0);
    mEncoded.size = 0;
}

void CBase64Coder::ReservePlain(uint32_t n)
{
    mPlain.grow(n);
    mPlain.zeroFrom(0);
    mPlain.size = 0;
}

void CBase64Coder::LoadEncoded(const char* text, uint32_t length)
{
    // Same result as zeroing the whole buffer first, without writing the kept part twice.
    mEncoded.grow(length);
    mEncoded.size =
        filterAndDecode(reinterpret_cast<const unsigned char*>(text), length, mEncoded.data, nullptr).kept;
    mEncoded.zeroFrom(mEncoded.size);
}

void CBase64Coder::LoadPlain(const unsigned char* data, uint32_t size)
{
    mPlain.grow(size);
    if (size) std::memmove(mPlain.data, data, size);
    mPlain.size = size;
    mPlain.zeroFrom(size);
}

void CBase64Coder::EncodeGroup(const Base64Group& group, char* out) const
{
    unsigned char values[4];
    SplitGroup(values, group.value);
    for (int p = 0; p < 4; ++p) out[p] = kAlphabet[values[p]];
    if (group.count == 1) out[2] = '=';
    if (group.count <= 2) out[3] = '=';
}

void CBase64Coder::DecodeGroup(const Base64Group& group, unsigned char* out) const
{
    JoinGroup(out, group.value);
}

void CBase64Coder::SplitGroup(unsigned char* values, const unsigned char* bytes) const
{
    values[0] = static_cast<unsigned char>(bytes[0] >> 2);
    values[1] = static_cast<unsigned char>(((bytes[0] << 4) | (bytes[1] >> 4)) & 0x3F);
    values[2] = static_cast<unsigned char>(((bytes[1] << 2) | (bytes[2] >> 6)) & 0x3F);
    values[3] = static_cast<unsigned char>(bytes[2] & 0x3F);
}

void CBase64Coder::JoinGroup(unsigned char* bytes, const unsigned char* values) const
{
    joinValues(bytes, values);
}

bool CBase64Coder::IsSkippedChar(unsigned char c) const { return isSkipped(c); }
