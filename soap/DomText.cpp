/*
 * Small helpers for reading a Xerces DOM tree: they find child elements, test names, and turn
 * texts and attributes into UTF-8 or numbers. They take node pointers without checking them for
 * null.
 */
#include "soap/DomText.h"

#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/util/TransService.hpp>

#include <algorithm>
#include <limits>

using namespace xercesc;

const XMLCh* firstTextValue(const DOMNode* node)
{
    // Looks at direct children only; text inside nested elements or CDATA sections is not found.
    for (DOMNode* child = node->getFirstChild(); child; child = child->getNextSibling())
        if (child->getNodeType() == DOMNode::TEXT_NODE) return child->getNodeValue();
    return nullptr;
}

char* transcodeToUtf8(const XMLCh* text)
{
    if (!text) return nullptr;
    TranscodeToStr utf8(text, "UTF-8");
    // Adopting takes the buffer from the transcoder, whose destructor would free it; the caller
    // must release it through Xerces.
    return reinterpret_cast<char*>(utf8.adopt());
}

bool isElementNamed(const DOMNode* node, const XMLCh* name)
{
    return node->getNodeType() == DOMNode::ELEMENT_NODE && XMLString::equals(node->getNodeName(), name);
}

bool isElementNameContaining(const DOMNode* node, const XMLCh* name)
{
    // patternMatch gives the index of the first occurrence, or -1 for none.
    return node->getNodeType() == DOMNode::ELEMENT_NODE && XMLString::patternMatch(node->getNodeName(), name) >= 0;
}

DOMNode* nextElementSibling(const DOMNode* node)
{
    DOMNode* next = node->getNextSibling();
    while (next && next->getNodeType() != DOMNode::ELEMENT_NODE) next = next->getNextSibling();
    return next;
}

DOMNode* firstElementChild(const DOMNode* node)
{
    DOMNode* child = node->getFirstChild();
    return child && child->getNodeType() != DOMNode::ELEMENT_NODE ? nextElementSibling(child) : child;
}

int32_t attributeNumber(const DOMNode* element, const XMLCh* name)
{
    const DOMNamedNodeMap* attributes = element->getAttributes();
    const DOMNode* attribute = attributes ? attributes->getNamedItem(name) : nullptr;
    const XMLCh* p = attribute ? attribute->getNodeValue() : nullptr;
    // A missing attribute reads as 0, as does one without leading digits; "12px" reads as 12.
    if (!p) return 0;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    const bool negative = *p == '-';
    if (*p == '-' || *p == '+') ++p;
    // Accumulated as a negative number, whose range holds the lowest value too.
    constexpr int64_t lowest = std::numeric_limits<int32_t>::min();
    int64_t value = 0;
    // Stopping one below the lowest value keeps long digit runs from overflowing and still shows
    // that the range was passed: "3000000000" stops at -2147483649 and returns 2147483647, and
    // "-3000000000" returns -2147483648.
    for (; *p >= '0' && *p <= '9'; ++p) value = std::max(lowest - 1, value * 10 - (*p - '0'));
    if (negative) return static_cast<int32_t>(std::max(value, lowest));
    return static_cast<int32_t>(std::min(-value, static_cast<int64_t>(std::numeric_limits<int32_t>::max())));
}
