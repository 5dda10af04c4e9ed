// The element-kind dispatch and the string, list and map deserializers over the DOM.
#include <vavezova/QVSerDesSoapData.h>

#include "soap/dom/DomText.h"
#include "soap/rules/HandOver.h"
#include "soap/rules/LibraryNames.h"
#include "soap/rules/PayloadAssembly.h"
#include "soap/rules/PayloadVocabulary.h"

#include <qkhost/QKHashTableStr.h>
#include <qkhost/QKListOb.h>
#include <qkhost/QKString.h>
#include <qkhost/QKTreeNode.h>
#include <qkhost/QVTableEx.h>

#include <xercesc/dom/DOMNode.hpp>

#include <memory>

using namespace xercesc;

// Null means that there is no text, which callers tell apart from an empty one. The string comes
// from XMLString::transcode, so the caller must release it; the callers here hold it in a
// TranscodedText.
char* QVSerDesSoapData::getNodeTextValue(void* node)
{
    const XMLCh* text = firstTextValue(static_cast<DOMNode*>(node));
    return text ? XMLString::transcode(text) : nullptr;
}

// Lists and maps come back here for their items with a raised depth, so the one check at the top
// bounds their nesting. A node that is not an element, or one of unknown kind, gives null.
QKObject* QVSerDesSoapData::deserializeObject(void* node, int depth)
{
    // An element at exactly kMaxDepth is still decoded; a deeper one gives null before its
    // children are visited.
    if (depth > payload::kMaxDepth) return nullptr;
    const DOMNode* element = static_cast<DOMNode*>(node);
    if (element->getNodeType() != DOMNode::ELEMENT_NODE) return nullptr;
    switch (payload::kindOf(element->getNodeName())) {
    case payload::Kind::List: return deserializeList(node, depth);
    case payload::Kind::Map: return deserializeMap(node, depth);
    case payload::Kind::Table: return deserializeTable(node, depth);
    case payload::Kind::Tree: return deserializeTree(node, depth);
    case payload::Kind::String: return deserializeString(node);
    case payload::Kind::None: break;
    }
    return nullptr;
}

QKList* QVSerDesSoapData::deserializeList(void* node, int depth)
{
    auto list = newPayloadList();
    for (DOMNode* child = firstElementChild(static_cast<DOMNode*>(node)); child;
         child = nextElementSibling(child))
        handOver(deserializeObject(child, depth + payload::kListItemDepthStep),
                 [&](QKObject* item) { list->add(item); });
    return list.release();
}

QKString* QVSerDesSoapData::deserializeString(void* node)
{
    TranscodedText text(getNodeTextValue(node));
    return newPayloadString(text.get());
}

// A key stays in force until the next name element, so one name followed by two values makes two
// insertions under the same key.
QKHashTableStr* QVSerDesSoapData::deserializeMap(void* node, int depth)
{
    auto map = newPayloadMap();
    std::unique_ptr<QKString> key;
    for (DOMNode* child = firstElementChild(static_cast<DOMNode*>(node)); child;
         child = nextElementSibling(child)) {
        if (isElementNamed(child, payload::kName)) {
            TranscodedText text(getNodeTextValue(child));
            key = std::make_unique<QKString>(text.orEmpty());
        } else if (isElementNamed(child, payload::kValue) && key) {
            // A value before any name has no key to go under and is not decoded.
            DOMNode* first = firstElementChild(child);
            std::unique_ptr<QKObject> object(
                first ? deserializeObject(first, depth + payload::kMapValueDepthStep) : nullptr);
            // The text is read only when no object was made. A value whose first child element is
            // of unknown kind therefore falls back to its own text, and later child elements are
            // not looked at.
            TranscodedText text(object ? nullptr : getNodeTextValue(child));
            insertMapValue(*map, *key, std::move(object), text.get());
        }
    }
    mapLibraryList(*map);
    return map.release();
}
