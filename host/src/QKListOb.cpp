/*
 * Owns the added objects in order and walks them with the caller's position or, when that is null,
 * with the list's own cursor, which all such walks share.
 */
#include <qkhost/QKListOb.h>

QKListOb::QKListOb(bool, bool, bool) {}

void QKListOb::add(QKObject* object) { mEntries.emplace_back(object); }

int QKListOb::getSize() const { return static_cast<int>(mEntries.size()); }

void QKListOb::initPosition(QKPosition* position) { (position ? *position : mCursor).mIndex = 0; }

QKObject* QKListOb::getNext(QKPosition* position)
{
    QKPosition& cursor = position ? *position : mCursor;
    // At the end the cursor stays put, so further calls keep returning null.
    if (cursor.mIndex >= mEntries.size()) return nullptr;
    return mEntries[cursor.mIndex++].get();
}

QKObject* QKListOb::get(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= mEntries.size()) return nullptr;
    return mEntries[static_cast<size_t>(index)].get();
}
