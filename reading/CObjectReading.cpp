// The C interface's reading of decoded trees (vavezova/vavezova_c.h): kinds, texts, entries
// and the JSON form, through the host stand-in's reading extension.
//
// The standard headers come first: mingw-w64's GCC exports from the DLL the type
// information of each class that a file defines after an exported class and then uses.
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <vavezova/QVObjectJson.h>
#include <vavezova/vavezova_c.h>

#include "capi/CBoundary.h"
#include "capi/MallocText.h"

#include <qkhost/ObjectVisitor.h>
#include <qkhost/QKHashTableStr.h>
#include <qkhost/QKListOb.h>
#include <qkhost/QKString.h>
#include <qkhost/QKTreeNodeWrap.h>
#include <qkhost/QVTableEx.h>
#include <qkhost/ReadingExtension.h>

namespace {

// A block from malloc holding items, for vavezova_free: VAVEZOVA_OK (null for none), or
// VAVEZOVA_OUT_OF_MEMORY.
template <typename Entry>
int handOut(const std::vector<Entry>& items, Entry** entries, size_t* count)
{
    if (!items.empty()) {
        void* block = std::malloc(items.size() * sizeof(Entry));
        if (!block) return VAVEZOVA_OUT_OF_MEMORY;
        std::memcpy(block, items.data(), items.size() * sizeof(Entry));
        *entries = static_cast<Entry*>(block);
    }
    *count = items.size();
    return VAVEZOVA_OK;
}

// The kind of an object, as the JSON form names it.
class KindVisitor : public ObjectVisitor {
public:
    void visitNull() override { kind = VAVEZOVA_KIND_NULL; }
    void visitString(const QKString&) override { kind = VAVEZOVA_KIND_STRING; }
    void visitList(const QKListOb&) override { kind = VAVEZOVA_KIND_LIST; }
    void visitMap(const QKHashTableStr&) override { kind = VAVEZOVA_KIND_MAP; }
    void visitTree(const QKTreeNode&, const QKObject*) override { kind = VAVEZOVA_KIND_TREE; }
    void visitTable(const QVTableEx&) override { kind = VAVEZOVA_KIND_TABLE; }
    void visitOther(const QKObject&) override { kind = VAVEZOVA_KIND_OTHER; }
    int kind = VAVEZOVA_KIND_NULL;
};

template <typename Kind>
const Kind* as(const vavezova_object* object)
{
    return dynamic_cast<const Kind*>(fromC(object));
}

// What read gives for object as read's class, or 0 for an object of another kind.
template <typename Kind, typename Result>
Result readAs(const vavezova_object* object, Result (*read)(const Kind&))
{
    return guardedOr(Result(), [&] {
        const Kind* typed = as<Kind>(object);
        return typed ? read(*typed) : Result();
    });
}

// Index of a list or tree, whose counts are ints.
bool inRange(size_t index, int count) { return index < static_cast<size_t>(count); }

}  // namespace

extern "C" {

char* VAVEZOVA_CALL vavezova_object_json(const vavezova_object* object)
{
    return guardedOr<char*>(nullptr, [object] {
        MallocText json;
        return QVObjectJson::write(fromC(object), MallocText::appendTo, &json) ? json.release() : nullptr;
    });
}

int VAVEZOVA_CALL vavezova_object_kind(const vavezova_object* object)
{
    return guardedOr<int>(VAVEZOVA_KIND_NULL, [object] {
        KindVisitor visitor;
        visitObject(fromC(object), visitor);
        return visitor.kind;
    });
}

const char* VAVEZOVA_CALL vavezova_string_text(const vavezova_object* string)
{
    return guardedOr<const char*>(nullptr, [string] {
        const QKString* text = as<QKString>(string);
        return text ? text->getChar() : nullptr;
    });
}

size_t VAVEZOVA_CALL vavezova_list_size(const vavezova_object* list)
{
    return static_cast<size_t>(readAs(list, &ReadingExtension::listSize));
}

const vavezova_object* VAVEZOVA_CALL vavezova_list_item(const vavezova_object* list, size_t index)
{
    return guardedOr<const vavezova_object*>(nullptr, [list, index] {
        const QKListOb* items = as<QKListOb>(list);
        return items && inRange(index, ReadingExtension::listSize(*items))
                   ? toC(ReadingExtension::listEntry(*items, static_cast<int>(index)))
                   : nullptr;
    });
}

size_t VAVEZOVA_CALL vavezova_map_size(const vavezova_object* map)
{
    return static_cast<size_t>(readAs(map, &ReadingExtension::mapSize));
}

const vavezova_object* VAVEZOVA_CALL vavezova_map_get(const vavezova_object* map, const char* key)
{
    const QKHashTableStr* entries = as<QKHashTableStr>(map);
    if (!entries || !key) return nullptr;
    // The lookup copies the key, which may run out of memory: then nothing is found.
    return guardedOr<const vavezova_object*>(nullptr,
                                             [&] { return toC(ReadingExtension::mapEntry(*entries, key)); });
}

int VAVEZOVA_CALL vavezova_map_entries(const vavezova_object* map, vavezova_map_entry** entries,
                                       size_t* count)
{
    const QKHashTableStr* table = as<QKHashTableStr>(map);
    if (!table || !entries || !count) return VAVEZOVA_BAD_ARGUMENT;
    *entries = nullptr;
    *count = 0;
    return guardedStatus([&] {
        std::vector<vavezova_map_entry> items;
        for (const ReadingExtension::MapEntry& entry : ReadingExtension::sortedEntries(*table))
            // A key is the map's own std::string, so its text ends in a NUL.
            items.push_back({entry.key.data(), toC(entry.object)});
        return handOut(items, entries, count);
    });
}

const char* VAVEZOVA_CALL vavezova_tree_name(const vavezova_object* tree)
{
    return guardedOr<const char*>(nullptr, [tree] {
        const QKTreeNode* node = as<QKTreeNode>(tree);
        return node ? ReadingExtension::nodeName(*node) : nullptr;
    });
}

const vavezova_object* VAVEZOVA_CALL vavezova_tree_object(const vavezova_object* tree)
{
    return guardedOr<const vavezova_object*>(nullptr, [tree] {
        const QKTreeNodeWrap* node = as<QKTreeNodeWrap>(tree);
        return node ? toC(ReadingExtension::wrappedObject(*node)) : nullptr;
    });
}

size_t VAVEZOVA_CALL vavezova_tree_child_count(const vavezova_object* tree)
{
    return static_cast<size_t>(readAs(tree, &ReadingExtension::childCount));
}

const vavezova_object* VAVEZOVA_CALL vavezova_tree_child(const vavezova_object* tree, size_t index)
{
    return guardedOr<const vavezova_object*>(nullptr, [tree, index] {
        const QKTreeNode* node = as<QKTreeNode>(tree);
        return node && inRange(index, ReadingExtension::childCount(*node))
                   ? toC(ReadingExtension::child(*node, static_cast<int>(index)))
                   : nullptr;
    });
}

unsigned long VAVEZOVA_CALL vavezova_table_rows(const vavezova_object* table)
{
    return readAs(table, &ReadingExtension::rowCount);
}

unsigned long VAVEZOVA_CALL vavezova_table_cols(const vavezova_object* table)
{
    return readAs(table, &ReadingExtension::colCount);
}

unsigned long VAVEZOVA_CALL vavezova_table_header_rows(const vavezova_object* table)
{
    return readAs(table, &ReadingExtension::headerRows);
}

unsigned long VAVEZOVA_CALL vavezova_table_header_cols(const vavezova_object* table)
{
    return readAs(table, &ReadingExtension::headerCols);
}

const char* VAVEZOVA_CALL vavezova_table_cell(const vavezova_object* table, unsigned long row,
                                              unsigned long col)
{
    return guardedOr<const char*>(nullptr, [table, row, col] {
        const QVTableEx* cells = as<QVTableEx>(table);
        return cells ? ReadingExtension::cell(*cells, row, col) : nullptr;
    });
}

int VAVEZOVA_CALL vavezova_table_entries(const vavezova_object* table, vavezova_table_entry** entries,
                                         size_t* count)
{
    const QVTableEx* cells = as<QVTableEx>(table);
    if (!cells || !entries || !count) return VAVEZOVA_BAD_ARGUMENT;
    *entries = nullptr;
    *count = 0;
    return guardedStatus([&] {
        std::vector<vavezova_table_entry> items;
        ReadingExtension::visitCells(*cells,
                                     [&items](unsigned long row, unsigned long col, const char* text) {
                                         items.push_back({row, col, text});
                                     });
        return handOut(items, entries, count);
    });
}

}  // extern "C"
