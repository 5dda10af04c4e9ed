#pragma once

#include <atomic>
#include <string>
#include <thread>

// A TCP listener on 127.0.0.1 at an ephemeral port that accepts, counts and at once
// closes every connection, so that a test can point a URL at it and show that nothing
// connected. Construct and destroy on one thread; connections() may be read from any.
class LoopbackConnectionCounter {
public:
    LoopbackConnectionCounter();
    ~LoopbackConnectionCounter();
    LoopbackConnectionCounter(const LoopbackConnectionCounter&) = delete;
    LoopbackConnectionCounter& operator=(const LoopbackConnectionCounter&) = delete;

    // "http://127.0.0.1:<port>" followed by path (which starts with '/').
    std::string url(const std::string& path) const;
    // The connections accepted so far.
    int connections() const { return mConnections.load(); }

private:
    void acceptLoop();

    int mSocket = -1;
    int mPort = 0;
    std::atomic<bool> mStop{false};
    std::atomic<int> mConnections{0};
    std::thread mThread;
};
