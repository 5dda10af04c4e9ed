#include <qkhost/QKListOb.h>

// The cursor that a caller of its own may pass in place of the list's.
class QKPosition {
public:
    size_t mIndex = 0;
};

QKListOb::QKListOb(bool, bool, bool) {}

void QKListOb::add(QKObject* object) { mEntries.emplace_back(object); }

int QKListOb::getSize() { return static_cast<int>(mEntries.size()); }

void QKListOb::initPosition(QKPosition* position) { (position ? position->mIndex : mCursor) = 0; }

QKObject* QKListOb::getNext(QKPosition* position)
{
    size_t& cursor = position ? position->mIndex : mCursor;
    if (cursor >= mEntries.size()) return nullptr;
    return mEntries[cursor++].get();
}
