/*
 * Lets the deserializers walk a parsed document by elements alone, stepping over the text and
 * comments between them, and read names, text and numeric attributes. The nodes and strings
 * returned still belong to the document, so callers must not release them.
 */
#include "soap/dom/DomText.h"

#include "soap/rules/EnvelopeVocabulary.h"
#include "soap/rules/PayloadVocabulary.h"

#include <xercesc/dom/DOMNamedNodeMap.hpp>

using namespace xercesc;

const XMLCh* firstTextValue(const DOMNode* node)
{
    // Looks at direct children only. A CDATA section has another node type and is passed over.
    for (DOMNode* child = node->getFirstChild(); child; child = child->getNextSibling())
        if (child->getNodeType() == DOMNode::TEXT_NODE) return child->getNodeValue();
    return nullptr;
}

bool isElementNamed(const DOMNode* node, const XMLCh* name)
{
    return node->getNodeType() == DOMNode::ELEMENT_NODE && XMLString::equals(node->getNodeName(), name);
}

bool isElementNameContaining(const DOMNode* node, const XMLCh* name)
{
    return node->getNodeType() == DOMNode::ELEMENT_NODE && envelope::nameContains(node->getNodeName(), name);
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
    // nextElementSibling starts after its argument, so a first child that is already an element
    // must be returned directly.
    return child && child->getNodeType() != DOMNode::ELEMENT_NODE ? nextElementSibling(child) : child;
}

int32_t attributeNumber(const DOMNode* element, const XMLCh* name)
{
    const DOMNamedNodeMap* attributes = element->getAttributes();
    // Nodes other than elements have no attribute map.
    const DOMNode* attribute = attributes ? attributes->getNamedItem(name) : nullptr;
    return payload::readNumber(attribute ? attribute->getNodeValue() : nullptr);
}
