/*
 * Maps request ids to shared workers under one mutex, while delivery bypasses that mutex and reads
 * the atomic listener. Entries are swapped into locals before they are dropped.
 */
#include "client/RequestTable.h"

#include "client/QVHttpRequestWorker.h"

#include <vavezova/QVResponseListener.h>

#include <cstdlib>

void RequestTable::deliver(int id, char* text) const
{
    // Loaded once, so a concurrent setListener(nullptr) cannot slip in between test and call.
    if (QVResponseListener* current = listener()) current->onResponse(id, text);
    std::free(text);  // lent to the listener for the call only
}

void RequestTable::enter(int id, std::shared_ptr<QVHttpRequestWorker> worker)
{
    std::shared_ptr<QVHttpRequestWorker> replaced;  // let go of outside the lock
    std::lock_guard<std::mutex> guard(mLock);
    std::shared_ptr<QVHttpRequestWorker>& entry = mEntries[id];
    replaced.swap(entry);
    entry = std::move(worker);
}

std::shared_ptr<QVHttpRequestWorker> RequestTable::find(int id) const
{
    std::lock_guard<std::mutex> guard(mLock);
    const auto it = mEntries.find(id);
    // The returned pointer is copied before the guard unlocks, so a concurrent remove cannot
    // destroy the worker first.
    return it == mEntries.end() ? nullptr : it->second;
}

void RequestTable::remove(int id, const QVHttpRequestWorker* onlyWorker)
{
    std::shared_ptr<QVHttpRequestWorker> removed;
    std::lock_guard<std::mutex> guard(mLock);
    const auto it = mEntries.find(id);
    // After id 7 is re-entered with worker B, remove(7, A) leaves B's entry alone.
    if (it == mEntries.end() || (onlyWorker && it->second.get() != onlyWorker)) return;
    removed.swap(it->second);
    mEntries.erase(it);
}

void RequestTable::clear()
{
    // Declared before the guard, so destroyed after it: last references drop unlocked.
    std::map<int, std::shared_ptr<QVHttpRequestWorker>> removed;
    std::lock_guard<std::mutex> guard(mLock);
    removed.swap(mEntries);
}

std::size_t RequestTable::size() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mEntries.size();
}
