#pragma once

#include <functional>
#include <string_view>
#include <vector>

class QKHashTableStr;
class QKListOb;
class QKObject;
class QKTreeNode;
class QKTreeNodeWrap;
class QVTableEx;

// The stand-in's read access to its objects: what a reader of decoded trees (the text
// form, the JSON writer, the C interface's reading functions) needs beyond the operations
// that the library's core calls on a host, which alone the other headers here declare.
// A host with libraries of its own reads its trees by its own means. Reads only.
class ReadingExtension {
public:
    static int listSize(const QKListOb& list);
    // The entry at index, or null when index is out of range.
    static const QKObject* listEntry(const QKListOb& list, int index);

    static int mapSize(const QKHashTableStr& map);
    // The object under key (null when absent or stored as null).
    static const QKObject* mapEntry(const QKHashTableStr& map, const char* key);
    // One entry as read: its key text and its object (null when stored as null), both
    // valid while the map is unchanged.
    struct MapEntry {
        std::string_view key;
        const QKObject* object;
    };
    // Every entry, by key in byte order.
    static std::vector<MapEntry> sortedEntries(const QKHashTableStr& map);

    static const char* nodeName(const QKTreeNode& node);
    static int childCount(const QKTreeNode& node);
    // The child at index, or null when index is out of range.
    static const QKTreeNode* child(const QKTreeNode& node, int index);
    // The wrapped object, or null.
    static const QKObject* wrappedObject(const QKTreeNodeWrap& node);

    static unsigned long headerRows(const QVTableEx& table);
    static unsigned long headerCols(const QVTableEx& table);
    static unsigned long rowCount(const QVTableEx& table);
    static unsigned long colCount(const QVTableEx& table);
    // The text of the cell at (row, col), or null when no cell is stored there.
    static const char* cell(const QVTableEx& table, unsigned long row, unsigned long col);
    // Calls visit for each stored cell, by row and then by column.
    static void
    visitCells(const QVTableEx& table,
               const std::function<void(unsigned long row, unsigned long col, const char* text)>& visit);
};
