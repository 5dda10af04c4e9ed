// The tree and table deserializers over the DOM.
#include <vavezova/QVSerDesSoapData.h>

#include "soap/dom/DomText.h"
#include "soap/rules/HostArgument.h"
#include "soap/rules/LibraryNames.h"
#include "soap/rules/PayloadAssembly.h"
#include "soap/rules/PayloadVocabulary.h"

#include <qkhost/QKHashTableStr.h>
#include <qkhost/QKString.h>
#include <qkhost/QKTreeNodeWrap.h>
#include <qkhost/QVTableEx.h>

#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/dom/DOMNode.hpp>

#include <cstdint>
#include <memory>
#include <string>

using namespace xercesc;

// Builds a tree from the element's attributes first, then its element children, calling itself for
// each nested tree. The unique_ptr holds the half-built tree, so an exception from a child or an
// attribute deletes it; the pointer released at the end belongs to the caller.
QKTreeNode* QVSerDesSoapData::deserializeTree(void* node, int depth)
{
    const DOMNode* element = static_cast<DOMNode*>(node);
    auto tree = newPayloadTree();
    const DOMNamedNodeMap* attributes = element->getAttributes();
    const XMLSize_t count = attributes ? attributes->getLength() : 0;
    QKHashTableStr* attributeMap = nullptr;
    for (XMLSize_t i = 0; i < count; ++i) {
        const DOMNode* attribute = attributes->item(i);
        TranscodedText name(XMLString::transcode(attribute->getNodeName()));
        TranscodedText value(XMLString::transcode(attribute->getNodeValue()));
        addTreeAttribute(*tree, attributeMap, name.orEmpty(), value.orEmpty());
    }
    for (DOMNode* child = firstElementChild(element); child; child = nextElementSibling(child)) {
        if (isElementNamed(child, payload::kTree)) {
            // A child tree past the limit is left out with everything below it, while its siblings
            // are still read. Testing before the call keeps this recursion bounded by kMaxDepth.
            if (depth + payload::kTreeChildDepthStep > payload::kMaxDepth) continue;
            addTreeChild(*tree, std::unique_ptr<QKTreeNode>(
                                    deserializeTree(child, depth + payload::kTreeChildDepthStep)));
        } else if (isElementNamed(child, payload::kObject)) {
            // Only the first element child is decoded. An element without one still calls
            // setObject, with null, and several such elements call it in document order.
            DOMNode* first = firstElementChild(child);
            tree->setObject(first ? deserializeObject(first, depth + payload::kTreeObjectDepthStep)
                                  : nullptr);
        }
    }
    return tree.release();
}

// Places each cell by the number attributes of its row and column, not by position: a column
// element numbered 3 is stored at 3 even when it comes first. The caller owns the returned table.
QVTableEx* QVSerDesSoapData::deserializeTable(void* node, int depth)
{
    const DOMNode* element = static_cast<DOMNode*>(node);
    const int32_t cols = attributeNumber(element, payload::kColsAttribute);
    auto table = newPayloadTable(attributeNumber(element, payload::kHeaderColsAttribute),
                                 attributeNumber(element, payload::kHeaderRowsAttribute));
    TableLibraryMarks marks;
    for (DOMNode* rowElement = firstElementChild(element); rowElement;
         rowElement = nextElementSibling(rowElement)) {
        if (!isElementNamed(rowElement, payload::kRow)) continue;
        const int32_t row = attributeNumber(rowElement, payload::kNumberAttribute);
        for (DOMNode* column = firstElementChild(rowElement); column; column = nextElementSibling(column)) {
            if (!isElementNamed(column, payload::kColumn)) continue;
            const int32_t col = attributeNumber(column, payload::kNumberAttribute);
            TranscodedText text(getNodeTextValue(column));
            // A text child settles the cell, and the column's lists are then not looked at.
            if (text.get()) {
                marks.storeTextCell(*table, row, col, text.get());
                continue;
            }
            // A cell without text joins the string items of its lists by line feeds.
            for (DOMNode* list = firstElementChild(column); list; list = nextElementSibling(list)) {
                if (!isElementNamed(list, payload::kList)) continue;
                std::string cell;
                for (DOMNode* item = firstElementChild(list); item; item = nextElementSibling(item)) {
                    // Items of every kind are decoded, but only strings add to the cell. The
                    // object dies at the end of each pass, so its characters are appended before
                    // that.
                    std::unique_ptr<QKObject> object(
                        deserializeObject(item, depth + payload::kTableCellItemDepthStep));
                    if (const auto* string = dynamic_cast<const QKString*>(object.get()))
                        appendListCellItem(cell, string->getChar());
                }
                // Several lists in one column store to the same row and column in turn. A list
                // that gave no strings still makes the call, with an empty cell.
                table->storeValueRowCol(static_cast<uint32_t>(row), static_cast<uint32_t>(col),
                                        hostArgument(cell.c_str()));
            }
        }
    }
    // Comes after the last cell is stored, and takes the column count that the element declares,
    // not one counted from the cells.
    finishTableColumns(*table, cols);
    return table.release();
}
