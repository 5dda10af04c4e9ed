/*
 * Keeps every response that reaches the listener in one list behind mLock, in the order in which
 * the calls take that lock. Readers get copies, which they can walk while workers add more. A
 * waiter sleeps on mChanged and is woken by each new entry.
 */
#include "support/RecordingListener.h"

#include "support/AllocationExemption.h"

#include <chrono>

namespace test_support {

void RecordingListener::onResponse(int requestId, char* response)
{
    AllocationExemption exempt;  // the recording is the test's, not the library's
    Delivery delivery{requestId, response == nullptr, response ? response : ""};
    // Runs without mLock, so a hook may call deliveries() or count(); its own entry is not there
    // yet.
    if (mHook) mHook(requestId, response);
    std::lock_guard<std::mutex> guard(mLock);
    mDeliveries.push_back(delivery);
    mChanged.notify_all();
}

std::vector<Delivery> RecordingListener::deliveries() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mDeliveries;
}

std::vector<Delivery> RecordingListener::deliveriesFor(int id) const
{
    std::vector<Delivery> found;
    for (const Delivery& d : deliveries()) {
        if (d.id == id) found.push_back(d);
    }
    return found;
}

std::size_t RecordingListener::count() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mDeliveries.size();
}

bool RecordingListener::waitForCount(std::size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(mLock);
    return mChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return mDeliveries.size() >= count; });
}

}  // namespace test_support
