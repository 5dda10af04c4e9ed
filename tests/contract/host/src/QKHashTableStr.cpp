#include <qkhost/QKHashTableStr.h>
#include <qkhost/QKString.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

struct QKHashTableStr::Chain {
    std::string key;
    QKObject* object;
    Chain* next;
};

namespace {
const char* keyText(void* key) { return key ? static_cast<QKString*>(key)->getChar() : ""; }

size_t bucketOf(const char* key)
{
    size_t hash = 5381;
    for (; *key; ++key) hash = hash * 33 + static_cast<unsigned char>(*key);
    return hash % 16;
}
}  // namespace

QKObject::Kind QKHashTable::hostKind() const { return Map; }

QKHashTableStr::QKHashTableStr(bool, bool, bool, int) {}

QKHashTableStr::~QKHashTableStr()
{
    for (Chain* chain : mBuckets) {
        while (chain) {
            Chain* next = chain->next;
            delete chain->object;
            delete chain;
            chain = next;
        }
    }
}

int QKHashTableStr::entryCount() const { return mCount; }

QKHashTableStr::Chain** QKHashTableStr::find(const char* key)
{
    Chain** at = &mBuckets[bucketOf(key)];
    while (*at && (*at)->key != key) at = &(*at)->next;
    return at;
}

void QKHashTableStr::insertKey(void* key, QKObject* object)
{
    const char* text = keyText(key);
    Chain** at = find(text);
    if (*at) {
        if ((*at)->object != object) delete (*at)->object;
        (*at)->object = object;
        return;
    }
    *at = new Chain{text, object, nullptr};
    ++mCount;
}

int QKHashTableStr::getKey(void* key, QKObject*& object)
{
    Chain* const* at = find(keyText(key));
    object = *at ? (*at)->object : nullptr;
    return *at ? 1 : 0;
}

void QKHashTableStr::removeKey(void* key)
{
    Chain** at = find(keyText(key));
    if (!*at) return;
    Chain* gone = *at;
    *at = gone->next;
    delete gone->object;
    delete gone;
    --mCount;
}

void QKHashTableStr::unlink(QKObject* key)
{
    Chain** at = find(keyText(key));
    if (!*at) return;
    Chain* gone = *at;
    *at = gone->next;
    delete gone;
    --mCount;
}

void QKHashTableStr::visitSorted(
    const std::function<void(const char* key, const QKObject* object)>& visit) const
{
    std::vector<const Chain*> all;
    for (const Chain* chain : mBuckets)
        for (; chain; chain = chain->next) all.push_back(chain);
    std::sort(all.begin(), all.end(), [](const Chain* a, const Chain* b) { return a->key < b->key; });
    for (const Chain* chain : all) visit(chain->key.c_str(), chain->object);
}
