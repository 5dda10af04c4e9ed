#pragma once

#include <qkhost/QKHashTable.h>

#include <memory>
#include <string>
#include <unordered_map>

class ReadingExtension;

// The map keyed by text: every void* key is a QKString*, and the map hashes and keeps its
// own copy of the key's text, so the caller may destroy the key right after a call.
// A null key stands for the empty text.
class QKHashTableStr : public QKHashTable {
public:
    // The flags and the size hint are accepted for the interface; they change nothing.
    QKHashTableStr(bool owns, bool copyKeys, bool sorted, int sizeHint);

    bool insertKey(void* key, QKObject* object) override;
    bool getKey(void* key, QKObject*& object) override;
    bool removeKey(void* key) override;
    QKObject* unlink(QKObject* key) override;

private:
    friend class ReadingExtension;

    std::unordered_map<std::string, std::unique_ptr<QKObject>> mEntries;
};
