#pragma once

#include <qkhost/QKTreeNode.h>

#include <memory>

// A tree node that wraps one object, which it owns and deletes with itself.
class QKTreeNodeWrap : public QKTreeNode {
public:
    // The flag is accepted for the interface and changes nothing.
    QKTreeNodeWrap(const char* name, QKObject* object, bool owns = true);

    // object (null included) becomes the wrapped object; an earlier one is deleted.
    void setObject(QKObject* object);
    // The wrapped object, or null.
    QKObject* getObject() const;

private:
    std::unique_ptr<QKObject> mObject;
};
