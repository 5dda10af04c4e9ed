#pragma once

#include <vavezova/QVOutcomeListener.h>

#include <atomic>
#include <map>
#include <memory>
#include <mutex>

class QVHttpRequestWorker;
class QVResponseListener;

// Whom a manager's requests deliver to: an outcome listener when there is one, otherwise a
// response listener (either may be null: then nobody is told).
struct Listeners {
    QVResponseListener* response = nullptr;
    QVOutcomeListener* outcome = nullptr;
};

// What the workers of one manager touch: its table of running requests and its listener.
// The manager and every live worker share it, so it outlives a manager that is destroyed
// with requests in flight: late workers still deliver to the listener and end cleanly.
//
// Every operation may be called from any thread. The table's lock is held only for the
// table operation itself, never while a listener runs.
class RequestTable {
public:
    explicit RequestTable(Listeners listeners) : mListeners(listeners) {}
    RequestTable(const RequestTable&) = delete;
    RequestTable& operator=(const RequestTable&) = delete;

    Listeners listeners() const;
    void setListeners(Listeners listeners);
    // Keeps listener alive as long as the table: for a listener that the manager owns.
    void keepAlive(std::shared_ptr<void> listener) { mKept = std::move(listener); }

    // The delivery step for a request that ended as outcome says (its body and length
    // aside): text, the body from malloc (null when none came), goes to the outcome
    // listener, or to onResponse when it is a whole body without a NUL byte (null
    // otherwise); then free(text).
    void deliver(int id, char* text, QVRequestOutcome outcome) const;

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
    // Two pointers that change together (assignment): read and written as one, under a
    // lock of their own that is never held while a listener runs.
    mutable std::mutex mListenersLock;
    Listeners mListeners;
    std::shared_ptr<void> mKept;
    std::atomic<int> mLiveWorkers{0};
};

// An answer of status 0 with text (its strlen): what the manager's notify delivers.
QVRequestOutcome answeredWith(const char* text);
