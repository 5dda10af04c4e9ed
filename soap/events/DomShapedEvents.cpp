/*
 * Reduces the scanner's callbacks to four steps that a derived handler implements: element
 * started, element ended, text arrived, other node arrived. Two counters decide what gets through:
 * mElementDepth shuts out what lies outside the document element, and mEntityDepth what lies
 * inside an entity reference. Every step is called through run, which notes an exception before
 * passing it on.
 */
#include "soap/events/DomShapedEvents.h"

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/framework/XMLElementDecl.hpp>
#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XMLUni.hpp>

using namespace xercesc;

template <class Step>
void DomShapedEvents::run(Step&& step)
{
    try {
        step();
    } catch (...) {
        mThrew = true;
        throw;
    }
}

void DomShapedEvents::docCharacters(const XMLCh* const chars, const XMLSize_t length, const bool cdataSection)
{
    if (!mElementDepth || mEntityDepth) return;
    run([&] {
        if (cdataSection)
            otherNodeArrived();
        else
            textArrived(chars, length);
    });
}

void DomShapedEvents::ignorableWhitespace(const XMLCh* const chars, const XMLSize_t length, const bool)
{
    if (mElementDepth && !mEntityDepth) run([&] { textArrived(chars, length); });
}

void DomShapedEvents::docComment(const XMLCh* const)
{
    if (mElementDepth && !mEntityDepth) run([&] { otherNodeArrived(); });
}

void DomShapedEvents::docPI(const XMLCh* const, const XMLCh* const)
{
    if (mElementDepth && !mEntityDepth) run([&] { otherNodeArrived(); });
}

// The reference is reported before the counter rises, as the guard would otherwise suppress it.
// With a reference nested in another, the counter goes 0, 1, 2 and back, and only the outer one is
// reported.
void DomShapedEvents::startEntityReference(const XMLEntityDecl&)
{
    if (mElementDepth && !mEntityDepth) run([&] { otherNodeArrived(); });
    ++mEntityDepth;
}

void DomShapedEvents::endEntityReference(const XMLEntityDecl&)
{
    if (mEntityDepth) --mEntityDepth;
}

void DomShapedEvents::startElement(const XMLElementDecl& elemDecl, const unsigned int, const XMLCh* const,
                                   const RefVectorOf<XMLAttr>& attrList, const XMLSize_t attrCount,
                                   const bool isEmpty, const bool)
{
    // Elements inside a reference leave mElementDepth alone, so endElement has to make the same
    // test to keep the count paired.
    if (mEntityDepth) return;
    ++mElementDepth;
    run([&] {
        elementStarted(elemDecl.getFullName(), attrList, attrCount);
        // The scanner sends no end event for an empty element such as <a/>, so its end is reported
        // here.
        if (isEmpty) {
            --mElementDepth;
            elementEnded();
        }
    });
}

void DomShapedEvents::endElement(const XMLElementDecl&, const unsigned int, const bool, const XMLCh* const)
{
    if (mEntityDepth || !mElementDepth) return;
    --mElementDepth;
    run([&] { elementEnded(); });
}

// A missing or empty version passes. The exception is thrown outside run, so threw() stays false
// and the parser treats it like a failure of the scan.
void DomShapedEvents::XMLDecl(const XMLCh* const versionStr, const XMLCh* const, const XMLCh* const,
                              const XMLCh* const)
{
    // The DOM document keeps only the versions it knows.
    if (versionStr && *versionStr && !XMLString::equals(versionStr, XMLUni::fgVersion1_0)
        && !XMLString::equals(versionStr, XMLUni::fgVersion1_1))
        throw DOMException(DOMException::NOT_SUPPORTED_ERR, 0, XMLPlatformUtils::fgMemoryManager);
}
