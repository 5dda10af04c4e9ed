#pragma once

#include <qkhost/QKHashTable.h>

#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// The map keyed by text: every void* key is a QKString*, and the map hashes and keeps its
// own copy of the key's text, so the caller may destroy the key right after a call.
// A null key stands for the empty text.
class QKHashTableStr : public QKHashTable {
public:
    // The flags and the size hint are accepted for the interface; they change nothing.
    QKHashTableStr(bool owns = true, bool copyKeys = true, bool sorted = false, int sizeHint = 10);

    bool insertKey(void* key, QKObject* object) override;
    bool getKey(void* key, QKObject*& object) override;
    bool removeKey(void* key) override;
    QKObject* unlink(QKObject* key) override;

    // Read access by text: the object under key (null when absent or stored as null).
    QKObject* get(const char* key) const;
    // The number of entries.
    int getSize() const;
    // One entry as read: its key text and its object (null when stored as null), both
    // valid while the map is unchanged.
    struct Entry {
        std::string_view key;
        const QKObject* object;
    };
    // Every entry, by key in byte order.
    std::vector<Entry> sortedEntries() const;

private:
    std::unordered_map<std::string, std::unique_ptr<QKObject>> mEntries;
};
