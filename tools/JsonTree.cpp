#include "JsonTree.h"

#include <qkhost/QKHashTableStr.h>
#include <qkhost/QKList.h>
#include <qkhost/QKString.h>
#include <qkhost/QKTableEx.h>
#include <qkhost/QKTreeNodeWrap.h>

using json = nlohmann::ordered_json;

namespace {

json treeToJson(const QKTreeNode& node)
{
    const auto wrap = dynamic_cast<const QKTreeNodeWrap*>(&node);
    json children = json::array();
    for (int i = 0; i < node.getChildCount(); ++i) {
        children.push_back(treeToJson(*node.getChild(i)));
    }
    return {{"kind", "tree"},
            {"name", const_cast<QKTreeNode&>(node).getName()->getChar()},
            {"object", objectToJson(wrap ? wrap->getObject() : nullptr)},
            {"children", std::move(children)}};
}

json tableToJson(const QKTableEx& table)
{
    json cells = json::array();
    table.visitCells([&cells](unsigned long row, unsigned long col, const char* text) {
        cells.push_back({{"row", row}, {"col", col}, {"text", text}});
    });
    return {{"kind", "table"},
            {"rows", table.getRowCount()},
            {"cols", table.getColCount()},
            {"headerRows", table.getHeaderRows()},
            {"headerCols", table.getHeaderCols()},
            {"cells", std::move(cells)}};
}

} // namespace

json objectToJson(const QKObject* object)
{
    if (!object) {
        return nullptr;
    }
    if (auto string = dynamic_cast<const QKString*>(object)) {
        return {{"kind", "string"}, {"text", string->getChar()}};
    }
    if (auto list = dynamic_cast<const QKList*>(object)) {
        json items = json::array();
        for (int i = 0; i < list->getSize(); ++i) {
            items.push_back(objectToJson(list->get(i)));
        }
        return {{"kind", "list"}, {"items", std::move(items)}};
    }
    if (auto map = dynamic_cast<const QKHashTableStr*>(object)) {
        json entries = json::object();
        for (const std::string& key : map->sortedKeys()) {
            entries[key] = objectToJson(map->get(key.c_str()));
        }
        return {{"kind", "map"}, {"entries", std::move(entries)}};
    }
    if (auto node = dynamic_cast<const QKTreeNode*>(object)) {
        return treeToJson(*node);
    }
    if (auto table = dynamic_cast<const QKTableEx*>(object)) {
        return tableToJson(*table);
    }
    return {{"kind", "object"}};
}
