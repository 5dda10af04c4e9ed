#include "soap/events/XmlEventParser.h"

#include "soap/xerces/AttributeBound.h"
#include "soap/xerces/OpenElementBound.h"
#include "soap/xerces/SurrogatePairs.h"
#include "soap/xerces/XmlParseErrors.h"
#include "soap/xerces/XmlParserSettings.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/SAX2XMLReaderImpl.hpp>
#include <xercesc/sax/DTDHandler.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <string>

using namespace xercesc;

namespace {

// Thrown to end a scan at a document type declaration, as the scanner's own refusal
// (a fatal error, swallowed) ends it.
struct DocumentTypeRefused {};

// The SAX2 reader as the scanner's document handler, its events sent straight on to the
// handler of the scan. The reader's own layer of those events serves SAX2 content and
// lexical handlers, which are never set here, so each event goes to the handler without
// it. The handler is still installed in the reader, which has the scanner report to it
// only while one is, and which resets it with the document.
class DirectEvents : public SAX2XMLReaderImpl {
public:
    using SAX2XMLReaderImpl::SAX2XMLReaderImpl;

    // The handler of the scans from now on, in place of the one before; null for none.
    void sendEventsTo(XMLDocumentHandler* handler)
    {
        if (mEvents) removeAdvDocHandler(mEvents);
        mEvents = handler;
        if (mEvents) installAdvDocHandler(mEvents);
    }

    void docCharacters(const XMLCh* const chars, const XMLSize_t length, const bool cdataSection) override
    {
        mEvents->docCharacters(chars, length, cdataSection);
    }
    void docComment(const XMLCh* const comment) override { mEvents->docComment(comment); }
    void docPI(const XMLCh* const target, const XMLCh* const data) override { mEvents->docPI(target, data); }
    void endDocument() override { mEvents->endDocument(); }
    void endElement(const XMLElementDecl& decl, const unsigned int uriId, const bool isRoot,
                    const XMLCh* const prefix) override
    {
        mEvents->endElement(decl, uriId, isRoot, prefix);
    }
    void endEntityReference(const XMLEntityDecl& entity) override { mEvents->endEntityReference(entity); }
    void ignorableWhitespace(const XMLCh* const chars, const XMLSize_t length,
                             const bool cdataSection) override
    {
        mEvents->ignorableWhitespace(chars, length, cdataSection);
    }
    void startDocument() override { mEvents->startDocument(); }
    void startElement(const XMLElementDecl& decl, const unsigned int uriId, const XMLCh* const prefix,
                      const RefVectorOf<XMLAttr>& attributes, const XMLSize_t count, const bool isEmpty,
                      const bool isRoot) override
    {
        mEvents->startElement(decl, uriId, prefix, attributes, count, isEmpty, isRoot);
    }
    void startEntityReference(const XMLEntityDecl& entity) override { mEvents->startEntityReference(entity); }
    void XMLDecl(const XMLCh* const version, const XMLCh* const encoding, const XMLCh* const standalone,
                 const XMLCh* const actualEncoding) override
    {
        mEvents->XMLDecl(version, encoding, standalone, actualEncoding);
    }

private:
    XMLDocumentHandler* mEvents = nullptr;
};

}  // namespace

// No SOAP message may carry a document type declaration. The SAX2 reader has no switch
// for the scanner's refusal, so it stops at the declaration itself: with a DTD handler
// installed, the scanner reports every declaration here, before reading any subset. The
// open elements are bounded, as in the DOM parser.
class XmlEventParser::Reader : public OpenElementsBounded<DirectEvents> {
public:
    explicit Reader(MemoryManager* memory) : OpenElementsBounded(memory, nullptr) { setDTDHandler(&mNoDtd); }

    void doctypeDecl(const DTDElementDecl&, const XMLCh* const, const XMLCh* const, const bool,
                     const bool) override
    {
        throw DocumentTypeRefused();
    }

private:
    class NoDtdHandler : public DTDHandler {
    public:
        void notationDecl(const XMLCh* const, const XMLCh* const, const XMLCh* const) override {}
        void unparsedEntityDecl(const XMLCh* const, const XMLCh* const, const XMLCh* const,
                                const XMLCh* const) override
        {
        }
        void resetDocType() override {}
    };
    NoDtdHandler mNoDtd;
};

namespace {

// Runs undo when it goes out of scope.
template <class Undo>
struct ScopeExit {
    Undo undo;
    ~ScopeExit() { undo(); }
};

template <class Undo>
ScopeExit<Undo> onExit(Undo undo)
{
    return {undo};
}

}  // namespace

XmlEventParser::XmlEventParser()
{
    if (!mPlatform.isUp()) return;
    mSecurity.setEntityExpansionLimit(kXmlEntityExpansionLimit);
    mReader = std::make_unique<Reader>(&mMemory);
    mReader->setErrorHandler(&mReporter);
    mReader->setFeature(XMLUni::fgSAX2CoreValidation, false);
    mReader->setFeature(XMLUni::fgXercesDynamic, false);
    mReader->setFeature(XMLUni::fgSAX2CoreNameSpaces, false);
    mReader->setFeature(XMLUni::fgXercesSchema, false);
    mReader->setFeature(XMLUni::fgXercesSchemaFullChecking, false);
    mReader->setExitOnFirstFatalError(true);
    mReader->setFeature(XMLUni::fgXercesLoadExternalDTD, false);
    mReader->setFeature(XMLUni::fgXercesDisableDefaultEntityResolution, true);
    mReader->setProperty(XMLUni::fgXercesSecurityManager, &mSecurity);
}

XmlEventParser::~XmlEventParser() = default;

bool XmlEventParser::parseBuffer(const char* text, DomShapedEvents& handler, const XMLCh* encoding)
{
    if (!text || !mReader) return false;
    return scan(text, handler, encoding, &handler).has_value();
}

XmlEventParser::ScanEnd XmlEventParser::scanBuffer(const char* text, XMLDocumentHandler& handler,
                                                   ErrorHandler& errors)
{
    mReader->setErrorHandler(&errors);
    const auto restore = onExit([this] { mReader->setErrorHandler(&mReporter); });
    return *scan(text, handler, nullptr, nullptr);
}

std::optional<XmlEventParser::ScanEnd> XmlEventParser::scan(const char* text, XMLDocumentHandler& handler,
                                                            const XMLCh* encoding,
                                                            const DomShapedEvents* described)
{
    mReader->sendEventsTo(&handler);
    const auto uninstall = onExit([&] { mReader->sendEventsTo(nullptr); });
    std::string joined;
    size_t length = 0;
    const char* xml = joinSurrogatePairReferences(text, joined, &length);
    // Outside the parse: its own running out of memory is no parser's.
    xml = boundAttributes(xml, length, encoding, joined);
    ScanEnd end = ScanEnd::Ended;
    const auto parse = [&] {
        // The terminating NUL is the buffer's last byte.
        MemBufInputSource source(reinterpret_cast<const XMLByte*>(xml), length + 1, "", false, &mMemory);
        // Read where it lies: the text outlives the parse.
        source.setCopyBufToStream(false);
        if (encoding) source.setEncoding(encoding);
        try {
            mReader->parse(source);
        } catch (const DocumentTypeRefused&) {
            end = ScanEnd::DocumentType;
        }
    };
    if (!described) {
        parse();
    } else if (!runDescribingExceptions(text, parse, [described] { return described->threw(); })) {
        return std::nullopt;
    }
    return end;
}
