/*
 * Builds a tree in which each node owns its children, so deleting a node deletes everything below
 * it; the wrapping kind also owns one attached object.
 */
#include <qkhost/QKTreeNode.h>
#include <qkhost/QKTreeNodeWrap.h>

QKTreeNode::QKTreeNode(const char* name) : mName(name) {}

void QKTreeNode::setName(const char* name) { mName = name; }

const QKString* QKTreeNode::getName() const { return &mName; }

void QKTreeNode::addChild(QKTreeNode* child, Mode, int)
{
    // A null child is skipped, so getChild returns null only for an index out of range.
    if (child) mChildren.emplace_back(child);
}

int QKTreeNode::getChildCount() const { return static_cast<int>(mChildren.size()); }

QKTreeNode* QKTreeNode::getChild(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= mChildren.size()) return nullptr;
    return mChildren[static_cast<size_t>(index)].get();
}

QKTreeNodeWrap::QKTreeNodeWrap(const char* name, QKObject* object, bool) : QKTreeNode(name), mObject(object)
{
}

void QKTreeNodeWrap::setObject(QKObject* object)
{
    // Setting the object already held must not delete it.
    if (object != mObject.get()) mObject.reset(object);
}

QKObject* QKTreeNodeWrap::getObject() const { return mObject.get(); }
