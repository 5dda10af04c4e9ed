#pragma once

#include <qkhost/QKObject.h>
#include <qkhost/QKString.h>

#include <memory>
#include <vector>

// A named tree node. A node owns its child nodes and deletes them with itself.
// Not shared between threads: one owner uses it.
class QKTreeNode : public QKObject {
public:
    // Where addChild puts a child; every mode appends here, and the index is not used.
    enum Mode { Before = 0, Append = 1, After = 2 };

    explicit QKTreeNode(const char* name);

    // The name becomes a copy of name (null counts as empty).
    virtual void setName(const char* name);
    // The name; the string stays the node's.
    virtual const QKString* getName() const;
    // Makes child (not null) a child node, after the existing ones; the node owns it.
    virtual void addChild(QKTreeNode* child, Mode mode, int index);

    // Read access: the number of child nodes, and the child at index (null when out of range).
    int getChildCount() const;
    QKTreeNode* getChild(int index) const;

private:
    QKString mName;
    std::vector<std::unique_ptr<QKTreeNode>> mChildren;
};
