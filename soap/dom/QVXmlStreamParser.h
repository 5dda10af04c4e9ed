#pragma once

#include "soap/xerces/ParseMemoryManager.h"
#include "soap/xerces/QVXmlErrorReporter.h"
#include "soap/xerces/XercesPlatformHold.h"

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/InputSource.hpp>
#include <xercesc/util/SecurityManager.hpp>

#include <memory>

// Parses one XML text held in memory into a Xerces-C DOM document.
//
// Each instance brings the Xerces-C platform up when it is created and takes it down when
// it is destroyed; both steps are serialised process-wide, so stream parsers may be
// created and destroyed on several threads at once, and may nest. An instance, its
// document and every node and string reached from it are used by one thread and stay
// valid until the instance is destroyed. The parser loads nothing from outside: any
// document type declaration ends the parse like text that is not well-formed, no external
// entity is resolved, entity expansion is bounded, and an element past 4,096 open ones, or
// with more than 10,000 attributes, ends the parse where it starts, as text that is not
// well-formed there does. What it owns is held by members, the platform first, so that an
// exception from the constructor (out of memory) releases everything already made and
// takes the platform down again.
class QVXmlStreamParser {
public:
    QVXmlStreamParser();
    virtual ~QVXmlStreamParser();
    QVXmlStreamParser(const QVXmlStreamParser&) = delete;
    QVXmlStreamParser& operator=(const QVXmlStreamParser&) = delete;

    // Parses the NUL-terminated text (null is ignored), which is read where it lies and
    // must stay unchanged until the call returns; only a text with surrogate-pair
    // references to join is copied first (joinSurrogatePairReferences). encoding (UTF-16,
    // e.g. u"UTF-8") forces the text's encoding over its XML declaration; null keeps the
    // declared one.
    // Xerces-C's SAX, XML and DOM exceptions are described on standard error and leave
    // no document; any other exception is described in one line and passed on.
    void parseBuffer(const char* text, const XMLCh* encoding = nullptr);

    // The parsed document, or null when no parse has completed.
    xercesc::DOMDocument* document() const { return mDocument; }

protected:
    // Runs the DOM parser over source; a seam that lets tests raise the exceptions that
    // no real input reaches.
    virtual void runParse(const xercesc::InputSource& source);

private:
    XercesPlatformHold mPlatform;
    ParseMemoryManager mMemory;  // every allocation of the DOM parser and its input
    xercesc::SecurityManager mSecurity;
    std::unique_ptr<xercesc::XercesDOMParser> mParser;  // null when the platform failed to come up
    std::unique_ptr<QVXmlErrorReporter> mReporter;      // destroyed first
    xercesc::DOMDocument* mDocument = nullptr;
};
