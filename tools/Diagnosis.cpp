#include "Diagnosis.h"

#include "soap/events/DomShapedEvents.h"
#include "soap/events/XmlEventParser.h"
#include "soap/rules/EnvelopeVocabulary.h"
#include "soap/xerces/QVXmlErrorReporter.h"
#include "soap/xerces/Utf8Text.h"
#include "soap/xerces/XmlParserSettings.h"

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/framework/XMLAttr.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>

#include <cstdio>
#include <optional>
#include <string_view>

using namespace xercesc;

namespace {

// text with every control character written as a C escape, so that it stays on one line.
std::string oneLine(std::string_view text)
{
    std::string line;
    for (const char byte : text) {
        const unsigned char c = static_cast<unsigned char>(byte);
        if (c == '\n') {
            line += "\\n";
        } else if (c == '\r') {
            line += "\\r";
        } else if (c == '\t') {
            line += "\\t";
        } else if (c < 0x20 || c == 0x7f) {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
            line += escaped;
        } else {
            line += byte;
        }
    }
    return line;
}

// A text from the scanner in UTF-8, converted as the library converts it.
std::string utf8(std::u16string_view text)
{
    std::string bytes(3 * text.size() + 3, '\0');
    XMLCh pendingHigh = 0;
    char* end = writeUtf8(text.data(), text.size(), pendingHigh, bytes.data());
    end = endUtf8(pendingHigh, end);
    bytes.resize(static_cast<size_t>(end - bytes.data()));
    return bytes;
}

std::string shown(std::u16string_view text) { return oneLine(utf8(text)); }

// True when the name is local, or ends in ":" + local, whatever the prefix.
bool hasLocalName(std::u16string_view name, std::u16string_view local)
{
    if (name == local) return true;
    return name.size() > local.size() && name.substr(name.size() - local.size()) == local
           && name[name.size() - local.size() - 1] == u':';
}

// Keeps the first fatal error (the one that ends the scan) in one line, with its position.
class FirstFatalError : public ErrorHandler {
public:
    void warning(const SAXParseException&) override {}
    // The library reads on after an error that is not fatal; so does the explanation.
    void error(const SAXParseException&) override {}
    void fatalError(const SAXParseException& e) override
    {
        if (mText) return;
        mText = shown(e.getMessage()) + " (line " + std::to_string(e.getLineNumber()) + ", column "
                + std::to_string(e.getColumnNumber()) + ")";
    }
    void resetErrors() override {}

    const std::optional<std::string>& text() const { return mText; }

private:
    std::optional<std::string> mText;
};

// What the explanation needs of a response: its first SOAP fault, and the path that the
// library takes to the payload (see EnvelopeVocabulary.h) with what it met on the way.
struct Outline {
    bool faultFound = false;     // a fault in a body element (any prefix) of the document element
    std::u16string faultString;  // the first fault's first faultstring text that is not empty
    std::optional<std::u16string> otherBody;    // a body element under another name, when no soapenv:Body
    bool soapBody = false;                      // a soapenv:Body was found
    std::optional<std::u16string> firstChild;   // the first element in a soapenv:Body
    std::optional<std::u16string> response;     // the last response element
    const XMLCh* carrierPart = nullptr;         // what the carrying element's name holds for it
    std::optional<std::u16string> carrier;      // the last carrying element
    std::optional<std::u16string> carrierHref;  // its href attribute
    bool carrierHasText = false;                // it has a text child
    std::u16string version;                     // what the XML declaration names, if any
};

// Gathers the outline from the scanner's events, read as the library's envelope reader
// reads them (DomShapedEvents): only the first four levels of elements count, so the
// work is linear in the text.
class OutlineReader : public DomShapedEvents {
public:
    const Outline& outline() const { return mOutline; }
    // The elements open where the scan ended.
    size_t openElements() const { return mDepth; }

    // Character data of every kind, CDATA sections included, makes a faultstring's text.
    void docCharacters(const XMLCh* const chars, const XMLSize_t length, const bool cdataSection) override
    {
        if (mCollecting) mCollected.append(chars, length);
        DomShapedEvents::docCharacters(chars, length, cdataSection);
    }

    void XMLDecl(const XMLCh* const versionStr, const XMLCh* const encodingStr,
                 const XMLCh* const standaloneStr, const XMLCh* const actualEncodingStr) override
    {
        if (versionStr) mOutline.version = versionStr;
        DomShapedEvents::XMLDecl(versionStr, encodingStr, standaloneStr, actualEncodingStr);
    }

private:
    enum class Body { None, Soap, Other };  // the open child of the document element

    void elementStarted(const XMLCh* name, const RefVectorOf<XMLAttr>& attributes,
                        XMLSize_t attributeCount) override
    {
        ++mDepth;
        const std::u16string_view element(name);
        if (mDepth == 2) {
            if (element == envelope::kBody) {
                mBody = Body::Soap;
                mOutline.soapBody = true;
            } else if (hasLocalName(element, u"Body")) {
                mBody = Body::Other;
                if (!mOutline.otherBody) mOutline.otherBody = element;
            }
        } else if (mDepth == 3 && mBody != Body::None) {
            if (!mOutline.faultFound && hasLocalName(element, u"Fault")) {
                mOutline.faultFound = true;
                mInFault = true;
            }
            if (mBody == Body::Soap) responseStarted(name);
        } else if (mDepth == 4) {
            if (mInFault && hasLocalName(element, u"faultstring")) {
                mCollecting = true;
                mCollected.clear();
            }
            if (mResponseCarrierPart && envelope::nameContains(name, mResponseCarrierPart)) {
                mOutline.carrier = element;
                mOutline.carrierHref = hrefOf(attributes, attributeCount);
                mOutline.carrierHasText = false;
                mInCarrier = true;
            }
        }
    }

    void responseStarted(const XMLCh* name)
    {
        if (!mOutline.firstChild) mOutline.firstChild = std::u16string(name);
        mResponseCarrierPart = envelope::carrierNameFor(name);
        if (!mResponseCarrierPart) return;
        mOutline.response = std::u16string(name);
        mOutline.carrierPart = mResponseCarrierPart;
    }

    static std::optional<std::u16string> hrefOf(const RefVectorOf<XMLAttr>& attributes, XMLSize_t count)
    {
        for (XMLSize_t i = 0; i < count; ++i) {
            const XMLAttr* attribute = attributes.elementAt(i);
            if (XMLString::equals(attribute->getQName(), u"href"))
                return std::u16string(attribute->getValue());
        }
        return std::nullopt;
    }

    void elementEnded() override
    {
        if (mDepth == 2) {
            mBody = Body::None;
        } else if (mDepth == 3) {
            mInFault = false;
            mResponseCarrierPart = nullptr;
        } else if (mDepth == 4) {
            if (mCollecting && mOutline.faultString.empty()) mOutline.faultString = mCollected;
            mCollecting = false;
            mInCarrier = false;
        }
        --mDepth;
    }

    void textArrived(const XMLCh*, XMLSize_t length) override
    {
        if (mInCarrier && mDepth == 4 && length) mOutline.carrierHasText = true;
    }

    void otherNodeArrived() override {}

    Outline mOutline;
    size_t mDepth = 0;  // open elements
    Body mBody = Body::None;
    bool mInFault = false;                        // the open element of level 3 is the first fault
    const XMLCh* mResponseCarrierPart = nullptr;  // the open response's, when it is one
    bool mInCarrier = false;                      // the open element of level 4 is a carrying element
    bool mCollecting = false;                     // inside one of the first fault's faultstrings
    std::u16string mCollected;
};

std::string explainCarrierWithoutText(const Outline& outline)
{
    std::string line = "the carrying element " + shown(*outline.carrier) + " has no text";
    if (outline.carrierHref && !outline.carrierHref->empty()) {
        line += ": its value was sent by reference (href=\"" + shown(*outline.carrierHref)
                + "\"), which is not followed";
    }
    return line;
}

Explanation explainOutline(const Outline& outline)
{
    if (outline.faultFound) {
        const std::string reason = shown(outline.faultString);
        return {"the service answered with a SOAP fault" + (reason.empty() ? "" : ": " + reason)};
    }
    if (!outline.soapBody) {
        return {outline.otherBody ? "no soapenv:Body element: the response's body is "
                                        + shown(*outline.otherBody) + ", which is not read"
                                  : "not a SOAP response: no soapenv:Body element"};
    }
    if (!outline.response) {
        return {
            "no response element in soapenv:Body (an element whose name contains ns1:get or "
            "ns1:initAPIResponse)"
            + (outline.firstChild ? "; its first element is " + shown(*outline.firstChild) : std::string())};
    }
    if (!outline.carrier) {
        return {"no carrying element in " + shown(*outline.response) + " (an element whose name contains "
                + shown(outline.carrierPart) + ")"};
    }
    if (!outline.carrierHasText) return {explainCarrierWithoutText(outline)};
    return {"the payload in " + shown(*outline.carrier) + " decoded to nothing", true};
}

std::string domExceptionText(short code)
{
    char text[64];
    QVXmlErrorReporter::getDOMExceptionText(code, text);
    return text;
}

}  // namespace

Explanation explainUndecodedResponse(const std::string& response)
{
    if (response.find_first_not_of(" \t\r\n") == std::string::npos) {
        return {"the response is empty"};
    }
    // Every Xerces-C object of the scan, exceptions included, ends while the parser holds
    // the platform up.
    XmlEventParser parser;
    if (!parser.ready()) return {"the response was not read: the XML parser could not start"};
    OutlineReader reader;
    FirstFatalError errors;
    std::optional<std::string> stopped;  // why an exception of the parser ended the scan
    try {
        if (parser.scanBuffer(response.c_str(), reader, errors) == XmlEventParser::ScanEnd::DocumentType) {
            return {"not a SOAP response: it has a document type declaration, which is not read"};
        }
    } catch (const SAXException& e) {
        stopped = "the XML parser stopped: " + shown(e.getMessage());
    } catch (const XMLException& e) {
        stopped = "the XML parser stopped: " + shown(e.getMessage());
    } catch (const DOMException& e) {
        // The one DOMException of the scan: the library reads XML 1.0 and 1.1 only.
        stopped = e.code == DOMException::NOT_SUPPORTED_ERR
                      ? "the XML declaration names version \"" + shown(reader.outline().version)
                            + "\", which is not read (only 1.0 and 1.1 are)"
                      : "the XML parser stopped: " + domExceptionText(e.code);
    }
    // A fatal error says more than the exception that may follow it.
    if (errors.text()) return {"not a SOAP response: not well-formed XML: " + *errors.text()};
    if (stopped) return {"not a SOAP response: " + *stopped};
    // A text that ends with elements open is not well-formed; a scan that ends quietly with
    // elements open stopped at the bound, which the element past it never passes.
    if (reader.openElements() == kXmlMaxOpenElements) {
        return {"the response has more than " + std::to_string(kXmlMaxOpenElements)
                + " elements open at once, the most that the library reads"};
    }
    return explainOutline(reader.outline());
}

std::optional<std::string> whereNotWellFormed(const std::string& text)
{
    XmlEventParser parser;
    if (!parser.ready()) return std::nullopt;
    OutlineReader reader;
    FirstFatalError errors;
    try {
        parser.scanBuffer(text.c_str(), reader, errors);
    } catch (const SAXException&) {
    } catch (const XMLException&) {
    } catch (const DOMException&) {
    }
    return errors.text();
}
