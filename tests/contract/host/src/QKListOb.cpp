#include <qkhost/QKListOb.h>

struct QKListOb::Link {
    QKObject* object;
    Link* next;
};

// A caller's own cursor.
class QKPosition {
public:
    const void* link = nullptr;
};

bool QKList::ownsEntries() { return true; }
QKObject::Kind QKList::hostKind() const { return List; }

QKListOb::QKListOb(bool, bool, bool) {}

QKListOb::~QKListOb()
{
    while (mHead) {
        Link* next = mHead->next;
        delete mHead->object;
        delete mHead;
        mHead = next;
    }
}

void QKListOb::add(QKObject* object)
{
    Link* link = new Link{object, nullptr};
    (mTail ? mTail->next : mHead) = link;
    mTail = link;
    ++mCount;
}

int QKListOb::getSize() { return mCount; }

void QKListOb::initPosition(QKPosition* position)
{
    if (position)
        position->link = mHead;
    else
        mCursor = mHead;
}

QKObject* QKListOb::getNext(QKPosition* position)
{
    Link* link = position ? static_cast<Link*>(const_cast<void*>(position->link)) : mCursor;
    if (!link) return nullptr;
    if (position)
        position->link = link->next;
    else
        mCursor = link->next;
    return link->object;
}

void QKListOb::visitEntries(const std::function<void(const QKObject* object)>& visit) const
{
    for (const Link* link = mHead; link; link = link->next) visit(link->object);
}
