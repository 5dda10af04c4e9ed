// The compressed path of the SOAP entry: payloads that arrive as the base64 text of a ZIP
// archive made by a real tool, given to deserializeData and, inside a SOAP response, to
// deserializeSoapData, with MIME line breaks, blanks, or on one line.
#include "codec_fixtures.h"

#include "soap/decode_quietly.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using namespace codec_test;

const std::string kSmallObject = "string \"Hello from a zipped payload\"\n";

std::string decodedData(const std::string& text)
{
    return decodeQuietly([&](QVSerDesSoapData& s) { return s.deserializeData(text.c_str(), true); }, "data");
}

std::string decodedResponse(const std::string& carried)
{
    const std::string text =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\"><soapenv:Body>"
        "<ns1:getLibrariesResponse xmlns:ns1=\"urn:x\">"
        + carried + "</ns1:getLibrariesResponse></soapenv:Body></soapenv:Envelope>";
    return decodeQuietly([&](QVSerDesSoapData& s) { return s.deserializeSoapData(text.c_str(), true); },
                         "response");
}

std::string carrier(const std::string& text)
{
    return "<getLibrariesReturn>" + text + "</getLibrariesReturn>";
}

// The big payload is a list of 3000 strings; its first line names it.
std::string firstLine(const std::string& rendered) { return rendered.substr(0, rendered.find('\n') + 1); }

const struct {
    const char* archive;
    std::string expected;  // the object's text, or for big.xml its first line
    bool big;
} kArchives[] = {
    {"py_deflated.zip", kSmallObject, false},  {"py_stored.zip", kSmallObject, false},
    {"py_multi.zip", kSmallObject, false},     {"zip_dir.zip", kSmallObject, false},
    {"zip_deflated.zip", "list 3000\n", true}, {"zip_stored.zip", "list 3000\n", true},
    {"zip_stream.zip", "list 3000\n", true},
};

const std::function<std::string(const std::string&)> kForms[] = {base64OneLine, base64Mime, base64WithBlanks};

TEST(CompressedPayload, DeserializeDataDecodesRealArchives)
{
    for (const auto& c : kArchives) {
        for (const auto& form : kForms) {
            const std::string rendered = decodedData(form(readFixture(c.archive)));
            EXPECT_EQ(c.big ? firstLine(rendered) : rendered, c.expected) << c.archive;
        }
    }
    EXPECT_EQ(decodedData(readFixture("zip_deflated.mime.b64")).substr(0, 10), "list 3000\n");
}

TEST(CompressedPayload, DeserializeSoapDataDecodesRealArchives)
{
    for (const auto& c : kArchives) {
        for (const auto& form : kForms) {
            const std::string rendered = decodedResponse(carrier(form(readFixture(c.archive))));
            EXPECT_EQ(c.big ? firstLine(rendered) : rendered, c.expected) << c.archive;
        }
    }
}

TEST(CompressedPayload, CarriageReturnsKeptByCharacterReferences)
{
    // A service that escapes the CR of each CR LF (the XML parser would fold a bare one).
    std::string text;
    for (const char c : base64Mime(readFixture("py_multi.zip")))
        text += c == '\r' ? std::string("&#13;") : std::string(1, c);
    EXPECT_EQ(decodedResponse(carrier(text)), kSmallObject);
}

TEST(CompressedPayload, NothingExtractedGivesNull)
{
    const std::string texts[] = {
        "",
        "   \r\n",
        "not an archive",
        base64OneLine("<string>plain, not zipped</string>"),
        base64Mime(readFixture("py_empty.zip")),
        base64Mime(readFixture("py_bzip2_only.zip")),
        base64Mime(readFixture("py_deflated.zip")).substr(0, 100),  // cut short: no end record
        base64Mime(readFixture("py_empty_last.zip")),               // the last entry is empty
    };
    for (const std::string& text : texts) {
        EXPECT_EQ(decodedData(text), "null\n") << text;
        EXPECT_EQ(decodedResponse(carrier(text)), "null\n") << text;
    }
}

TEST(CompressedPayload, LastCarryingElementDecides)
{
    const std::string good = carrier(base64Mime(readFixture("py_deflated.zip")));
    const std::string bad = carrier(base64Mime(readFixture("py_bzip2_only.zip")));
    EXPECT_EQ(decodedResponse(bad + good), kSmallObject);
    EXPECT_EQ(decodedResponse(good + bad), "null\n");
}

}  // namespace
