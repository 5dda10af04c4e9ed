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

std::pair<RequestTable::Entries::const_iterator, RequestTable::Entries::const_iterator>
RequestTable::entriesOf(int id) const
{
    return {mEntries.lower_bound(Key(id, 0)), mEntries.upper_bound(Key(id, UINT64_MAX))};
}

void RequestTable::enter(int id, std::shared_ptr<QVHttpRequestWorker> worker)
{
    std::lock_guard<std::mutex> guard(mLock);
    mEntries.emplace(Key(id, ++mEntered), std::move(worker));
}

bool RequestTable::holds(int id, const QVHttpRequestWorker* worker) const
{
    std::lock_guard<std::mutex> guard(mLock);
    for (auto range = entriesOf(id); range.first != range.second; ++range.first) {
        if (range.first->second.get() == worker) return true;
    }
    return false;
}

void RequestTable::remove(int id, const QVHttpRequestWorker* worker)
{
    Entries removed;  // let go of outside the lock; moving nodes there allocates nothing
    std::lock_guard<std::mutex> guard(mLock);
    for (auto range = entriesOf(id); range.first != range.second;) {
        const auto entry = range.first++;
        if (!worker || entry->second.get() == worker) removed.insert(mEntries.extract(entry));
    }
}

void RequestTable::clear()
{
    Entries removed;
    std::lock_guard<std::mutex> guard(mLock);
    removed.swap(mEntries);
}

void RequestTable::interrupt(int id) const
{
    // One entry at a time, found again after each interrupt: the lock is never held while
    // an interrupt waits for a delivery, whose listener may send.
    std::uint64_t done = 0;
    for (;;) {
        std::shared_ptr<QVHttpRequestWorker> worker;
        {
            std::lock_guard<std::mutex> guard(mLock);
            const auto next = mEntries.upper_bound(Key(id, done));
            if (next == mEntries.end() || next->first.first != id) return;
            done = next->first.second;
            worker = next->second;
        }
        worker->interrupt();
    }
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
