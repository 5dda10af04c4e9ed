#pragma once

#include <qkhost/QKObject.h>

// A map from keys to object pointers. A map owns the objects entered into it and deletes
// them with itself. Not shared between threads: one owner uses it.
class QKHashTable : public QKObject {
public:
    // Enters object under key. An entry already under that key is replaced, and its object
    // is deleted (unless it is object itself). The map owns object from then on.
    virtual bool insertKey(void* key, QKObject* object) = 0;
    // Sets object to the entry under key, or to null when there is none; true when found.
    virtual bool getKey(void* key, QKObject*& object) = 0;
    // Removes the entry under key and deletes its object; true when there was one.
    virtual bool removeKey(void* key) = 0;
    // Takes the entry under key out without deleting its object, which the caller then
    // owns. Returns that object, or null when there was no entry.
    virtual QKObject* unlink(QKObject* key) = 0;
};
