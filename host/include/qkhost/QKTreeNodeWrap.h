#pragma once

#include <qkhost/QKTreeNode.h>

#include <memory>

class ReadingExtension;

// A tree node that wraps one object, which it owns and deletes with itself.
class QKTreeNodeWrap : public QKTreeNode {
public:
    // The flag is accepted for the interface and changes nothing.
    QKTreeNodeWrap(char* name, QKObject* object, bool owns);

    // object (null included) becomes the wrapped object; an earlier one is deleted.
    void setObject(QKObject* object);

private:
    friend class ReadingExtension;

    std::unique_ptr<QKObject> mObject;
};
