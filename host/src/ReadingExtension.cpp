#include <qkhost/QKHashTableStr.h>
#include <qkhost/QKListOb.h>
#include <qkhost/QKTreeNodeWrap.h>
#include <qkhost/QVTableEx.h>
#include <qkhost/ReadingExtension.h>

#include <algorithm>
#include <cstddef>

namespace {
template <typename Entries>
auto entryAt(const Entries& entries, int index) -> decltype(entries[0].get())
{
    if (index < 0 || static_cast<size_t>(index) >= entries.size()) return nullptr;
    return entries[static_cast<size_t>(index)].get();
}
}  // namespace

int ReadingExtension::listSize(const QKListOb& list) { return static_cast<int>(list.mEntries.size()); }

const QKObject* ReadingExtension::listEntry(const QKListOb& list, int index)
{
    return entryAt(list.mEntries, index);
}

int ReadingExtension::mapSize(const QKHashTableStr& map) { return static_cast<int>(map.mEntries.size()); }

const QKObject* ReadingExtension::mapEntry(const QKHashTableStr& map, const char* key)
{
    const auto found = map.mEntries.find(key ? key : "");
    return found == map.mEntries.end() ? nullptr : found->second.get();
}

std::vector<ReadingExtension::MapEntry> ReadingExtension::sortedEntries(const QKHashTableStr& map)
{
    std::vector<MapEntry> entries;
    entries.reserve(map.mEntries.size());
    for (const auto& entry : map.mEntries) entries.push_back({entry.first, entry.second.get()});
    std::sort(entries.begin(), entries.end(),
              [](const MapEntry& a, const MapEntry& b) { return a.key < b.key; });
    return entries;
}

const char* ReadingExtension::nodeName(const QKTreeNode& node) { return node.mName.getChar(); }

int ReadingExtension::childCount(const QKTreeNode& node) { return static_cast<int>(node.mChildren.size()); }

const QKTreeNode* ReadingExtension::child(const QKTreeNode& node, int index)
{
    return entryAt(node.mChildren, index);
}

const QKObject* ReadingExtension::wrappedObject(const QKTreeNodeWrap& node) { return node.mObject.get(); }

unsigned long ReadingExtension::headerRows(const QVTableEx& table) { return table.getHeaderRows(); }
unsigned long ReadingExtension::headerCols(const QVTableEx& table) { return table.getHeaderCols(); }
unsigned long ReadingExtension::rowCount(const QVTableEx& table) { return table.getRowCount(); }
unsigned long ReadingExtension::colCount(const QVTableEx& table) { return table.mColCount; }

const char* ReadingExtension::cell(const QVTableEx& table, unsigned long row, unsigned long col)
{
    return table.getValueRowCol(row, col);
}

void ReadingExtension::visitCells(
    const QVTableEx& table,
    const std::function<void(unsigned long row, unsigned long col, const char* text)>& visit)
{
    table.visitCells(visit);
}
