// Hostile attributes: no element of a scanned text may have more than 10,000 attributes.
// The element past them ends the scan where it starts, as text cut there does, on both
// decoding paths; '=' signs in quoted values, in text, in comments and in CDATA sections
// count for nothing.
#include <vavezova/QVXmlPlatform.h>

#include "testkit/DecodeOutcome.h"

#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/TransService.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

namespace {

// count attributes named a0, a1, ..., each with the value given.
std::string attributes(int count, const std::string& value = "")
{
    std::string text;
    for (int i = 0; i < count; ++i) text += " a" + std::to_string(i) + "=\"" + value + "\"";
    return text;
}

std::string repeated(const std::string& piece, int times)
{
    std::string text;
    for (int i = 0; i < times; ++i) text += piece;
    return text;
}

// A list: a string, the element of the case, another string.
std::string aroundList(const std::string& element)
{
    return "<list><string>before</string>" + element + "<string>after</string></list>";
}

struct Case {
    const char* name;
    std::string element;
    bool cut;  // the scan ends where the element starts
};

TEST(AttributeBound, ElementsPastTenThousandAttributesEndTheScanOnBothPaths)
{
    const Case cases[] = {
        {"10,000 attributes", "<string" + attributes(10000) + ">x</string>", false},
        {"10,001 attributes", "<string" + attributes(10001) + ">x</string>", true},
        {"10,001 on an empty element", "<x" + attributes(10001) + "/>", true},
        {"10,001 on a tree", "<tree name=\"t\"" + attributes(10000) + "/>", true},
        {"10,000 with '=' and '>' in their values", "<string" + attributes(10000, "=>'=") + ">x</string>",
         false},
        {"10,001 with '=' and '>' in their values", "<string" + attributes(10001, "=>'=") + ">x</string>",
         true},
        {"20,000 '=' in a string's text", "<string a=\"1\">" + repeated("k=", 20000) + "</string>", false},
        {"10,001 in a comment", "<!-- <x" + attributes(10001) + "> -->", false},
        {"10,001 in a CDATA section", "<string><![CDATA[<x" + attributes(10001) + ">]]></string>", false},
        {"10,001 in a processing instruction", "<?p <x" + attributes(10001) + "> ?>", false},
    };
    for (DecodePath path : {DecodePath::Public, DecodePath::DomReference}) {
        SCOPED_TRACE(path == DecodePath::Public ? "public" : "DOM path");
        for (const Case& c : cases) {
            const std::string text = aroundList(c.element);
            const DecodeOutcome outcome = decodeOutcome(path, DecodeRoute::Payload, text.c_str(), false);
            if (!c.cut) {
                EXPECT_NE(outcome.tree.find("after"), std::string::npos)
                    << c.name << ": " << describe(outcome);
                continue;
            }
            const std::string before = text.substr(0, text.find(c.element));
            EXPECT_EQ(outcome, decodeOutcome(path, DecodeRoute::Payload, before.c_str(), false))
                << c.name << ": " << describe(outcome);
            EXPECT_NE(outcome.tree.find("before"), std::string::npos) << c.name;
            EXPECT_EQ(outcome.tree.find("after"), std::string::npos) << c.name;
        }

        // In a response: the carrying element before the crowded one decodes, the one after
        // it is never reached; the carried payload is bounded in its own scan.
        const std::string head = "<soapenv:Envelope><soapenv:Body><ns1:getXResponse>";
        const std::string tail = "</ns1:getXResponse></soapenv:Body></soapenv:Envelope>";
        const std::string first = "<getXReturn>&lt;string&gt;first&lt;/string&gt;</getXReturn>";
        const std::string second = "<getXReturn>&lt;string&gt;second&lt;/string&gt;</getXReturn>";
        const DecodeOutcome response =
            decodeOutcome(path, DecodeRoute::Envelope,
                          (head + first + "<junk" + attributes(10001) + "/>" + second + tail).c_str(), false);
        EXPECT_NE(response.tree.find("first"), std::string::npos) << describe(response);
        EXPECT_EQ(response.tree.find("second"), std::string::npos) << describe(response);
        const DecodeOutcome carried = decodeOutcome(
            path, DecodeRoute::Envelope,
            (head + "<getXReturn>&lt;list&gt;&lt;string&gt;a&lt;/string&gt;&lt;x" + attributes(10001)
             + "/&gt;&lt;string&gt;b&lt;/string&gt;&lt;/list&gt;</getXReturn>" + tail)
                .c_str(),
            false);
        EXPECT_NE(carried.tree.find("\"a\""), std::string::npos) << describe(carried);
        EXPECT_EQ(carried.tree.find("\"b\""), std::string::npos) << describe(carried);
    }
}

// An ASCII text as an EBCDIC service writes it: in IBM037, by Xerces-C's own transcoder.
std::string inEbcdic(const std::string& ascii)
{
    using namespace xercesc;
    const QVXmlPlatform platform;
    XMLTransService::Codes code = XMLTransService::Ok;
    const std::unique_ptr<XMLTranscoder> transcoder(
        XMLPlatformUtils::fgTransService->makeNewTranscoderFor(u"IBM037", code, 16 * 1024));
    EXPECT_NE(transcoder, nullptr);
    if (!transcoder) return {};
    const std::u16string wide(ascii.begin(), ascii.end());
    std::string bytes(ascii.size(), '\0');
    for (size_t done = 0, made = 0; done < wide.size();) {
        XMLSize_t eaten = 0;
        made += transcoder->transcodeTo(wide.data() + done, std::min<size_t>(wide.size() - done, 8192),
                                        reinterpret_cast<XMLByte*>(&bytes[made]), bytes.size() - made, eaten,
                                        XMLTranscoder::UnRep_Throw);
        done += eaten;
    }
    return bytes;
}

// Texts that the scanner reads through a transcoder (an EBCDIC one, one whose declared
// encoding is ASCII-based but not among those read as bytes), and texts of single bytes
// that declare a wide encoding, which the scanner reads as bytes all the same.
TEST(AttributeBound, TranscodedTextsAreBoundedAlike)
{
    struct Form {
        const char* name;
        std::string declaration;
        std::string (*write)(const std::string&);
    };
    const Form forms[] = {
        {"IBM037", "<?xml version=\"1.0\" encoding=\"IBM037\"?>", inEbcdic},
        // Declared over single bytes, which the scanner then reads as it found them.
        {"UTF-16 declared over ASCII", "<?xml version='1.0' encoding='UTF-16'?>",
         [](const std::string& text) { return text; }},
        {"ISO-10646-UCS-4 declared over ASCII", "<?xml version='1.0' encoding='iso-10646-ucs-4'?>",
         [](const std::string& text) { return text; }},
        {"USASCII", "<?xml version=\"1.0\" encoding=\"USASCII\"?>",
         [](const std::string& text) { return text; }},
    };
    for (DecodePath path : {DecodePath::Public, DecodePath::DomReference}) {
        SCOPED_TRACE(path == DecodePath::Public ? "public" : "DOM path");
        for (const Form& form : forms) {
            for (int count : {10000, 10001}) {
                const std::string element = "<string" + attributes(count, "=>") + ">x</string>";
                const std::string ascii = form.declaration + aroundList(element);
                const std::string text = form.write(ascii);
                const DecodeOutcome outcome = decodeOutcome(path, DecodeRoute::Payload, text.c_str(), false);
                const std::string before = form.write(ascii.substr(0, ascii.find(element)));
                const DecodeOutcome cut = decodeOutcome(path, DecodeRoute::Payload, before.c_str(), false);
                EXPECT_EQ(outcome == cut, count > 10000)
                    << form.name << " " << count << ": " << describe(outcome);
            }
        }
    }
}

}  // namespace
