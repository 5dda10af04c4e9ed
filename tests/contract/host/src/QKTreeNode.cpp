#include <qkhost/QKString.h>
#include <qkhost/QKTreeNodeWrap.h>

QKTreeNode::QKTreeNode(char* name) : mName(new QKString(name)) {}

QKTreeNode::~QKTreeNode()
{
    while (mFirst) {
        QKTreeNode* next = mFirst->mNext;
        delete mFirst;
        mFirst = next;
    }
    delete mName;
}

QKObject::Kind QKTreeNode::hostKind() const { return Tree; }
const QKTreeNode* QKTreeNode::firstChild() const { return mFirst; }
const QKTreeNode* QKTreeNode::nextSibling() const { return mNext; }
const char* QKTreeNode::nameText() const { return mName->getChar(); }

void QKTreeNode::setName(char* name) { *mName = name; }
QKString* QKTreeNode::getName() { return mName; }

void QKTreeNode::addChild(QKTreeNode* child, Mode mode, int)
{
    if (mode == AtStart) {
        child->mNext = mFirst;
        mFirst = child;
        if (!mLast) mLast = child;
        return;
    }
    (mLast ? mLast->mNext : mFirst) = child;
    mLast = child;
}

QKTreeNodeWrap::QKTreeNodeWrap(char* name, QKObject* object, bool) : QKTreeNode(name), mObject(object) {}
QKTreeNodeWrap::~QKTreeNodeWrap() { delete mObject; }

void QKTreeNodeWrap::setObject(QKObject* object)
{
    if (object != mObject) delete mObject;
    mObject = object;
}

const QKObject* QKTreeNodeWrap::wrapped() const { return mObject; }
