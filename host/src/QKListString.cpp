/*
 * Keeps texts by index; a null text is stored empty, so get returns null only for an index out of
 * range.
 */
#include <qkhost/QKListString.h>

void QKListString::add(const char* text) { mItems.emplace_back(text ? text : ""); }

int QKListString::getSize() const { return static_cast<int>(mItems.size()); }

const char* QKListString::get(int index) const
{
    if (index < 0 || index >= getSize()) return nullptr;
    return mItems[static_cast<size_t>(index)].c_str();
}
