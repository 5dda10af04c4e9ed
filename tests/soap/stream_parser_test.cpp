/*
 * Feeds texts to the stream parser and checks two results: the document it keeps and the exact
 * bytes it writes to standard error. The helpers read the root name through document() after
 * parseBuffer has run, and copy Xerces strings into std::string. Exceptions are raised by a
 * subclass that replaces runParse, so the parser's own handling around that call is what gets
 * tested. No test starts the Xerces platform itself, and transcoding needs it, so the helpers are
 * called only while a parser exists.
 */
#include "soap/dom/QVXmlStreamParser.h"
#include "support/HostText.h"
#include "support/LoopbackConnectionCounter.h"

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMException.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/util/RuntimeException.hpp>
#include <xercesc/util/XMLString.hpp>

#include <gtest/gtest.h>

#include <functional>
#include <string>

using namespace xercesc;

namespace {

// XMLString::transcode allocates the result and leaves it to the caller, so the text is copied
// before release frees it. A null result gives an empty string.
std::string transcoded(const XMLCh* text)
{
    char* local = XMLString::transcode(text);
    std::string copy(local ? local : "");
    XMLString::release(&local);
    return copy;
}

// Returns an empty string both when there is no document and when the document has no root. Tests
// that must tell these apart look at document() directly.
std::string rootName(const QVXmlStreamParser& parser)
{
    DOMElement* root = parser.document() ? parser.document()->getDocumentElement() : nullptr;
    return root ? transcoded(root->getNodeName()) : std::string();
}

// Parses text and returns what reached standard error.
std::string parseCapturingStderr(QVXmlStreamParser& parser, const char* text)
{
    // Googletest allows one capture of standard error at a time, and an exception leaving
    // parseBuffer would skip the line that ends it. This helper is therefore only for parses that
    // do not throw.
    testing::internal::CaptureStderr();
    parser.parseBuffer(text);
    return testing::internal::GetCapturedStderr();
}

TEST(QVXmlStreamParserTest, NullEmptyAndTruncatedTextsWriteNothing)
{
    QVXmlStreamParser none;
    EXPECT_EQ(parseCapturingStderr(none, nullptr), "");
    EXPECT_EQ(none.document(), nullptr);

    QVXmlStreamParser empty;
    EXPECT_EQ(parseCapturingStderr(empty, ""), "");
    EXPECT_EQ(rootName(empty), "");

    // The text ends inside the start tag of c, so a and its finished child b remain. The root is
    // checked with ASSERT_EQ because the next line dereferences the document.
    QVXmlStreamParser cut;
    EXPECT_EQ(parseCapturingStderr(cut, "<a><b>text</b><c att"), "");
    ASSERT_EQ(rootName(cut), "a");
    EXPECT_EQ(transcoded(cut.document()->getDocumentElement()->getFirstChild()->getNodeName()), "b");
}

TEST(QVXmlStreamParserTest, NestedParsersKeepTheOuterDocument)
{
    QVXmlStreamParser outer;
    outer.parseBuffer("<soapenv:Envelope><x/></soapenv:Envelope>");
    {
        // The second parser is created, used and destroyed while the first still holds its
        // document, so anything the two share must survive the inner destructor.
        QVXmlStreamParser inner;
        inner.parseBuffer("<list/>");
        EXPECT_EQ(rootName(inner), "list");
    }
    EXPECT_EQ(rootName(outer), "soapenv:Envelope");
    EXPECT_EQ(transcoded(outer.document()->getDocumentElement()->getFirstChild()->getNodeName()), "x");
}

// Every text here carries a document type declaration, which a SOAP message never holds;
// each external reference points at our own loopback listener.
TEST(QVXmlStreamParserTest, RejectsEveryDoctypeAndFetchesNothing)
{
    LoopbackConnectionCounter listener;
    const std::string dtd = listener.url("/evil.dtd");
    // The nested entities multiply by ten at each level: a9 would expand to 10^9 copies of "lol",
    // about 3 GB. Parsing has to end at the declaration, before the root element and any
    // expansion, which is why the root name is expected to be empty.
    const std::string texts[] = {
        "<!DOCTYPE a SYSTEM \"" + dtd + "\"><a>x</a>",
        "<!DOCTYPE a PUBLIC \"-//x//y\" \"" + dtd + "\"><a/>",
        "<!DOCTYPE a [<!ENTITY e SYSTEM \"" + listener.url("/entity") + "\">]><a>&e;</a>",
        "<!DOCTYPE a [<!ENTITY % p SYSTEM \"" + listener.url("/param") + "\"> %p;]><a/>",
        "<!DOCTYPE a [<!ENTITY a0 \"lol\"><!ENTITY a1 \"&a0;&a0;&a0;&a0;&a0;&a0;&a0;&a0;&a0;&a0;\">"
        "<!ENTITY a2 \"&a1;&a1;&a1;&a1;&a1;&a1;&a1;&a1;&a1;&a1;\"><!ENTITY a3 "
        "\"&a2;&a2;&a2;&a2;&a2;&a2;&a2;&a2;&a2;&a2;\">"
        "<!ENTITY a4 \"&a3;&a3;&a3;&a3;&a3;&a3;&a3;&a3;&a3;&a3;\"><!ENTITY a5 "
        "\"&a4;&a4;&a4;&a4;&a4;&a4;&a4;&a4;&a4;&a4;\">"
        "<!ENTITY a6 \"&a5;&a5;&a5;&a5;&a5;&a5;&a5;&a5;&a5;&a5;\"><!ENTITY a7 "
        "\"&a6;&a6;&a6;&a6;&a6;&a6;&a6;&a6;&a6;&a6;\">"
        "<!ENTITY a8 \"&a7;&a7;&a7;&a7;&a7;&a7;&a7;&a7;&a7;&a7;\"><!ENTITY a9 "
        "\"&a8;&a8;&a8;&a8;&a8;&a8;&a8;&a8;&a8;&a8;\">"
        "]><a>&a9;</a>",
        "<?xml version=\"1.0\"?>\n<!DOCTYPE a><a/>",
    };
    for (const std::string& text : texts) {
        QVXmlStreamParser parser;
        EXPECT_EQ(parseCapturingStderr(parser, text.c_str()), "") << text;
        EXPECT_EQ(rootName(parser), "") << text;
    }
    // An entity reference without any declaration is an error too, and fetches nothing.
    QVXmlStreamParser undeclared;
    EXPECT_EQ(parseCapturingStderr(undeclared, "<a>&e;</a>"), "");
    // One count covers every text above, because the listener outlives all the parsers.
    EXPECT_EQ(listener.connections(), 0);
}

TEST(QVXmlStreamParserTest, ForcedEncodingOverridesTheDeclaration)
{
    // The bytes c3 bc are one character in UTF-8 but two in ISO-8859-1, U+00C3 and U+00BC, which
    // written as UTF-8 are c3 83 c2 bc. The result shows which encoding was used.
    const char* text = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><a>\xc3\xbc</a>";
    QVXmlStreamParser declared, forced;
    declared.parseBuffer(text);
    forced.parseBuffer(text, u"UTF-8");
    EXPECT_EQ(transcoded(declared.document()->getDocumentElement()->getFirstChild()->getNodeValue()),
              test_support::hostText("\xc3\x83\xc2\xbc"));
    EXPECT_EQ(transcoded(forced.document()->getDocumentElement()->getFirstChild()->getNodeValue()),
              test_support::hostText("\xc3\xbc"));
}

// Raises, from inside the parse, the exceptions that no real input reaches.
class ThrowingStreamParser : public QVXmlStreamParser {
public:
    explicit ThrowingStreamParser(std::function<void()> raise) : mRaise(std::move(raise)) {}

private:
    // Takes the place of the real parse, so the input is ignored and no document is built.
    void runParse(const InputSource&) override { mRaise(); }
    std::function<void()> mRaise;
};

// Unrelated to the Xerces exception types, so it meets the handler for unknown exceptions. The id
// shows that the same value arrives at the caller.
struct Unexpected {
    int id;
};

TEST(QVXmlStreamParserTest, DescribesCaughtExceptionsByteForByte)
{
    const char* text = "<a>whole text</a>";
    struct Case {
        std::function<void()> raise;
        // A function rather than a string, so that the text is built in the loop, when a parser
        // exists and Xerces can load and transcode its message.
        std::function<std::string()> expected;
    };
    // SAX and Xerces runtime exceptions share one format, while a DOM exception also quotes the
    // whole input. Code 7 has a text of its own; 1 and 16 fall back to "unknown error".
    const Case cases[] = {
        {[] { throw SAXException("sax says no"); },
         [] { return std::string("An error occurred while parsing\n   Message: sax says no\n"); }},
        {[] { throw RuntimeException("file.cpp", 1, XMLExcepts::Gen_ParseInProgress); },
         [] {
             RuntimeException e("file.cpp", 1, XMLExcepts::Gen_ParseInProgress);
             return "An error occurred while parsing\n   Message: " + transcoded(e.getMessage()) + "\n";
         }},
        {[] { throw DOMException(7); },
         [] {
             return std::string("\nDOM Error during parsing: '<a>whole text</a>'\nDOMException code is:  7\n"
                                "Message is: no message allowed\n");
         }},
        {[] { throw DOMException(1); },
         [] {
             return std::string("\nDOM Error during parsing: '<a>whole text</a>'\nDOMException code is:  1\n"
                                "Message is: unknown error\n");
         }},
        {[] { throw DOMException(16); },
         [] {
             return std::string("\nDOM Error during parsing: '<a>whole text</a>'\nDOMException code is:  16\n"
                                "Message is: unknown error\n");
         }},
    };
    for (const Case& c : cases) {
        ThrowingStreamParser parser(c.raise);
        EXPECT_EQ(parseCapturingStderr(parser, text), c.expected());
        EXPECT_EQ(parser.document(), nullptr);
    }
}

TEST(QVXmlStreamParserTest, PassesOtherExceptionsOnUnchanged)
{
    ThrowingStreamParser parser([] { throw Unexpected{42}; });
    testing::internal::CaptureStderr();
    try {
        parser.parseBuffer("<a/>");
        ADD_FAILURE() << "nothing was thrown";
    } catch (const Unexpected& e) {
        EXPECT_EQ(e.id, 42);
    }
    // The parser writes its one line and then rethrows, so the capture must be ended after the
    // catch block.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "A fatal error occurred while parsing\n");
    EXPECT_EQ(parser.document(), nullptr);
}

TEST(QVXmlErrorReporterTest, GivesTheTextOfEveryCode)
{
    // The index is the exception code. Codes 0, 1 and 16 share the fallback text.
    const char* texts[] = {"unknown error",         "unknown error",
                           "DOM string size error", "DOM hierarchy request error",
                           "wrong document error",  "invalid character",
                           "no data allowed",       "no message allowed",
                           "not found error",       "not supported",
                           "inuse attribute error", "invalid state",
                           "syntax error",          "invalid modification error",
                           "namespace error",       "invalid access error",
                           "unknown error"};
    for (int code = 0; code <= 16; ++code) {
        char buffer[2048];
        QVXmlErrorReporter::getDOMExceptionText(code, buffer);
        EXPECT_STREQ(buffer, texts[code]) << code;
    }
    // Exactly the longest text, "DOM hierarchy request error", with 27 characters and the
    // terminating NUL. The last check fails if that text changes length, and a negative code must
    // give the fallback text too.
    char buffer[28];
    QVXmlErrorReporter::getDOMExceptionText(-3, buffer);
    EXPECT_STREQ(buffer, "unknown error");
    QVXmlErrorReporter::getDOMExceptionText(3, buffer);
    EXPECT_EQ(std::string(buffer).size() + 1, sizeof buffer);
}

}  // namespace
