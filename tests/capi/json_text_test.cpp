// The JSON writer's texts against nlohmann::json's escaping with U+FFFD replacement, which
// the writer took over: every kind of escape and every shape of bad UTF-8, and random bytes;
// and the text in pieces, as a sink takes it.
#include <vavezova/QVObjectJson.h>

#include <vavezova/QVSerDesSoapData.h>

#include <qkhost/QKObject.h>
#include <qkhost/QKString.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

std::string expectedString(const std::string& text)
{
    return "{\n  \"kind\": \"string\",\n  \"text\": "
           + nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace) + "\n}";
}

TEST(JsonTextTest, EscapesAndBadUtf8AsTheJsonLibraryWritesThem)
{
    const char* const cases[] = {
        "",
        "plain",
        "quote \" backslash \\ slash /",
        "\b\f\n\r\t",
        "\x01\x1f\x7f",
        "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x98\x80",  // 2, 3 and 4 bytes
        "\xc0\xaf",                                   // overlong
        "\xe0\x80\xaf",                               // overlong, 3 bytes
        "\xed\xa0\x80",                               // surrogate
        "\xf4\x90\x80\x80",                           // past U+10FFFF
        "\xf5\x80",                                   // no lead byte
        "\x80\xbf",                                   // stray continuations
        "\xe2\x82",                                   // cut at the end
        "\xe2\x82x",                                  // cut by ASCII, which is read again
        "\xe2\x82\xe2\x82\xac",                       // cut by a lead byte, read again
        "\xf0\x9f\x98",
        "\xf0\x9f\x98\"",
        "\xc3",
        "a\xffz",
    };
    for (const char* text : cases) {
        const QKString string(text);
        EXPECT_EQ(QVObjectJson::write(&string), expectedString(text)) << testing::PrintToString(text);
    }
}

TEST(JsonTextTest, RandomBytesAsTheJsonLibraryWritesThem)
{
    std::mt19937 random(1);
    // Bytes from a small alphabet of every class: ASCII, escapes, continuations, leads.
    const unsigned char alphabet[] = {'a',  '"',  '\\', '\n', 0x01, 0x7f, 0x80, 0x8f, 0x90, 0x9f, 0xa0, 0xbf,
                                      0xc0, 0xc2, 0xdf, 0xe0, 0xe1, 0xed, 0xef, 0xf0, 0xf1, 0xf4, 0xf5, 0xff};
    std::uniform_int_distribution<size_t> pick(0, sizeof alphabet - 1);
    std::uniform_int_distribution<int> length(1, 12);
    for (int round = 0; round < 20000; ++round) {
        std::string text;
        for (int i = length(random); i > 0; --i) text += static_cast<char>(alphabet[pick(random)]);
        const QKString string(text.c_str());
        ASSERT_EQ(QVObjectJson::write(&string), expectedString(text)) << testing::PrintToString(text);
    }
}

// The pieces handed to a sink make the whole text, each of about 64 KB; a sink that
// refuses a piece is not called again.
TEST(JsonTextTest, PiecesMakeTheWholeText)
{
    std::string payload = "<list>";
    for (int i = 0; i < 20000; ++i) payload += "<string>item</string>";
    payload += "</list>";
    QVSerDesSoapData decoder;
    const std::unique_ptr<QKObject> tree(decoder.deserializeData(payload.c_str(), false));
    ASSERT_NE(tree, nullptr);

    struct Pieces {
        std::vector<std::string> taken;
        size_t refuseFrom;  // the first piece refused
    };
    const QVObjectJson::Sink sink = [](void* context, std::string_view piece) {
        Pieces& pieces = *static_cast<Pieces*>(context);
        pieces.taken.emplace_back(piece);
        return pieces.taken.size() < pieces.refuseFrom;
    };
    const std::string whole = QVObjectJson::write(tree.get());

    Pieces all{{}, SIZE_MAX};
    EXPECT_TRUE(QVObjectJson::write(tree.get(), sink, &all));
    std::string joined;
    for (const std::string& piece : all.taken) {
        EXPECT_LE(piece.size(), 65536u + 64u);
        joined += piece;
    }
    EXPECT_EQ(joined, whole);
    EXPECT_GT(all.taken.size(), 3u);

    Pieces refused{{}, 2};
    EXPECT_FALSE(QVObjectJson::write(tree.get(), sink, &refused));
    EXPECT_EQ(refused.taken.size(), 2u);
}

}  // namespace
