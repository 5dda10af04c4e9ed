#include <qkhost/QKTreeNode.h>
#include <qkhost/QKTreeNodeWrap.h>

QKTreeNode::QKTreeNode(char* name) : mName(name) {}

void QKTreeNode::setName(char* name) { mName = name; }

QKString* QKTreeNode::getName() { return &mName; }

void QKTreeNode::addChild(QKTreeNode* child, Mode, int)
{
    // A null child is skipped, so getChild returns null only for an index out of range.
    if (child) mChildren.emplace_back(child);
}

QKTreeNodeWrap::QKTreeNodeWrap(char* name, QKObject* object, bool) : QKTreeNode(name), mObject(object) {}

void QKTreeNodeWrap::setObject(QKObject* object)
{
    // Setting the object already held must not delete it.
    if (object != mObject.get()) mObject.reset(object);
}
