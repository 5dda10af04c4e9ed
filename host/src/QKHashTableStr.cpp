#include <qkhost/QKHashTableStr.h>
#include <qkhost/QKString.h>

namespace {
// A null key counts as the empty text. The untyped pointer must have been made from a QKString
// pointer, since the cast from void* checks nothing.
std::string keyText(const void* key)
{
    return key ? static_cast<const QKString*>(key)->getChar() : std::string();
}
}  // namespace

QKHashTableStr::QKHashTableStr(bool, bool, bool, int) {}

bool QKHashTableStr::insertKey(void* key, QKObject* object)
{
    std::unique_ptr<QKObject>& slot = mEntries[keyText(key)];
    // Resetting to the object already held would delete it and leave the slot dangling.
    if (slot.get() != object) slot.reset(object);
    return true;
}

bool QKHashTableStr::getKey(void* key, QKObject*& object)
{
    const auto found = mEntries.find(keyText(key));
    object = found == mEntries.end() ? nullptr : found->second.get();
    return found != mEntries.end();
}

bool QKHashTableStr::removeKey(void* key) { return mEntries.erase(keyText(key)) > 0; }

QKObject* QKHashTableStr::unlink(QKObject* key)
{
    const auto found = mEntries.find(keyText(dynamic_cast<QKString*>(key)));
    if (found == mEntries.end()) return nullptr;
    // Released before the erase, which would otherwise delete the object being returned.
    QKObject* object = found->second.release();
    mEntries.erase(found);
    return object;
}
