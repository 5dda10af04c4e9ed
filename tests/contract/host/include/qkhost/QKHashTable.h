#pragma once

#include <qkhost/QKObject.h>

// Results of this host's own shapes: only getKey's out argument tells anything.
class QKHashTable : public QKObject {
public:
    virtual int entryCount() const = 0;
    Kind hostKind() const override;

    virtual void insertKey(void* key, QKObject* object) = 0;
    virtual int getKey(void* key, QKObject*& object) = 0;
    virtual void removeKey(void* key) = 0;
    virtual void unlink(QKObject* key) = 0;
};
