#pragma once

#include <qkhost/QKHashTable.h>

#include <functional>

// Keys are QKString*; entries in a chained table of 16 buckets, keys copied.
class QKHashTableStr : public QKHashTable {
public:
    QKHashTableStr(bool owns, bool copyKeys, bool sorted, int sizeHint);
    ~QKHashTableStr() override;

    int entryCount() const override;
    void insertKey(void* key, QKObject* object) override;
    int getKey(void* key, QKObject*& object) override;
    void removeKey(void* key) override;
    void unlink(QKObject* key) override;

    // This host's own read access: every entry, by key in byte order.
    void visitSorted(const std::function<void(const char* key, const QKObject* object)>& visit) const;

private:
    struct Chain;
    Chain** find(const char* key);
    Chain* mBuckets[16] = {};
    int mCount = 0;
};
