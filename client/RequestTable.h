#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

class QVHttpRequestWorker;
class QVResponseListener;

// What the workers of one manager touch: its table of running requests and its listener.
// The manager and every live worker share it, so it outlives a manager that is destroyed
// with requests in flight: late workers still deliver to the listener and end cleanly.
//
// Every operation may be called from any thread. The table's lock is held only for the
// table operation itself, never while a listener runs.
class RequestTable {
public:
    explicit RequestTable(QVResponseListener* listener) : mListener(listener) {}
    RequestTable(const RequestTable&) = delete;
    RequestTable& operator=(const RequestTable&) = delete;

    QVResponseListener* listener() const { return mListener.load(std::memory_order_acquire); }
    void setListener(QVResponseListener* listener) { mListener.store(listener, std::memory_order_release); }

    // The delivery step: onResponse(id, text) on the current listener, then free(text).
    void deliver(int id, char* text) const;

    // Enters worker under id, in place of any entry there (whose worker runs on).
    void enter(int id, std::shared_ptr<QVHttpRequestWorker> worker);
    // The worker entered under id, kept alive for the caller; null when there is none.
    std::shared_ptr<QVHttpRequestWorker> find(int id) const;
    // Takes out the entry under id: whichever worker it holds, or only while it holds
    // onlyWorker when that is given.
    void remove(int id, const QVHttpRequestWorker* onlyWorker = nullptr);
    // Takes out every entry; their workers run on.
    void clear();

    std::size_t size() const;
    // Workers of this table not yet destroyed (each counts itself in and out).
    std::atomic<int>& liveWorkers() { return mLiveWorkers; }

private:
    mutable std::mutex mLock;
    std::map<int, std::shared_ptr<QVHttpRequestWorker>> mEntries;
    std::atomic<QVResponseListener*> mListener;
    std::atomic<int> mLiveWorkers{0};
};
