#include "client/RequestTable.h"

#include "client/QVHttpRequestWorker.h"

#include <vavezova/QVResponseListener.h>

#include <cstdlib>

void RequestTable::deliver(int id, char* text) const
{
    if (QVResponseListener* current = listener()) current->onResponse(id, text);
    std::free(text);  // lent to the listener for the call only
}

void RequestTable::enter(int id, std::shared_ptr<QVHttpRequestWorker> worker)
{
    std::lock_guard<std::mutex> guard(mLock);
    mEntries.emplace(id, std::move(worker));
}

bool RequestTable::holds(int id, const QVHttpRequestWorker* worker) const
{
    std::lock_guard<std::mutex> guard(mLock);
    const auto range = mEntries.equal_range(id);
    for (auto it = range.first; it != range.second; ++it) {
        if (it->second.get() == worker) return true;
    }
    return false;
}

void RequestTable::remove(int id, const QVHttpRequestWorker* worker)
{
    std::vector<std::shared_ptr<QVHttpRequestWorker>> removed;  // let go of outside the lock
    std::lock_guard<std::mutex> guard(mLock);
    const auto range = mEntries.equal_range(id);
    for (auto it = range.first; it != range.second;) {
        if (worker && it->second.get() != worker) {
            ++it;
            continue;
        }
        removed.push_back(std::move(it->second));
        it = mEntries.erase(it);
    }
}

void RequestTable::clear()
{
    std::multimap<int, std::shared_ptr<QVHttpRequestWorker>> removed;
    std::lock_guard<std::mutex> guard(mLock);
    removed.swap(mEntries);
}

void RequestTable::interrupt(int id) const
{
    std::vector<std::shared_ptr<QVHttpRequestWorker>> found;
    {
        std::lock_guard<std::mutex> guard(mLock);
        const auto range = mEntries.equal_range(id);
        for (auto it = range.first; it != range.second; ++it) found.push_back(it->second);
    }
    for (const std::shared_ptr<QVHttpRequestWorker>& worker : found) worker->interrupt();
}

std::size_t RequestTable::size() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mEntries.size();
}
