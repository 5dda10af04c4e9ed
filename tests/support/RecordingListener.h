#pragma once

// A QVResponseListener for the tests: records every onResponse (id and a copy of the text,
// or null) and can run a hook inside the call. Safe on any number of worker threads.

#include <vavezova/QVResponseListener.h>

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace test_support {

struct Delivery {
    int id;
    bool null;         // the response was null
    std::string text;  // a copy of it otherwise
};

class RecordingListener : public QVResponseListener {
public:
    typedef std::function<void(int id, char* response)> Hook;

    // Runs inside every onResponse before it is recorded as returned; set it before use.
    void setHook(Hook hook) { mHook = std::move(hook); }

    void onResponse(int requestId, char* response) override;

    std::vector<Delivery> deliveries() const;
    // The deliveries for id.
    std::vector<Delivery> deliveriesFor(int id) const;
    std::size_t count() const;
    // Waits until count deliveries have returned; false after timeoutMs.
    bool waitForCount(std::size_t count, int timeoutMs) const;

private:
    Hook mHook;
    mutable std::mutex mLock;
    mutable std::condition_variable mChanged;
    std::vector<Delivery> mDeliveries;
};

}  // namespace test_support
