#pragma once

#include <xercesc/framework/XMLDocumentHandler.hpp>

// The scanner's events as the DOM builder of Xerces-C turns them into nodes, for handlers
// that must read a document exactly as a walk over its DOM would: character data inside
// the document element is text (several pieces in a row make one text node), while a
// comment, a processing instruction, a CDATA section or an entity reference is another
// node between texts, and whatever an entity reference holds is not a child of the element
// around it. The declaration of an XML version other than 1.0 or 1.1 raises the DOMException
// that the DOM raises for it.
//
// An exception from the handler's own steps (a host object or a payload decoded inside
// the scan running out of memory) ends the scan and passes on; threw() then tells the
// parser that it is not the scanner's own failure, which the parser describes.
class DomShapedEvents : public xercesc::XMLDocumentHandler {
protected:
    // An element starts; its name and attributes as the scanner gives them.
    virtual void elementStarted(const XMLCh* name, const xercesc::RefVectorOf<xercesc::XMLAttr>& attributes,
                                XMLSize_t attributeCount) = 0;
    virtual void elementEnded() = 0;
    // A piece of text inside the document element.
    virtual void textArrived(const XMLCh* chars, XMLSize_t length) = 0;
    // A node that is neither an element nor text, inside the document element.
    virtual void otherNodeArrived() = 0;

public:
    // Whether one of the steps above threw.
    bool threw() const { return mThrew; }

    void docCharacters(const XMLCh* const chars, const XMLSize_t length, const bool cdataSection) override;
    void docComment(const XMLCh* const comment) override;
    void docPI(const XMLCh* const target, const XMLCh* const data) override;
    void endDocument() override {}
    void endElement(const xercesc::XMLElementDecl& elemDecl, const unsigned int uriId, const bool isRoot,
                    const XMLCh* const prefixName) override;
    void endEntityReference(const xercesc::XMLEntityDecl& entDecl) override;
    void ignorableWhitespace(const XMLCh* const chars, const XMLSize_t length,
                             const bool cdataSection) override;
    void resetDocument() override {}
    void startDocument() override {}
    void startElement(const xercesc::XMLElementDecl& elemDecl, const unsigned int uriId,
                      const XMLCh* const prefixName, const xercesc::RefVectorOf<xercesc::XMLAttr>& attrList,
                      const XMLSize_t attrCount, const bool isEmpty, const bool isRoot) override;
    void startEntityReference(const xercesc::XMLEntityDecl& entDecl) override;
    void XMLDecl(const XMLCh* const versionStr, const XMLCh* const encodingStr,
                 const XMLCh* const standaloneStr, const XMLCh* const actualEncodingStr) override;

private:
    // Runs one of the steps above, noting that it threw.
    template <class Step>
    void run(Step&& step);

    bool mThrew = false;
    size_t mElementDepth = 0;  // open elements; text outside the document element is dropped
    size_t mEntityDepth = 0;   // open entity references, whose content is not reported
};
