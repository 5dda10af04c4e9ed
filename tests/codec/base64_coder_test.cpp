// The base64 coder: round trips, the pad and leftover rules, skipped and top-bit
// characters, buffer reserve sizes and the overflow-free size computation.
#include "codec/CBase64Coder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <new>
#include <string>
#include <vector>

namespace {

// Empty input may leave the coder without a text, and a std::string must not be built from null,
// hence the "" with size 0.
std::string encoded(const std::vector<unsigned char>& bytes)
{
    CBase64Coder coder;
    coder.Encode(bytes.data(), static_cast<uint32_t>(bytes.size()));
    return std::string(coder.GetEncodedText() ? coder.GetEncodedText() : "", coder.GetEncodedSize());
}

// Copies the result out before the coder and its buffer go. With nothing decoded the pointer may
// be null, and null plus 0 is a valid empty range.
std::vector<unsigned char> decoded(const std::string& text)
{
    CBase64Coder coder;
    coder.DecodeString(text.c_str());
    const unsigned char* data = coder.GetPlainData();
    return std::vector<unsigned char>(data, data + coder.GetPlainSize());
}

std::vector<unsigned char> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

TEST(Base64Coder, RoundTripsEveryLengthUpTo64)
{
    for (uint32_t length = 0; length <= 64; ++length) {
        std::vector<unsigned char> bytes(length);
        // Gives each length its own pattern, wrapped to a byte: length 3 starts at 21, then 172,
        // then 323 - 256 = 67.
        for (uint32_t i = 0; i < length; ++i) bytes[i] = static_cast<unsigned char>(i * 151 + length * 7);
        CBase64Coder coder;
        coder.Encode(bytes.data(), length);
        ASSERT_EQ(coder.GetEncodedSize(), 4 * ((length + 2) / 3)) << length;
        if (length > 0) {
            EXPECT_EQ(coder.GetEncodedText()[coder.GetEncodedSize()], '\0') << length;
        }
        const std::string text(coder.GetEncodedText() ? coder.GetEncodedText() : "", coder.GetEncodedSize());
        // For an empty text find_last_not_of gives npos, the largest size_t, and 0 - npos - 1
        // wraps round to 0 pads.
        const size_t pads = text.size() - text.find_last_not_of('=') - 1;
        EXPECT_EQ(pads, length % 3 == 0 ? 0u : 3 - length % 3) << length;
        EXPECT_EQ(decoded(text), bytes) << length;
    }
}

TEST(Base64Coder, EncodesKnownVectors)
{
    const struct {
        const char* plain;
        const char* text;
    } cases[] = {
        {"", ""},
        {"f", "Zg=="},
        {"fo", "Zm8="},
        {"foo", "Zm9v"},
        {"foob", "Zm9vYg=="},
        {"fooba", "Zm9vYmE="},
        {"foobar", "Zm9vYmFy"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(encoded(bytesOf(c.plain)), c.text) << c.plain;
        EXPECT_EQ(decoded(c.text), bytesOf(c.plain)) << c.text;
    }
}

TEST(Base64Coder, EncodeStringStopsAtTheNul)
{
    CBase64Coder coder;
    coder.EncodeString("foobar");
    EXPECT_STREQ(coder.GetEncodedText(), "Zm9vYmFy");
    EXPECT_EQ(coder.GetPlainSize(), 6u);
}

TEST(Base64Coder, PadAndLeftoverRules)
{
    // Each carrying character brings 6 bits, and a group's total is rounded down to whole bytes:
    // QUJDQUI gives 24 / 8 = 3 and then 18 / 8 = 2, five in all.
    const struct {
        const char* text;
        size_t size;
    } cases[] = {
        {"QUJD", 3},                            // a full group carries three bytes
        {"QUI=", 2},                            // one pad: two bytes
        {"QQ==", 1},                            // two pads: one byte
        {"QUJDQUI", 5},                         // three characters left over carry two bytes
        {"QUJDQU", 4},                          // two carry one
        {"QUJDQ", 3},                           // a single one carries none
        {"QQ", 1},      {"Q", 0}, {"Q===", 0},  // "=" in the second place keeps its mark and does not carry
        {"QQ=", 1},  // a "=" in the last, short group counts as 0 and does not carry
    };
    for (const auto& c : cases) {
        const auto bytes = decoded(c.text);
        EXPECT_EQ(bytes.size(), c.size) << c.text;
    }
    EXPECT_EQ(decoded("QUJDQUI"), bytesOf("ABCAB"));
    EXPECT_EQ(decoded("QQ=="), bytesOf("A"));
}

TEST(Base64Coder, SkippedCharactersDoNotMatter)
{
    const std::string plain = "The quick brown fox jumps over the lazy dog, twice over.";
    const std::string text = encoded(bytesOf(plain));
    const char skipped[] = {7, 8, 9, 10, 11, 12, 13, 32};
    for (const char c : skipped) {
        std::string spaced;
        for (size_t i = 0; i < text.size(); ++i) {
            spaced += text[i];
            // Steps of three against groups of four move the break through every place of a group:
            // indexes 1, 4, 7 and 10 are places 1, 0, 3 and 2.
            if (i % 3 == 1) spaced += c;
        }
        EXPECT_EQ(decoded(spaced), bytesOf(plain)) << int(c);
    }
    std::string mime;  // CR LF line breaks as MIME writes them, here every 8 characters
    for (size_t i = 0; i < text.size(); i += 8) mime += text.substr(i, 8) + "\r\n";
    EXPECT_EQ(decoded(mime), bytesOf(plain));
    EXPECT_EQ(decoded(" \t\r\n"), std::vector<unsigned char>{});
}

TEST(Base64Coder, FilteredTextIsKeptInTheEncodedBuffer)
{
    CBase64Coder coder;
    coder.DecodeString("Zm9v\r\nYmFy\r\n");
    // Decoding leaves the text without its skipped characters in the encoded buffer, so 8 of the
    // 12 characters remain.
    EXPECT_STREQ(coder.GetEncodedText(), "Zm9vYmFy");
    EXPECT_EQ(coder.GetEncodedSize(), 8u);
    EXPECT_EQ(coder.GetPlainData()[coder.GetPlainSize()], 0);
}

TEST(Base64Coder, TopBitIsIgnored)
{
    const std::string text = encoded(bytesOf("top bit!"));
    std::string high = text;
    for (char& c : high) c = static_cast<char>(static_cast<unsigned char>(c) | 0x80);
    EXPECT_EQ(decoded(high), bytesOf("top bit!"));
    // 0xD1 is Q and 0xBD is = with the top bit set, so pads too are recognised after the bit is
    // dropped.
    EXPECT_EQ(decoded("\xD1\xD1\xBD\xBD"), decoded("QQ=="));
}

TEST(Base64Coder, OtherCharactersStillDecode)
{
    // Characters outside the alphabet keep their mark; decoding always completes.
    EXPECT_EQ(decoded("!!!!").size(), 3u);
    // The ! carries its 6 bits like a letter and only the pad does not: 18 bits, two bytes.
    EXPECT_EQ(decoded("QU!=").size(), 2u);
    EXPECT_EQ(decoded(std::string(10, '\x01')).size(), 7u);
}

TEST(Base64Coder, EmptyAndNullTexts)
{
    CBase64Coder fresh;
    fresh.DecodeString("");
    EXPECT_EQ(fresh.GetPlainSize(), 0u);
    EXPECT_EQ(fresh.GetPlainData(), nullptr);

    CBase64Coder used;
    used.DecodeString("Zm9vYmFy");
    const unsigned char* buffer = used.GetPlainData();
    used.DecodeString("");
    EXPECT_EQ(used.GetPlainSize(), 0u);
    // Stops the test if the buffer was replaced, since the loop below reads through the old
    // pointer.
    ASSERT_EQ(used.GetPlainData(), buffer);
    for (int i = 0; i < 4096; ++i) ASSERT_EQ(buffer[i], 0) << i;

    used.DecodeString("Zm9v");
    // Null leaves the coder as it was, with foo still held, whereas the empty text above cleared
    // it.
    used.DecodeString(nullptr);
    used.EncodeString(nullptr);
    EXPECT_EQ(used.GetPlainSize(), 3u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(used.GetPlainData())), "foo");
    EXPECT_STREQ(used.GetEncodedText(), "Zm9v");
}

TEST(Base64Coder, ReserveSizes)
{
    {
        CBase64Coder coder;
        coder.ReservePlain(0);
        EXPECT_EQ(coder.GetPlainData(), nullptr);
        coder.ReserveEncoded(0);
        EXPECT_EQ(coder.GetEncodedText(), nullptr);
    }
    // The capacity is the next multiple of 4096 above the size, never the size itself, so at least
    // one byte stays free for a closing NUL.
    EXPECT_EQ(base64BufferCapacity(1), 4096u);
    EXPECT_EQ(base64BufferCapacity(4095), 4096u);
    EXPECT_EQ(base64BufferCapacity(4096), 8192u);

    CBase64Coder fresh;
    fresh.ReservePlain(4096);  // a new coder needs more than 4096: 8192
    const unsigned char* first = fresh.GetPlainData();
    EXPECT_NE(first, nullptr);
    fresh.ReservePlain(8192);
    EXPECT_EQ(fresh.GetPlainData(), first);

    CBase64Coder coder;
    coder.ReservePlain(4095);  // capacity 4096
    const unsigned char* buffer = coder.GetPlainData();
    ASSERT_NE(buffer, nullptr);
    coder.LoadPlain(reinterpret_cast<const unsigned char*>("abc"), 3);
    coder.ReservePlain(4096);  // a capacity equal to the request is enough
    EXPECT_EQ(coder.GetPlainData(), buffer);
    coder.LoadPlain(reinterpret_cast<const unsigned char*>("abc"), 3);
    coder.ReservePlain(10);  // the buffer stays, zeroed
    EXPECT_EQ(coder.GetPlainData(), buffer);
    EXPECT_EQ(coder.GetPlainSize(), 0u);
    for (int i = 0; i < 4096; ++i) ASSERT_EQ(buffer[i], 0) << i;
}

TEST(Base64Coder, CapacityComputationNeverWraps)
{
    constexpr uint64_t kMax = std::numeric_limits<uint32_t>::max();
    EXPECT_EQ(base64BufferCapacity(0), 4096u);
    EXPECT_EQ(base64BufferCapacity(kMax - 8192), kMax + 1 - 8192);
    // The largest size that works: 2^32 - 4097 rounds up to 2^32 - 4096.
    EXPECT_EQ(base64BufferCapacity(kMax - 4096), kMax + 1 - 4096);
    // Above this the next multiple of 4096 is 2^32, which no 32-bit count can describe.
    EXPECT_FALSE(base64BufferCapacity(kMax + 1 - 4096).has_value());
    EXPECT_FALSE(base64BufferCapacity(kMax).has_value());
    // Encode reserves twice its input: 2 x 2^31 would wrap to 0 in 32 bits.
    EXPECT_FALSE(base64BufferCapacity(2 * (uint64_t{1} << 31)).has_value());
    EXPECT_FALSE(base64BufferCapacity(2 * kMax).has_value());
}

TEST(Base64Coder, UndescribableSizesFailLikeAnAllocation)
{
    // The size check comes before any byte is read, so a tiny input with a huge claimed
    // length is enough.
    const unsigned char byte = 0;
    CBase64Coder coder;
    EXPECT_THROW(coder.ReservePlain(std::numeric_limits<uint32_t>::max()), std::bad_alloc);
    // A refused reserve leaves the coder as it was, without a buffer, and the same object goes on
    // to the next calls.
    EXPECT_EQ(coder.GetPlainData(), nullptr);
    EXPECT_EQ(coder.GetPlainSize(), 0u);
    EXPECT_THROW(coder.Decode("", std::numeric_limits<uint32_t>::max()), std::bad_alloc);
    EXPECT_EQ(coder.GetEncodedText(), nullptr);
    EXPECT_THROW(coder.Encode(&byte, std::numeric_limits<uint32_t>::max()), std::bad_alloc);
}

// The decoding rules written out plainly: drop the skipped characters, then take groups of
// four, the last one shorter.
std::vector<unsigned char> referenceDecode(const std::string& text, std::string* kept)
{
    static const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    // Pads get 0xFF and other characters outside the alphabet 0xFE. The two marks must differ,
    // because 0xFE still counts as carrying and 0xFF does not.
    auto value = [](unsigned char c) -> unsigned char {
        c &= 0x7F;
        if (c == '=') return 0xFF;
        const size_t at = alphabet.find(static_cast<char>(c));
        return at == std::string::npos ? 0xFE : static_cast<unsigned char>(at);
    };
    kept->clear();
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        // Looks at the whole byte, while value drops the top bit: 0xA0, a blank with that bit set,
        // is kept and decodes as a character outside the alphabet.
        if (!((u >= 7 && u <= 13) || u == 32)) *kept += c;
    }
    std::vector<unsigned char> out;
    for (size_t i = 0; i < kept->size(); i += 4) {
        const size_t n = std::min<size_t>(4, kept->size() - i);
        unsigned char v[4] = {0, 0, 0, 0};
        unsigned carried = 0;
        for (size_t p = 0; p < n; ++p) {
            const unsigned char m = value(static_cast<unsigned char>((*kept)[i + p]));
            // A pad counts as 0 in the third or fourth place, or anywhere in a short group. In the
            // first two places of a full group its 0xFF goes into the bits, as in Q===, where it
            // still carries nothing.
            v[p] = (m == 0xFF && (p >= 2 || n < 4)) ? 0 : m;
            carried += m != 0xFF;
        }
        // The marks are wider than 6 bits; the masks and the casts to a byte cut off the excess.
        // For QQ== both values are 16, so the first byte is 64 | 1 = 65, an A.
        const unsigned char bytes[3] = {static_cast<unsigned char>((v[0] << 2) | ((v[1] >> 4) & 0x03)),
                                        static_cast<unsigned char>((v[1] << 4) | ((v[2] >> 2) & 0x0F)),
                                        static_cast<unsigned char>((v[2] << 6) | (v[3] & 0x3F))};
        // Four carrying characters give 3 bytes, three give 2, two give 1 and one gives 0, so the
        // end stays within bytes.
        out.insert(out.end(), bytes, bytes + 6 * carried / 8);
    }
    return out;
}

TEST(Base64Coder, MatchesTheRulesOnMixedTexts)
{
    // Long runs of alphabet characters broken by skipped characters, pads and other
    // characters at every alignment, so that every path of the decoder is taken.
    const std::string pieces[] = {"QUJD", "Zm9vYmFy", "+/+/", "=",    "==", "\r\n", " ",   "\t",
                                  "!",    "\x01",     "\xD1", "\xBD", "a",  "bc",   "\x0B"};
    uint32_t seed = 7;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        // The low bits of such a generator repeat after short periods, so the upper 16 are used.
        return seed >> 16;
    };
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        const int count = static_cast<int>(next() % 40);
        for (int p = 0; p < count; ++p) text += pieces[next() % 15];
        std::string kept;
        const auto expected = referenceDecode(text, &kept);
        CBase64Coder coder;
        // It also makes sure both buffers exist, which the checks at index size rely on when text
        // is empty.
        coder.DecodeString("Zm9vYmFyZm9vYmFy");  // a used coder must not leak old bytes
        coder.DecodeString(text.c_str());
        ASSERT_EQ(
            std::vector<unsigned char>(coder.GetPlainData(), coder.GetPlainData() + coder.GetPlainSize()),
            expected)
            << round;
        ASSERT_EQ(std::string(coder.GetEncodedText(), coder.GetEncodedSize()), kept) << round;
        ASSERT_EQ(coder.GetPlainData()[coder.GetPlainSize()], 0) << round;
        ASSERT_EQ(coder.GetEncodedText()[coder.GetEncodedSize()], 0) << round;
        // The archive's own decoding, into a block of just the room it asks for.
        const auto length = static_cast<uint32_t>(text.size());
        // The room depends on the length alone, before skipped characters and pads are known, so
        // it can exceed the decoded size; only the first size bytes count.
        std::vector<unsigned char> room(static_cast<size_t>(base64DecodingRoom(length)));
        const uint32_t size = base64DecodeInto(text.data(), length, room.data());
        ASSERT_EQ(std::vector<unsigned char>(room.begin(), room.begin() + size), expected) << round;
    }
}

TEST(Base64Coder, GroupOperations)
{
    CBase64Coder coder;
    const unsigned char bytes[3] = {0x4D, 0x61, 0x6E};  // "Man"
    unsigned char values[4];
    coder.SplitGroup(values, bytes);
    // 19 is 0x4D >> 2; 22 joins the low 2 bits of 0x4D (16) with the high 4 of 0x61 (6); 5 is 4 +
    // 1 in the same way; 46 is the low 6 bits of 0x6E.
    EXPECT_EQ(values[0], 19);
    EXPECT_EQ(values[1], 22);
    EXPECT_EQ(values[2], 5);
    EXPECT_EQ(values[3], 46);
    unsigned char back[3];
    coder.JoinGroup(back, values);
    EXPECT_EQ(std::string(back, back + 3), "Man");

    // EncodeGroup fills four characters; the fifth stays 0 and ends the string for the
    // comparisons.
    char out[5] = {};
    coder.EncodeGroup(Base64Group{{0x4D, 0x61, 0x6E, 0}, 3}, out);
    EXPECT_STREQ(out, "TWFu");
    // With the third byte absent its bits are 0, so the third letter is E (4) rather than F (5),
    // followed by a pad.
    coder.EncodeGroup(Base64Group{{0x4D, 0x61, 0, 0}, 2}, out);
    EXPECT_STREQ(out, "TWE=");
    coder.EncodeGroup(Base64Group{{0x4D, 0, 0, 0}, 1}, out);
    EXPECT_STREQ(out, "TQ==");

    for (int c = 0; c < 256; ++c)
        EXPECT_EQ(coder.IsSkippedChar(static_cast<unsigned char>(c)), (c >= 7 && c <= 13) || c == 32) << c;
}

}  // namespace
