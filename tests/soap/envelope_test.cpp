// Whole SOAP responses: the fixtures are shaped as real services send them.
#include "soap/decode_quietly.h"
#include "support/HostText.h"
#include "support/LoopbackConnectionCounter.h"

#include <vavezova/QVXmlPlatform.h>

#include <xercesc/util/PlatformUtils.hpp>

#include <fstream>
#include <sstream>
#include <string>

namespace {

// Reads through the stream buffer, which leaves the state of in untouched, so the check below
// tells whether the file was opened. A missing file fails the test and gives an empty string.
std::string fixture(const std::string& name)
{
    std::ifstream in(std::string(VAVEZOVA_SOAP_FIXTURES) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_TRUE(in.good() || in.eof()) << name;
    return text.str();
}

// Decodes text as an uncompressed response and returns the tree written out as text, "null\n" when
// there is none.
std::string decodedResponse(const std::string& text)
{
    return decodeQuietly(
        [&](QVSerDesSoapData& serdes) { return serdes.deserializeSoapData(text.c_str(), false); }, text);
}

// A response whose Body holds body, as services write it.
std::string envelope(const std::string& body)
{
    // The declaration and its line break take 39 characters, which the doctype test strips with
    // substr(39). Change the two together.
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\">"
           "<soapenv:Body>"
           + body + "</soapenv:Body></soapenv:Envelope>";
}

// Only the response element gets the ns1 prefix, together with its declaration. The carriers are
// inserted as given, so payloads in them must already be escaped.
std::string response(const std::string& name, const std::string& carriers)
{
    return "<ns1:" + name + " xmlns:ns1=\"urn:x\">" + carriers + "</ns1:" + name + ">";
}

TEST(EnvelopeTest, DecodesTheFixtures)
{
    // Each name stands for a pair of fixtures: the response in .xml and the expected tree in .txt.
    for (const char* name : {"get_libraries_response", "init_api_response"})
        EXPECT_EQ(decodedResponse(fixture(std::string(name) + ".xml")),
                  test_support::hostText(fixture(std::string(name) + ".txt")))
            << name;
}

TEST(EnvelopeTest, FindsTheCarryingElement)
{
    // The cases pin down which element counts. The last carrier wins, even when it is empty and
    // gives null. Stray text and the element other are passed over, while resultget counts. The
    // response element needs its ns1 prefix, and initAPIReturn works in initAPIResponse but not in
    // getX_initAPIResponse. The body must be spelled exactly soapenv:Body and be a child of the
    // root, and with two such bodies the later one decides. Empty and cut-off texts give null.
    const struct {
        std::string text;
        const char* tree;
    } cases[] = {
        {envelope(response("getXResponse", "<getXReturn>&lt;string&gt;one&lt;/string&gt;</getXReturn>"
                                           "<getXReturn>&lt;list/&gt;</getXReturn>")),
         "list 0\n"},
        {envelope(response("getXResponse", "<getXReturn>&lt;string&gt;one&lt;/string&gt;</getXReturn>"
                                           "<getXReturn/>")),
         "null\n"},
        {envelope(response("getXResponse", "payload?<other>&lt;list/&gt;</other><resultget>&lt;string&gt;end"
                                           "&lt;/string&gt;</resultget>")),
         "string \"end\"\n"},
        {envelope(response("getX_initAPIResponse", "<initAPIReturn>&lt;list/&gt;</initAPIReturn>")),
         "null\n"},
        {envelope(
             response("initAPIResponse", "<initAPIReturn>&lt;string&gt;s&lt;/string&gt;</initAPIReturn>")),
         "string \"s\"\n"},
        {envelope(response("listXResponse", "<getXReturn>&lt;list/&gt;</getXReturn>")), "null\n"},
        {envelope("<getXResponse><getXReturn>&lt;list/&gt;</getXReturn></getXResponse>"), "null\n"},
        {"<e><soapenv:body>" + response("getX", "<getX>&lt;list/&gt;</getX>")
             + "</soapenv:body>"
               "<SOAP-ENV:Body>"
             + response("getX", "<getX>&lt;list/&gt;</getX>")
             + "</SOAP-ENV:Body>"
               "<soapenv:Body2>"
             + response("getX", "<getX>&lt;list/&gt;</getX>") + "</soapenv:Body2></e>",
         "null\n"},
        {"<e><soapenv:Body>" + response("getX", "<getX>&lt;list/&gt;</getX>")
             + "</soapenv:Body><!-- c -->"
               "<soapenv:Body>"
             + response("getY", "<getY>&lt;string&gt;last&lt;/string&gt;</getY>") + "</soapenv:Body></e>",
         "string \"last\"\n"},
        {"<e><x><soapenv:Body>" + response("getX", "<getX>&lt;list/&gt;</getX>") + "</soapenv:Body></x></e>",
         "null\n"},
        {"", "null\n"},
        {"<soapenv:Envelope><soapenv:Body><ns1:getX><getX>&lt;list/&gt;", "null\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(decodedResponse(c.text), c.tree) << c.text;
    // Called directly because decodedResponse() takes a std::string, which cannot stand for a null
    // pointer.
    QVSerDesSoapData serdes;
    EXPECT_EQ(serdes.deserializeSoapData(nullptr, false), nullptr);
    EXPECT_EQ(serdes.deserializeData(nullptr, false), nullptr);
}

TEST(EnvelopeTest, PayloadTextIsTakenAsUtf8WhateverItDeclares)
{
    // If the declared ISO-8859-1 were followed, the bytes C3 BC would become two characters
    // instead of one. In the second string the envelope's parse turns &amp;#xFC; into &#xFC;, and
    // the payload's parse makes the same letter of it.
    const std::string text = envelope(response(
        "getCityResponse",
        "<getCityReturn>&lt;?xml version=\"1.0\" encoding=\"ISO-8859-1\"?&gt;"
        "&lt;list&gt;&lt;string&gt;Z\xc3\xbcrich \xe2\x80\x93 \xe6\x9d\xb1\xe4\xba\xac&lt;/string&gt;"
        "&lt;string&gt;Z&amp;#xFC;rich&lt;/string&gt;&lt;/list&gt;</getCityReturn>"));
    EXPECT_EQ(decodedResponse(text),
              test_support::hostText("list 2\n  string \"Z\xc3\xbcrich \xe2\x80\x93 "
                                     "\xe6\x9d\xb1\xe4\xba\xac\"\n  string \"Z\xc3\xbcrich\"\n"));
}

TEST(EnvelopeTest, RejectsDoctypesInEnvelopeAndPayload)
{
    // The external identifiers point at this local listener, so an attempt to fetch one would show
    // up as a connection.
    LoopbackConnectionCounter listener;
    const std::string dtd = listener.url("/soap.dtd");
    // The three texts put an external subset on the envelope, the same on the payload, and an
    // external entity in the payload's internal subset. In the first, substr(39) drops the XML
    // declaration, which may not follow a doctype.
    const std::string texts[] = {
        "<!DOCTYPE soapenv:Envelope SYSTEM \"" + dtd + "\">"
            + envelope(response("getX", "<getX>&lt;list/&gt;</getX>")).substr(39),
        envelope(response("getX", "<getX>&lt;!DOCTYPE list SYSTEM \"" + dtd + "\"&gt;&lt;list/&gt;</getX>")),
        envelope(response("getX", "<getX>&lt;!DOCTYPE list [&lt;!ENTITY e SYSTEM \"" + listener.url("/e")
                                      + "\"&gt;]&gt;&lt;string&gt;&amp;e;&lt;/string&gt;</getX>")),
    };
    for (const std::string& text : texts) EXPECT_EQ(decodedResponse(text), "null\n") << text;
    // Null results alone would not show that nothing was fetched before the text was refused.
    EXPECT_EQ(listener.connections(), 0);
}

TEST(EnvelopeTest, CompressedPayloadWithoutArchiveGivesNull)
{
    const std::string text = envelope(response("getXResponse", "<getXReturn>not an archive</getXReturn>"));
    EXPECT_EQ(
        decodeQuietly([&](QVSerDesSoapData& s) { return s.deserializeSoapData(text.c_str(), true); }, text),
        "null\n");
    // <list/> is a valid payload when read uncompressed, so the null here comes from the
    // compressed flag.
    EXPECT_EQ(decodeQuietly([](QVSerDesSoapData& s) { return s.deserializeData("<list/>", true); }, "bare"),
              "null\n");
}

TEST(EnvelopeTest, WorksWhileTheHostKeepsXercesInitialised)
{
    xercesc::XMLPlatformUtils::Initialize();
    const std::string text =
        envelope(response("getXResponse", "<getXReturn>&lt;string&gt;s&lt;/string&gt;</getXReturn>"));
    // Decoded twice, so that the second call runs after the first has finished with the platform
    // that the host still holds.
    EXPECT_EQ(decodedResponse(text), "string \"s\"\n");
    EXPECT_EQ(decodedResponse(text), "string \"s\"\n");
    xercesc::XMLPlatformUtils::Terminate();
}

TEST(EnvelopeTest, WorksWhileTheHostHoldsTheLibrarysXmlPlatform)
{
    const std::string text =
        envelope(response("getXResponse", "<getXReturn>&lt;string&gt;s&lt;/string&gt;</getXReturn>"));
    {
        // The inner block bounds the outer hold, so the checks after it see the state once the
        // hold is released. Xerces-C sets fgMemoryManager while it is up and clears it on the last
        // Terminate, which makes the pointer a probe for that state.
        QVXmlPlatform outer;
        EXPECT_TRUE(outer.isUp());
        EXPECT_NE(xercesc::XMLPlatformUtils::fgMemoryManager, nullptr);
        {
            // Three holds overlap here if the decode takes its own; releasing the inner ones must
            // not bring the platform down.
            QVXmlPlatform nested;
            EXPECT_EQ(decodedResponse(text), "string \"s\"\n");
        }
        EXPECT_NE(xercesc::XMLPlatformUtils::fgMemoryManager, nullptr);  // the outer hold remains
        EXPECT_EQ(decodedResponse(text), "string \"s\"\n");
    }
    // Holds only if nothing else in the process keeps Xerces-C up, so other tests here must
    // balance each Initialize with a Terminate. The decode after it starts with the platform down.
    EXPECT_EQ(xercesc::XMLPlatformUtils::fgMemoryManager, nullptr);
    EXPECT_EQ(decodedResponse(text), "string \"s\"\n");
}

TEST(EnvelopeTest, CharacterBeyondTheBmpAsAxisWritesIt)
{
    // Axis escapes the payload into the carrying element and writes U+1F600 there as the
    // references to its two surrogates; a pair in the payload's own text reaches its parse.
    const auto axis = [](const std::string& payload) {
        return envelope(response("getPlainResponse", "<getPlainReturn>" + payload + "</getPlainReturn>"));
    };
    const char* const lost = "string \"\"\n";  // as before the pairs were joined
    // D83D and DE00 are 55357 and 56832 in decimal, and together they give 10000 + 3D * 400 + 200
    // = 1F600 in hex. Only a high surrogate directly followed by a low one is joined. A lone one,
    // the reverse order, or a letter or space between them leaves an empty string, not null. The
    // second case has one pair resolved in the envelope and one, escaped twice, in the payload.
    const struct {
        std::string payload;
        const char* tree;
    } cases[] = {
        {"&lt;string&gt;smile &#xD83D;&#xDE00; end&lt;/string&gt;",
         "string \"smile \xf0\x9f\x98\x80 end\"\n"},
        {"&lt;list&gt;&lt;string&gt;&#xD83D;&#xDE00;&lt;/string&gt;&lt;string&gt;&amp;#55357;&amp;#56832;"
         "&lt;/string&gt;&lt;/list&gt;",
         "list 2\n  string \"\xf0\x9f\x98\x80\"\n  string \"\xf0\x9f\x98\x80\"\n"},
        {"&lt;string&gt;smile &#xD83D; end&lt;/string&gt;", lost},
        {"&lt;string&gt;smile &#xDE00; end&lt;/string&gt;", lost},
        {"&lt;string&gt;smile &#xDE00;&#xD83D; end&lt;/string&gt;", lost},
        {"&lt;string&gt;smile &#xD83D;x&#xDE00; end&lt;/string&gt;", lost},
        {"&lt;string&gt;smile &#xD83D; &#xDE00; end&lt;/string&gt;", lost},
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodedResponse(axis(c.payload)), test_support::hostText(c.tree)) << c.payload;
}

}  // namespace
