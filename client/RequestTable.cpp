#include "client/RequestTable.h"

#include "client/QVHttpRequestWorker.h"

#include <vavezova/QVResponseListener.h>

#include <cstdlib>
#include <cstring>

Listeners RequestTable::listeners() const
{
    std::lock_guard<std::mutex> guard(mListenersLock);
    return mListeners;
}

void RequestTable::setListeners(Listeners listeners)
{
    std::lock_guard<std::mutex> guard(mListenersLock);
    mListeners = listeners;
}

void RequestTable::deliver(int id, char* text, QVRequestOutcome outcome) const
{
    const Listeners current = listeners();
    const bool answered = outcome.kind == QVRequestOutcome::Answered;
    if (current.outcome) {
        outcome.body = answered ? (text ? text : "") : nullptr;
        if (!answered || !text) outcome.length = 0;
        current.outcome->onOutcome(id, outcome);
    } else if (current.response) {
        // A NUL byte is allowed nowhere in XML: a body holding one is no response, and
        // its part before the NUL would pass for a whole one.
        const bool whole = answered && text && !std::memchr(text, '\0', outcome.length);
        current.response->onResponse(id, whole ? text : nullptr);
    }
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
    return it == mEntries.end() ? nullptr : it->second;
}

void RequestTable::remove(int id, const QVHttpRequestWorker* onlyWorker)
{
    std::shared_ptr<QVHttpRequestWorker> removed;
    std::lock_guard<std::mutex> guard(mLock);
    const auto it = mEntries.find(id);
    if (it == mEntries.end() || (onlyWorker && it->second.get() != onlyWorker)) return;
    removed.swap(it->second);
    mEntries.erase(it);
}

void RequestTable::clear()
{
    std::map<int, std::shared_ptr<QVHttpRequestWorker>> removed;
    std::lock_guard<std::mutex> guard(mLock);
    removed.swap(mEntries);
}

std::size_t RequestTable::size() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mEntries.size();
}

QVRequestOutcome answeredWith(const char* text)
{
    QVRequestOutcome outcome{};
    outcome.kind = QVRequestOutcome::Answered;
    outcome.length = text ? std::strlen(text) : 0;
    outcome.curlMessage = "";
    return outcome;
}
