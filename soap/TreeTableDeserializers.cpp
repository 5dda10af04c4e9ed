// The tree and table deserializers.
#include <vavezova/QVSerDesSoapData.h>

#include "soap/DeserializeLimits.h"
#include "soap/DomText.h"
#include "soap/HandOver.h"

#include <qkhost/DorvexUtil.h>
#include <qkhost/QKHashTableStr.h>
#include <qkhost/QKString.h>
#include <qkhost/QKTreeNodeWrap.h>
#include <qkhost/QVTableEx.h>

#include <xercesc/dom/DOMNamedNodeMap.hpp>
#include <xercesc/dom/DOMNode.hpp>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

using namespace xercesc;

namespace {

std::string fileSystemName(const char* libraryName)
{
    // The converted name is copied into a std::string, so it outlives this local buffer.
    QKString fileName;
    DorvexUtil::libNameToFilesys(libraryName, &fileName, nullptr);
    return fileName.getChar();
}

// The tree node's attributes: "name" names it, every other one goes into the attribute
// map that the node wraps.
void readTreeAttributes(const DOMNode* element, QKTreeNodeWrap& node)
{
    const DOMNamedNodeMap* attributes = element->getAttributes();
    const XMLSize_t count = attributes ? attributes->getLength() : 0;
    // Made at the first attribute other than "name"; a node without such attributes gets no map.
    QKHashTableStr* attributeMap = nullptr;
    for (XMLSize_t i = 0; i < count; ++i) {
        const DOMNode* attribute = attributes->item(i);
        TranscodedText name(XMLString::transcode(attribute->getNodeName()));
        TranscodedText value(XMLString::transcode(attribute->getNodeValue()));
        if (std::strcmp(name.orEmpty(), "name") == 0) {
            node.setName(value.orEmpty());
            continue;
        }
        if (!attributeMap) {
            attributeMap = new QKHashTableStr(true, true, false, 10);
            node.setObject(attributeMap);
        }
        QKString key(name.orEmpty());
        // Holds the raw value first; under the library-name key the converted name then replaces
        // it.
        auto text = std::make_unique<QKString>(value.orEmpty());
        if (key.compare(kLibNameMark, false) == 0) DorvexUtil::libNameToFilesys(value.orEmpty(), text.get(), nullptr);
        handOver(text.release(), [&](QKObject* item) { attributeMap->insertKey(&key, item); });
    }
}

} // namespace

QKTreeNode* QVSerDesSoapData::deserializeTree(void* node, int depth)
{
    const DOMNode* element = static_cast<DOMNode*>(node);
    auto tree = std::make_unique<QKTreeNodeWrap>("", nullptr, true);
    readTreeAttributes(element, *tree);
    // Read after the attributes, since the tests on child names below depend on this node's own
    // name.
    const QKString& name = *tree->getName();
    for (DOMNode* child = firstElementChild(element); child; child = nextElementSibling(child)) {
        if (isElementNamed(child, u"tree")) {
            // This recursion bypasses deserializeObject and its depth test, so the limit is
            // checked here. A child that is too deep is dropped and its siblings are still read.
            if (depth + 1 > kMaxPayloadDepth) continue;
            QKTreeNode* childNode = deserializeTree(child, depth + 1);
            handOver(childNode, [&](QKTreeNode* item) { tree->addChild(item, QKTreeNode::Append, -1); });
            // The child is renamed only after its whole subtree is decoded, so its own children
            // were tested against its unconverted name. Case is ignored: under a node named
            // "library", a child's name is converted too.
            if (name.compareNoCase("Library Model", false) == 0 || name.compareNoCase("Library", false) == 0)
                childNode->setName(fileSystemName(childNode->getName()->getChar()).c_str());
        } else if (isElementNamed(child, u"object")) {
            DOMNode* first = firstElementChild(child);
            // Runs after the attributes were read, so this object takes the place where the
            // attribute map was set. An object element without a child element sets null. The
            // depth grows by two, for the object element and its child: in a tree at depth 1 the
            // child is decoded at 3.
            tree->setObject(first ? deserializeObject(first, depth + 2) : nullptr);
        }
    }
    return tree.release();
}

namespace {

// The library-name marks of one table. "No mark" lies outside the 32-bit range, apart
// from every row or column number, -1 included.
constexpr int64_t kNoMark = INT64_MIN;
// The column mark lasts for the rest of the table, while the row mark is used up by one cell. Both
// are 64 bits wide so that kNoMark equals no 32-bit cell number.
struct LibraryNameMarks {
    int64_t column = kNoMark;
    int64_t row = kNoMark;
};

// Stores the text cell (row, col), applying and moving the library-name marks.
void storeTextCell(QVTableEx& table, LibraryNameMarks& marks, int32_t row, int32_t col, const char* text)
{
    // With the mark in cell (0, 3), later text cells of column 3 are converted. With the mark in
    // cell (5, 1), the next text cell of row 5 outside a marked column is converted and the mark
    // is cleared. The mark cell itself falls through and is stored unchanged. Cell (0, 1) counts
    // as a column mark, because row 0 is tested first.
    const bool marker = std::strcmp(text, kLibNameMark) == 0;
    const auto r = static_cast<uint32_t>(row), c = static_cast<uint32_t>(col);
    if (row == 0 && marker) {
        marks.column = col;
    } else if (col == 1 && marker) {
        marks.row = row;
    } else if (marks.column == col) {
        table.storeValueRowCol(r, c, fileSystemName(text).c_str());
        return;
    } else if (marks.row == row) {
        marks.row = kNoMark;
        table.storeValueRowCol(r, c, fileSystemName(text).c_str());
        return;
    }
    table.storeValueRowCol(r, c, text);
}

} // namespace

QVTableEx* QVSerDesSoapData::deserializeTable(void* node, int depth)
{
    const DOMNode* element = static_cast<DOMNode*>(node);
    auto table = std::make_unique<QVTableEx>();
    // Kept until the cells are stored, then compared with the column count the table has by that
    // point.
    const int32_t cols = attributeNumber(element, u"cols");
    table->setHeaderCols(static_cast<uint32_t>(attributeNumber(element, u"headerCols")));
    table->setHeaderRows(static_cast<uint32_t>(attributeNumber(element, u"headerRows")));
    // Shared by all rows of this table, so document order matters: a cell read before its mark is
    // stored unconverted.
    LibraryNameMarks marks;
    for (DOMNode* rowElement = firstElementChild(element); rowElement; rowElement = nextElementSibling(rowElement)) {
        if (!isElementNamed(rowElement, u"row")) continue;
        const int32_t row = attributeNumber(rowElement, u"number");
        for (DOMNode* column = firstElementChild(rowElement); column; column = nextElementSibling(column)) {
            if (!isElementNamed(column, u"column")) continue;
            const int32_t col = attributeNumber(column, u"number");
            TranscodedText text(getNodeTextValue(column));
            // A text child, even one of white space alone, makes this a text cell, and its lists
            // are not looked at.
            if (text.get()) {
                storeTextCell(*table, marks, row, col, text.get());
                continue;
            }
            // A cell without text joins the string items of its lists by line feeds.
            for (DOMNode* list = firstElementChild(column); list; list = nextElementSibling(list)) {
                if (!isElementNamed(list, u"list")) continue;
                std::string cell;
                for (DOMNode* item = firstElementChild(list); item; item = nextElementSibling(item)) {
                    // Row, column, list and item each add a level, so a table at depth 1 decodes
                    // its items at 5. An item beyond the limit comes back null and is skipped like
                    // one that is not a string.
                    std::unique_ptr<QKObject> object(deserializeObject(item, depth + 4));
                    const auto* string = dynamic_cast<const QKString*>(object.get());
                    if (!string) continue;
                    // Tests the joined text, not the item count: "a", "", "b" give "a", an empty
                    // line and "b", but a leading empty string adds no line feed.
                    if (!cell.empty()) cell += '\n';
                    cell += string->getChar();
                }
                // Each list stores into the same cell, so the last one stays. Library-name marks
                // are not applied here.
                table->storeValueRowCol(static_cast<uint32_t>(row), static_cast<uint32_t>(col), cell.c_str());
            }
        }
    }
    // An absent, zero or negative cols leaves the count that the cells produced; cols 5 over a
    // count of 3 sets 5.
    if (cols > 0 && static_cast<unsigned long>(cols) != table->getColCount())
        table->storeColCount(static_cast<unsigned long>(cols));
    return table.release();
}
