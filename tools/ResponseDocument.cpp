/*
 * Parses a response text once, in the constructor, and then serves the resulting DOM read-only.
 * Failures arrive by two routes, an exception from the library or a report to the error handler,
 * and both end up in one message. That message also acts as the gate: while it is non-empty, no
 * element is handed out.
 */
#include "ResponseDocument.h"

#include "soap/xerces/XmlParserSettings.h"

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLException.hpp>

#include <cstring>

using namespace xercesc;

namespace {

// Brings the platform up for as long as it lives; declared first, so it goes last.
struct PlatformGuard {
    PlatformGuard() { XMLPlatformUtils::Initialize(); }
    ~PlatformGuard() { XMLPlatformUtils::Terminate(); }
    PlatformGuard(const PlatformGuard&) = delete;
    PlatformGuard& operator=(const PlatformGuard&) = delete;
};

// Keeps the first error in one line instead of writing it anywhere.
class FirstError : public ErrorHandler {
public:
    void warning(const SAXParseException&) override {}
    // A non-fatal error counts too: once any text is kept, root() gives null even if the parser
    // built a tree.
    void error(const SAXParseException& e) override { keep(e); }
    void fatalError(const SAXParseException& e) override { keep(e); }
    void resetErrors() override {}

    const std::string& text() const { return mText; }

private:
    void keep(const SAXParseException& e)
    {
        if (!mText.empty()) return;
        mText = utf8(e.getMessage()) + " (line " + std::to_string(e.getLineNumber()) + ", column "
                + std::to_string(e.getColumnNumber()) + ")";
    }

    std::string mText;
};

// The switch that refuses a document type declaration is reachable only from a subclass.
class NoDoctypeDOMParser : public XercesDOMParser {
public:
    NoDoctypeDOMParser() { getScanner()->setDisallowDTD(true); }
};

}  // namespace

// The parser keeps bare pointers to errors and security, so both are declared before dom and
// outlive it.
struct ResponseDocument::Parser {
    PlatformGuard platform;
    FirstError errors;
    SecurityManager security;
    NoDoctypeDOMParser dom;
};

ResponseDocument::ResponseDocument(const std::string& text) : mParser(std::make_unique<Parser>())
{
    XercesDOMParser& dom = mParser->dom;
    mParser->security.setEntityExpansionLimit(kXmlEntityExpansionLimit);
    dom.setErrorHandler(&mParser->errors);
    dom.setValidationScheme(XercesDOMParser::Val_Never);
    dom.setDoNamespaces(false);
    dom.setDoSchema(false);
    dom.setExitOnFirstFatalError(true);
    dom.setLoadExternalDTD(false);
    dom.setDisableDefaultEntityResolution(true);
    dom.setSecurityManager(&mParser->security);
    try {
        // The library reads the text up to its first NUL; so does this.
        MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.c_str()), std::strlen(text.c_str()),
                                 "response");
        dom.parse(source);
    } catch (const XMLException& e) {
        // Xerces-C's OutOfMemoryException is not an XMLException, so it passes through to the
        // caller.
        mError = utf8(e.getMessage());
    }
    // The handler returns instead of throwing, so parse can come back normally after a syntax
    // error; its text has to be fetched here.
    if (mError.empty()) mError = mParser->errors.text();
    // root() consults mError, so this check works only after both error sources have been merged.
    if (mError.empty() && !root()) mError = "no document element";
}

// Defined here because unique_ptr needs the complete Parser to delete it.
ResponseDocument::~ResponseDocument() = default;

const DOMElement* ResponseDocument::root() const
{
    // A failed parse can leave a partial document behind, which this test withholds. The element
    // belongs to the parser and dies with this instance.
    const DOMDocument* document = mError.empty() ? mParser->dom.getDocument() : nullptr;
    return document ? document->getDocumentElement() : nullptr;
}

std::string utf8(const XMLCh* text)
{
    if (!text) return {};
    // The transcoder owns its buffer, so the bytes are copied out before it goes. The platform
    // must be up.
    TranscodeToStr bytes(text, "UTF-8");
    return std::string(reinterpret_cast<const char*>(bytes.str()), bytes.length());
}
