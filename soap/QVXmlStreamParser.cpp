#include "soap/QVXmlStreamParser.h"

#include "soap/SurrogatePairs.h"

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <cstdio>
#include <cstring>
#include <string>

using namespace xercesc;

namespace {

// No SOAP message may carry a document type declaration; the scanner's switch for that
// is reachable only from a parser subclass.
class NoDoctypeDOMParser : public XercesDOMParser {
public:
    explicit NoDoctypeDOMParser(MemoryManager* memory) : XercesDOMParser(nullptr, memory, nullptr)
    {
        getScanner()->setDisallowDTD(true);
    }
};

// Far above what any payload needs; without a DTD no entity can be declared anyway.
constexpr XMLSize_t kEntityExpansionLimit = 10000;

void writeTranscoded(const char* format, const XMLCh* message)
{
    char* text = XMLString::transcode(message);
    std::fprintf(stderr, format, text ? text : "");
    XMLString::release(&text);
}

void describeParseError(const XMLCh* message)
{
    std::fprintf(stderr, "An error occurred while parsing\n   Message: ");
    writeTranscoded("%s\n", message);
}

} // namespace

QVXmlStreamParser::QVXmlStreamParser()
{
    // Without a platform no DOM parser can be made; every parse then ends without a document.
    if (!mPlatform.isUp()) return;
    mParser = std::make_unique<NoDoctypeDOMParser>(&mMemory);
    mReporter = std::make_unique<QVXmlErrorReporter>();
    mSecurity.setEntityExpansionLimit(kEntityExpansionLimit);

    mParser->setErrorHandler(mReporter.get());
    mParser->setValidationScheme(XercesDOMParser::Val_Never);
    mParser->setDoNamespaces(false);
    mParser->setDoSchema(false);
    mParser->setValidationSchemaFullChecking(false);
    mParser->setExitOnFirstFatalError(true);
    mParser->setLoadExternalDTD(false);
    mParser->setDisableDefaultEntityResolution(true);
    mParser->setSecurityManager(&mSecurity);
}

QVXmlStreamParser::~QVXmlStreamParser() = default;

void QVXmlStreamParser::runParse(const InputSource& source) { mParser->parse(source); }

void QVXmlStreamParser::parseBuffer(const char* text, const XMLCh* encoding)
{
    if (!text || !mParser) return;
    try {
        std::string joined;
        const char* xml = joinSurrogatePairReferences(text, joined);
        // The terminating NUL is the buffer's last byte.
        MemBufInputSource source(reinterpret_cast<const XMLByte*>(xml), std::strlen(xml) + 1, "", false,
                                 &mMemory);
        if (encoding) source.setEncoding(encoding);
        runParse(source);
        mDocument = mParser->getDocument();
    } catch (const SAXException& e) {
        describeParseError(e.getMessage());
    } catch (const XMLException& e) {
        describeParseError(e.getMessage());
    } catch (const DOMException& e) {
        char message[2048];
        QVXmlErrorReporter::getDOMExceptionText(e.code, message);
        std::fprintf(stderr, "\nDOM Error during parsing: '%s'\n", text);
        std::fprintf(stderr, "DOMException code is:  %d\n", e.code);
        std::fprintf(stderr, "Message is: %s\n", message);
    } catch (...) {
        std::fprintf(stderr, "A fatal error occurred while parsing\n");
        throw;
    }
}
