#include "soap/outcome/ResponseExplanation.h"

#include "codec/ZipArchive.h"
#include "codec/ZipPayload.h"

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
#include <cstdlib>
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
        mLine = static_cast<unsigned long>(e.getLineNumber());
        mColumn = static_cast<unsigned long>(e.getColumnNumber());
        mText = shown(e.getMessage()) + " (line " + std::to_string(mLine) + ", column "
                + std::to_string(mColumn) + ")";
    }
    void resetErrors() override {}

    const std::optional<std::string>& text() const { return mText; }
    unsigned long line() const { return mLine; }
    unsigned long column() const { return mColumn; }

private:
    std::optional<std::string> mText;
    unsigned long mLine = 0, mColumn = 0;
};

// What the explanation needs of a response: its first SOAP fault, and the path that the
// library takes to the payload (see EnvelopeVocabulary.h) with what it met on the way.
struct Outline {
    bool faultFound = false;  // a fault in a body element (any prefix) of the document element
    // The first fault's first texts that are not empty, by field.
    std::u16string faultFields[4];
    std::optional<std::u16string> otherBody;    // a body element under another name, when no soapenv:Body
    bool soapBody = false;                      // a soapenv:Body was found
    std::optional<std::u16string> firstChild;   // the first element in a soapenv:Body
    std::optional<std::u16string> response;     // the last response element
    const XMLCh* carrierPart = nullptr;         // what the carrying element's name holds for it
    std::optional<std::u16string> carrier;      // the last carrying element
    std::optional<std::u16string> carrierHref;  // its href attribute
    bool carrierHasText = false;                // it has a text child
    std::u16string carrierText;                 // its text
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
        if (mField != kNoField && !mFieldDone && (!mNeededChild || mInNeededChild))
            mCollected.append(chars, length);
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
            if (mInFault) faultFieldStarted(element);
            if (mResponseCarrierPart && envelope::nameContains(name, mResponseCarrierPart)) {
                mOutline.carrier = element;
                mOutline.carrierHref = hrefOf(attributes, attributeCount);
                mOutline.carrierHasText = false;
                mOutline.carrierText.clear();
                mInCarrier = true;
            }
        } else if (mDepth == 5 && mNeededChild && !mInNeededChild) {
            mInNeededChild = hasLocalName(element, mNeededChild);
        }
    }

    // The fields of a fault: SOAP 1.1's faultcode, faultstring, faultactor and detail, and
    // SOAP 1.2's Code/Value, Reason/Text, Role and Detail.
    void faultFieldStarted(std::u16string_view element)
    {
        static const struct {
            const char16_t* name;
            int field;
            const char16_t* child;
        } kFields[] = {{u"faultcode", 0, nullptr}, {u"faultstring", 1, nullptr}, {u"faultactor", 2, nullptr},
                       {u"detail", 3, nullptr},    {u"Code", 0, u"Value"},       {u"Reason", 1, u"Text"},
                       {u"Role", 2, nullptr},      {u"Detail", 3, nullptr}};
        for (const auto& f : kFields) {
            if (!hasLocalName(element, f.name)) continue;
            mField = f.field;
            mNeededChild = f.child;
            mInNeededChild = false;
            mFieldDone = false;
            mCollected.clear();
            return;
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
            if (mField != kNoField && mOutline.faultFields[mField].empty())
                mOutline.faultFields[mField] = trimmed(mCollected);
            mField = kNoField;
            mNeededChild = nullptr;
            mInCarrier = false;
        } else if (mDepth == 5 && mInNeededChild) {
            mFieldDone = true;  // the first such child gives the text
            mInNeededChild = false;
        }
        --mDepth;
    }

    void textArrived(const XMLCh* chars, XMLSize_t length) override
    {
        if (!mInCarrier || mDepth != 4 || !length) return;
        mOutline.carrierHasText = true;
        mOutline.carrierText.append(chars, length);
    }

    static std::u16string trimmed(const std::u16string& text)
    {
        const auto blank = [](char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; };
        size_t begin = 0, end = text.size();
        while (begin < end && blank(text[begin])) ++begin;
        while (end > begin && blank(text[end - 1])) --end;
        return text.substr(begin, end - begin);
    }

    void otherNodeArrived() override {}

    Outline mOutline;
    size_t mDepth = 0;  // open elements
    Body mBody = Body::None;
    bool mInFault = false;                        // the open element of level 3 is the first fault
    const XMLCh* mResponseCarrierPart = nullptr;  // the open response's, when it is one
    bool mInCarrier = false;                      // the open element of level 4 is a carrying element
    static constexpr int kNoField = -1;
    int mField = kNoField;                   // the first fault's field open at level 4, or kNoField
    const char16_t* mNeededChild = nullptr;  // the field's text is that of its first child of this name
    bool mInNeededChild = false;
    bool mFieldDone = false;  // the field's text is complete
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

void say(QVDecodeResult& result, QVDecodeResult::Status status, std::string description)
{
    result.status = status;
    result.description = std::move(description);
}

// The first failure of the archive in base64 text, as the extraction meets it: its result
// code, or kZipOk when an entry came out.
int archiveFault(const char* text)
{
    ZipArchive* zip = nullptr;
    int rc = zipOpenFromBase64(text, &zip);
    if (rc != kZipOk) return rc;
    int32_t count = -1;
    rc = zipLocateEntry(zip, &count);
    if (rc == kZipOk && count <= 0) rc = kZipNoEntry;
    for (int32_t i = 0; rc == kZipOk && i < count; ++i) {
        int32_t index = i;
        rc = zipLocateEntry(zip, &index);
        char* entry = nullptr;
        if (rc == kZipOk) rc = zipExtractCurrent(zip, &entry);
        std::free(entry);
    }
    zipClose(zip);
    return rc;
}

// An archive fault of a compressed payload text: true when there is one, told in result.
bool explainArchive(const char* text, QVDecodeResult& result, const std::string& where)
{
    const int rc = archiveFault(text);
    if (rc == kZipOk) return false;
    say(result, QVDecodeResult::ArchiveFault,
        "the compressed payload" + where + " is not a readable ZIP archive (result code " + std::to_string(rc)
            + ")");
    result.archiveCode = rc;
    return true;
}

void explainOutline(const Outline& outline, bool compressed, QVDecodeResult& result)
{
    if (outline.faultFound) {
        result.faultCode = shown(outline.faultFields[0]);
        result.faultString = shown(outline.faultFields[1]);
        result.faultActor = shown(outline.faultFields[2]);
        result.faultDetail = shown(outline.faultFields[3]);
        say(result, QVDecodeResult::SoapFault,
            "the service answered with a SOAP fault"
                + (result.faultString.empty() ? "" : ": " + result.faultString));
        return;
    }
    if (!outline.soapBody) {
        say(result, QVDecodeResult::NotSoap,
            outline.otherBody ? "no soapenv:Body element: the response's body is " + shown(*outline.otherBody)
                                    + ", which is not read"
                              : "not a SOAP response: no soapenv:Body element");
        return;
    }
    if (!outline.response) {
        say(result, QVDecodeResult::NotSoap,
            "no response element in soapenv:Body (an element whose name contains ns1:get or "
            "ns1:initAPIResponse)"
                + (outline.firstChild ? "; its first element is " + shown(*outline.firstChild)
                                      : std::string()));
        return;
    }
    if (!outline.carrier) {
        say(result, QVDecodeResult::NoCarrier,
            "no carrying element in " + shown(*outline.response) + " (an element whose name contains "
                + shown(outline.carrierPart) + ")");
        return;
    }
    if (!outline.carrierHasText) {
        say(result, QVDecodeResult::NoCarrier, explainCarrierWithoutText(outline));
        return;
    }
    if (compressed
        && explainArchive(utf8(outline.carrierText).c_str(), result, " in " + shown(*outline.carrier)))
        return;
    say(result, QVDecodeResult::PayloadUndecoded,
        "the payload in " + shown(*outline.carrier) + " decoded to nothing");
}

std::string domExceptionText(short code)
{
    char text[64];
    QVXmlErrorReporter::getDOMExceptionText(code, text);
    return text;
}

}  // namespace

namespace {

// Scans text as the library reads it and tells what stops it; false when nothing does,
// with the outline gathered.
bool explainScan(const char* text, const char* what, OutlineReader& reader, QVDecodeResult& result,
                 const std::string& notSoap)
{
    if (std::string_view(text).find_first_not_of(" \t\r\n") == std::string_view::npos) {
        say(result, QVDecodeResult::Empty, std::string("the ") + what + " is empty");
        return true;
    }
    // Every Xerces-C object of the scan, exceptions included, ends while the parser holds
    // the platform up.
    XmlEventParser parser;
    if (!parser.ready()) {
        say(result, QVDecodeResult::NotRead, "the text was not read: the XML parser could not start");
        return true;
    }
    FirstFatalError errors;
    std::optional<std::string> stopped;  // why an exception of the parser ended the scan
    try {
        if (parser.scanBuffer(text, reader, errors) == XmlEventParser::ScanEnd::DocumentType) {
            say(result, QVDecodeResult::NotRead,
                notSoap + "it has a document type declaration, which is not read");
            return true;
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
    if (errors.text()) {
        say(result, QVDecodeResult::NotWellFormed, notSoap + "not well-formed XML: " + *errors.text());
        result.line = errors.line();
        result.column = errors.column();
        return true;
    }
    if (stopped) {
        say(result, QVDecodeResult::NotRead, notSoap + *stopped);
        return true;
    }
    // A text that ends with elements open is not well-formed; a scan that ends quietly with
    // elements open stopped at the bound, which the element past it never passes.
    if (reader.openElements() == kXmlMaxOpenElements) {
        say(result, QVDecodeResult::NotRead,
            "the " + std::string(what) + " has more than " + std::to_string(kXmlMaxOpenElements)
                + " elements open at once, the most that the library reads");
        return true;
    }
    return false;
}

}  // namespace

void explainUndecodedResponse(const char* response, bool compressed, QVDecodeResult& result)
{
    OutlineReader reader;
    if (!explainScan(response, "response", reader, result, "not a SOAP response: "))
        explainOutline(reader.outline(), compressed, result);
}

void explainUndecodedPayload(const char* payload, bool compressed, QVDecodeResult& result)
{
    if (compressed) {
        if (explainArchive(payload, result, "")) return;
        const ExtractedPayload extracted = extractZipPayload(payload);
        OutlineReader reader;
        if (extracted
            && explainScan(extracted.get(), "archive's payload", reader, result, "the archive's payload: "))
            return;
    } else {
        OutlineReader reader;
        if (explainScan(payload, "payload", reader, result, "the payload: ")) return;
    }
    say(result, QVDecodeResult::PayloadUndecoded, "no object could be decoded from the payload");
}

void explainIncomplete(const char* text, QVDecodeResult& result)
{
    XmlEventParser parser;
    if (!parser.ready()) return;
    OutlineReader reader;
    FirstFatalError errors;
    try {
        parser.scanBuffer(text, reader, errors);
    } catch (const SAXException&) {
    } catch (const XMLException&) {
    } catch (const DOMException&) {
    }
    if (!errors.text()) return;
    say(result, QVDecodeResult::Incomplete, "the text is not well-formed XML: " + *errors.text());
    result.line = errors.line();
    result.column = errors.column();
}
