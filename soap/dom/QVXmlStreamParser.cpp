#include "soap/dom/QVXmlStreamParser.h"

#include "soap/xerces/AttributeBound.h"
#include "soap/xerces/OpenElementBound.h"
#include "soap/xerces/SurrogatePairs.h"
#include "soap/xerces/XmlParseErrors.h"
#include "soap/xerces/XmlParserSettings.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <string>

using namespace xercesc;

namespace {

// No SOAP message may carry a document type declaration; the scanner's switch for that
// is reachable only from a parser subclass. The open elements are bounded.
class NoDoctypeDOMParser : public OpenElementsBounded<XercesDOMParser> {
public:
    explicit NoDoctypeDOMParser(MemoryManager* memory) : OpenElementsBounded(nullptr, memory, nullptr)
    {
        getScanner()->setDisallowDTD(true);
    }
};

}  // namespace

QVXmlStreamParser::QVXmlStreamParser()
{
    // Without a platform no DOM parser can be made; every parse then ends without a document.
    if (!mPlatform.isUp()) return;
    mParser = std::make_unique<NoDoctypeDOMParser>(&mMemory);
    mReporter = std::make_unique<QVXmlErrorReporter>();
    mSecurity.setEntityExpansionLimit(kXmlEntityExpansionLimit);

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

// The reporter goes first, then the DOM parser with its document, then the platform.
QVXmlStreamParser::~QVXmlStreamParser() = default;

void QVXmlStreamParser::runParse(const InputSource& source) { mParser->parse(source); }

void QVXmlStreamParser::parseBuffer(const char* text, const XMLCh* encoding)
{
    if (!text || !mParser) return;
    std::string joined;
    size_t length = 0;
    const char* xml = joinSurrogatePairReferences(text, joined, &length);
    // Outside the parse: its own running out of memory is no parser's.
    xml = boundAttributes(xml, length, encoding, joined);
    runDescribingExceptions(text, [&] {
        // The terminating NUL is the buffer's last byte.
        MemBufInputSource source(reinterpret_cast<const XMLByte*>(xml), length + 1, "", false, &mMemory);
        if (encoding) source.setEncoding(encoding);
        runParse(source);
        mDocument = mParser->getDocument();
    });
}
