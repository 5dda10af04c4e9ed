#pragma once

#include <vavezova/QVOutcomeListener.h>

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <utility>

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

    // Enters worker under id, beside the requests already running under it: a host may
    // send an id again before its earlier request has ended.
    void enter(int id, std::shared_ptr<QVHttpRequestWorker> worker);
    // Whether worker is still entered under id.
    bool holds(int id, const QVHttpRequestWorker* worker) const;
    // Takes out worker's own entry under id, or every entry under id when worker is null
    // (their workers run on). A request that ends takes out its own entry only, never that
    // of a later request sent under the same id.
    void remove(int id, const QVHttpRequestWorker* worker = nullptr);
    // Takes out every entry; their workers run on.
    void clear();

    // Interrupts every request entered under id, oldest first, one after another, each kept
    // alive until its interrupt has returned: the interrupt of either manager, C++ or C.
    void interrupt(int id) const;

    // The entries: one per running request.
    std::size_t size() const;
    // Workers of this table not yet destroyed (each counts itself in and out).
    std::atomic<int>& liveWorkers() { return mLiveWorkers; }

private:
    // An entry's key: the request id, then the entry's number in the order of entering.
    // No operation but enter allocates: a request's end and an interrupt must not fail
    // for want of memory.
    typedef std::pair<int, std::uint64_t> Key;
    typedef std::map<Key, std::shared_ptr<QVHttpRequestWorker>> Entries;

    // The entries of id: [first, second). Called with mLock held.
    std::pair<Entries::const_iterator, Entries::const_iterator> entriesOf(int id) const;

    mutable std::mutex mLock;
    Entries mEntries;
    std::uint64_t mEntered = 0;  // guarded by mLock
    // Two pointers that change together (assignment): read and written as one, under a
    // lock of their own that is never held while a listener runs.
    mutable std::mutex mListenersLock;
    Listeners mListeners;
    std::shared_ptr<void> mKept;
    std::atomic<int> mLiveWorkers{0};
};

// An answer of status 0 with text (its strlen): what the manager's notify delivers.
QVRequestOutcome answeredWith(const char* text);
