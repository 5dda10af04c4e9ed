#include "soap/rules/PayloadAssembly.h"

#include "soap/rules/HandOver.h"
#include "soap/rules/HostArgument.h"
#include "soap/rules/LibraryNames.h"
#include "soap/rules/PayloadVocabulary.h"

#include <qkhost/QKHashTableStr.h>
#include <qkhost/QKListOb.h>
#include <qkhost/QKString.h>
#include <qkhost/QKTreeNodeWrap.h>
#include <qkhost/QVTableEx.h>

#include <cstring>

namespace {
// The mode of addChild that appends, by its value: the host names its modes itself.
const auto kAppend = static_cast<QKTreeNode::Mode>(1);
}  // namespace

std::unique_ptr<QKListOb> newPayloadList() { return std::make_unique<QKListOb>(true, false, false); }

std::unique_ptr<QKHashTableStr> newPayloadMap()
{
    return std::make_unique<QKHashTableStr>(true, true, false, 10);
}

std::unique_ptr<QKTreeNodeWrap> newPayloadTree()
{
    return std::make_unique<QKTreeNodeWrap>(hostArgument(""), nullptr, true);
}

QKString* newPayloadString(const char* text) { return new QKString(text ? text : ""); }

void insertMapValue(QKHashTableStr& map, QKString& key, std::unique_ptr<QKObject> object, const char* text)
{
    if (!object) object.reset(newPayloadString(text));
    // Runs while the unique_ptr still owns the object, so an exception here frees it.
    mapLibraryNameValue(key, object.get());
    handOver(object.release(), [&](QKObject* value) { map.insertKey(&key, value); });
}

void addTreeAttribute(QKTreeNodeWrap& node, QKHashTableStr*& attributeMap, const char* name,
                      const char* value)
{
    if (std::strcmp(name, payload::kTreeNameAttribute) == 0) {
        node.setName(hostArgument(value));
        return;
    }
    if (!attributeMap) {
        attributeMap = newPayloadMap().release();
        node.setObject(attributeMap);
    }
    QKString key(name);
    handOver(treeAttributeValue(name, value), [&](QKObject* text) { attributeMap->insertKey(&key, text); });
}

void addTreeChild(QKTreeNodeWrap& node, std::unique_ptr<QKTreeNode> child)
{
    QKTreeNode& added = *child;
    handOver(child.release(), [&](QKTreeNode* item) { node.addChild(item, kAppend, -1); });
    mapLibraryChildName(*node.getName(), added);
}

std::unique_ptr<QVTableEx> newPayloadTable(int32_t headerCols, int32_t headerRows)
{
    auto table = std::make_unique<QVTableEx>();
    table->setHeaderCols(static_cast<uint32_t>(headerCols));
    table->setHeaderRows(static_cast<uint32_t>(headerRows));
    return table;
}

void appendListCellItem(std::string& cell, const char* item)
{
    // Tests the text, not an item count: "a" then "b" are joined by a line feed, but "" then "b"
    // gives just "b".
    if (!cell.empty()) cell += '\n';
    cell += item;
}

void finishTableColumns(QVTableEx& table, int32_t cols)
{
    // The sign is tested before the cast, which would turn -1 into a huge count.
    if (cols > 0 && static_cast<unsigned long>(cols) != table.getColCount())
        table.storeColCount(static_cast<unsigned long>(cols));
}
