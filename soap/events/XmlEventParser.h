#pragma once

#include "soap/events/DomShapedEvents.h"
#include "soap/xerces/ParseMemoryManager.h"
#include "soap/xerces/QVXmlErrorReporter.h"
#include "soap/xerces/XercesPlatformHold.h"

#include <xercesc/framework/XMLDocumentHandler.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/util/SecurityManager.hpp>

#include <memory>
#include <optional>

// Parses one XML text held in memory with Xerces-C's SAX2 reader, handing the scanner's
// events to a document handler as they come; nothing of the document is kept.
//
// The scanner runs as the DOM stream parser runs it: no namespace processing, no
// validation, nothing loaded from outside, bounded entity expansion, errors swallowed and
// the scan ended at the first fatal one, and any document type declaration ending the
// scan as text that is not well-formed does, as does an element past 4,096 open ones
// (OpenElementBound.h); an element with more than 10,000 attributes ends it where it
// starts (AttributeBound.h). Surrogate-pair references are joined first,
// as for the DOM stream parser. Each instance holds the Xerces-C platform up for its life
// (see XercesPlatformHold), keeps every block of the reader in its own memory manager,
// and serves one thread.
class XmlEventParser {
public:
    XmlEventParser();
    ~XmlEventParser();
    XmlEventParser(const XmlEventParser&) = delete;
    XmlEventParser& operator=(const XmlEventParser&) = delete;

    // True when the platform came up and texts can be parsed.
    bool ready() const { return mReader != nullptr; }

    // Parses the NUL-terminated text (read where it lies, unchanged until the call
    // returns), sending every event to handler. encoding (UTF-16, e.g. u"UTF-8") forces
    // the text's encoding over its XML declaration; null keeps the declared one. Returns
    // true when the scan ended by itself, at the end of the text or at its first error;
    // false for a null text, when not ready, and after one of Xerces-C's SAX, XML or DOM
    // exceptions, which is described on standard error as the DOM stream parser describes
    // it. Any other exception is passed on: the scanner's own (out of memory) described in
    // one line first, as the DOM stream parser describes it, the handler's own not (the
    // DOM path meets those after its parse, or, for a payload decoded inside the scan, in
    // that payload's own parse).
    bool parseBuffer(const char* text, DomShapedEvents& handler, const XMLCh* encoding = nullptr);

    // Where a scan stopped.
    enum class ScanEnd {
        Ended,         // at the end of the text, or at its first fatal error
        DocumentType,  // at a document type declaration
    };

    // Scans the NUL-terminated text as parseBuffer does (in its declared encoding), for a
    // caller that tells what a text holds rather than decodes it: the scanner's warnings
    // and errors go to errors instead of being swallowed, and every exception passes on
    // undescribed. Xerces-C's exceptions hold texts of the platform that this parser keeps
    // up: catch them while it lives. Needs ready() and a text.
    ScanEnd scanBuffer(const char* text, xercesc::XMLDocumentHandler& handler, xercesc::ErrorHandler& errors);

private:
    // Joins the text's surrogate pairs and scans it; nothing after an exception that it
    // described. Exceptions are described only with described, the handler as a decoding
    // handler (whose own exceptions pass on undescribed).
    std::optional<ScanEnd> scan(const char* text, xercesc::XMLDocumentHandler& handler, const XMLCh* encoding,
                                const DomShapedEvents* described);

    class Reader;  // the SAX2 reader that the scans run in

    XercesPlatformHold mPlatform;  // first in, last out
    ParseMemoryManager mMemory;    // every allocation of the reader and its input
    QVXmlErrorReporter mReporter;
    xercesc::SecurityManager mSecurity;
    std::unique_ptr<Reader> mReader;  // null when the platform failed to come up
};
