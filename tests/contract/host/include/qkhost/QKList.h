#pragma once

#include <qkhost/QKObject.h>

class QKPosition;

class QKList : public QKObject {
public:
    // Of this host's own: whether the list deletes its entries.
    virtual bool ownsEntries();
    Kind hostKind() const override;

    virtual void add(QKObject* object) = 0;
    virtual int getSize() = 0;
    virtual void initPosition(QKPosition* position) = 0;
    virtual QKObject* getNext(QKPosition* position) = 0;
};
