#pragma once

#include <qkhost/QKObject.h>

// A cursor over a list; QKList's walking operations take one, or null for the list's own.
class QKPosition;

// An ordered list of object pointers. A list owns its entries and deletes them with itself.
// Not shared between threads: one owner uses it.
class QKList : public QKObject {
public:
    // Appends object at the end; null is accepted as an entry.
    virtual void add(QKObject* object) = 0;
    // The number of entries.
    virtual int getSize() = 0;
    // Puts the cursor (the list's own when position is null) on the first entry.
    virtual void initPosition(QKPosition* position) = 0;
    // The entry under the cursor, which then advances; null after the last entry.
    virtual QKObject* getNext(QKPosition* position) = 0;
};
