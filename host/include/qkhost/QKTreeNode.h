#pragma once

#include <qkhost/QKObject.h>
#include <qkhost/QKString.h>

#include <memory>
#include <vector>

class ReadingExtension;

// A named tree node. A node owns its child nodes and deletes them with itself.
// Not shared between threads: one owner uses it.
class QKTreeNode : public QKObject {
public:
    // Where addChild puts a child; every mode appends here, and the index is not used.
    enum Mode { Before = 0, Append = 1, After = 2 };

    // The name becomes a copy of name (null counts as empty).
    virtual void setName(char* name);
    // The name; the string stays the node's.
    virtual QKString* getName();
    // Makes child (not null) a child node, after the existing ones; the node owns it.
    virtual void addChild(QKTreeNode* child, Mode mode, int index);

protected:
    explicit QKTreeNode(char* name);

private:
    friend class ReadingExtension;

    QKString mName;
    std::vector<std::unique_ptr<QKTreeNode>> mChildren;
};
