#pragma once

#include <cstdint>
#include <memory>
#include <string>

class QKHashTableStr;
class QKListOb;
class QKObject;
class QKString;
class QKTreeNode;
class QKTreeNodeWrap;
class QVTableEx;

// How the host objects of a payload are put together, step by step, the same for both
// decoding paths: each step takes what a path has read (texts already in the local code
// page, numbers already read) and builds or extends the host objects.

// An empty list, map or tree node, made as every deserializer makes them.
std::unique_ptr<QKListOb> newPayloadList();
std::unique_ptr<QKHashTableStr> newPayloadMap();
std::unique_ptr<QKTreeNodeWrap> newPayloadTree();

// A string element's object: its text, or "" when it has none.
QKString* newPayloadString(const char* text);

// One "value" of a map, entered under key: object, or when that is null a string of text
// ("" when null); the library-name rule for values applies.
void insertMapValue(QKHashTableStr& map, QKString& key, std::unique_ptr<QKObject> object, const char* text);

// One attribute of a tree element: "name" names the node, every other one goes into the
// attribute map, which is made (and wrapped by the node) at the first such attribute.
void addTreeAttribute(QKTreeNodeWrap& node, QKHashTableStr*& attributeMap, const char* name,
                      const char* value);

// Appends child to node, applying the library-name rule for children.
void addTreeChild(QKTreeNodeWrap& node, std::unique_ptr<QKTreeNode> child);

// A table whose header counts are set, before any cell is stored.
std::unique_ptr<QVTableEx> newPayloadTable(int32_t headerCols, int32_t headerRows);

// Joins one string item of a list cell onto cell: by a line feed once cell has text.
void appendListCellItem(std::string& cell, const char* item);

// A finished table takes the column count of a "cols" attribute above 0.
void finishTableColumns(QVTableEx& table, int32_t cols);
