#pragma once

#include "soap/xerces/XmlParserSettings.h"

#include <xercesc/framework/XMLAttr.hpp>
#include <xercesc/framework/XMLElementDecl.hpp>
#include <xercesc/util/RefVectorOf.hpp>

#include <cstddef>

// Counts the open elements of one scan. The element that would pass kXmlMaxOpenElements
// ends the scan as a fatal error there ends it: what came before it is reported, nothing
// of it. Used by one parser's thread.
class OpenElementBound {
public:
    // At the start of each scan: a scan that ended early may have left elements counted.
    void reset()
    {
        mOpen = 0;
        mInEmpty = false;
    }
    // An element starts (isEmpty: it ends there too); throws to end the scan at the bound.
    void started(bool isEmpty);
    // The start of an element has been handled.
    void startHandled() { mInEmpty = false; }
    // An element ends: a non-empty one, or an empty one whose start is being handled (the
    // DOM parser ends those itself), which was never counted.
    void ended()
    {
        if (mInEmpty) {
            mInEmpty = false;
        } else if (mOpen) {
            --mOpen;
        }
    }

private:
    std::size_t mOpen = 0;
    bool mInEmpty = false;  // an empty element's start is being handled
};

// A Xerces-C parser (the DOM parser or the SAX2 reader, both the scanner's document
// handler) whose scans stop at the bound before the element past it reaches the parser.
template <class Parser>
class OpenElementsBounded : public Parser {
public:
    using Parser::Parser;

    void startDocument() override
    {
        mOpen.reset();
        Parser::startDocument();
    }

    void startElement(const xercesc::XMLElementDecl& decl, const unsigned int uriId,
                      const XMLCh* const prefix, const xercesc::RefVectorOf<xercesc::XMLAttr>& attributes,
                      const XMLSize_t count, const bool isEmpty, const bool isRoot) override
    {
        mOpen.started(isEmpty);
        Parser::startElement(decl, uriId, prefix, attributes, count, isEmpty, isRoot);
        mOpen.startHandled();
    }

    void endElement(const xercesc::XMLElementDecl& decl, const unsigned int uriId, const bool isRoot,
                    const XMLCh* const prefix) override
    {
        mOpen.ended();
        Parser::endElement(decl, uriId, isRoot, prefix);
    }

private:
    OpenElementBound mOpen;
};
