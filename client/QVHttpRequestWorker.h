#pragma once

#include <vavezova/QVOutcomeListener.h>

#include <atomic>
#include <memory>
#include <string>

class QVCurlTransport;
class RequestTable;
struct RequestSetup;

// One request: posts its text on its own thread, then delivers the response to the
// manager's listener unless it was interrupted, and takes its entry out of the table.
//
// Shared-owned: its thread holds it until run has returned, the table while it is entered,
// and an interrupt while that runs; the last holder destroys it (transport, mutex and any
// response left). run is called once, on the worker's thread; interrupt on any other
// thread, or on the worker's own thread from inside onResponse.
class QVHttpRequestWorker {
public:
    // Copies text and the setup's address; makes the transport (loading libcurl if needed)
    // with the setup's limits, connection settings and share object, and the mutex, on the
    // calling thread.
    QVHttpRequestWorker(std::shared_ptr<RequestTable> table, int id, const char* text,
                        const RequestSetup& setup);
    ~QVHttpRequestWorker();
    QVHttpRequestWorker(const QVHttpRequestWorker&) = delete;
    QVHttpRequestWorker& operator=(const QVHttpRequestWorker&) = delete;

    // Whether the worker could make its mutex: without it, run would deliver nothing, so
    // such a worker is never started.
    bool canDeliver() const { return mMutex != nullptr; }

    // The transfer, the delivery step, and the table entry's removal.
    void run();

    // Waits out a delivery in progress, then makes sure none comes: marks the request
    // interrupted, aborts its transfer and pauses 200 ms, holding the request mutex.
    void interrupt();

private:
    void discardResponse();

    const std::shared_ptr<RequestTable> mTable;
    int mInterrupted = 0;  // guarded by mMutex
    const int mRequestId;
    void* mMutex;  // null when it could not be made: then nothing is delivered
    const std::string mRequestText;
    const std::string mAddress;
    char* mResponse = nullptr;  // written by the transfer until mPerformed, then under mMutex
    std::atomic<bool> mPerformed{false};
    const std::unique_ptr<QVCurlTransport> mTransport;
    QVRequestOutcome mOutcome{};  // how the transfer ended, body aside; set before mPerformed
};
