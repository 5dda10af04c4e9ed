#pragma once

#include <atomic>
#include <string>
#include <thread>
#include <vector>

// A TCP listener on 127.0.0.1 at an ephemeral port that accepts and counts every
// connection. By default it closes each at once, so that a test can point a URL at it and
// show that nothing connected. Holding, it keeps each open, never reading or answering,
// until it is destroyed: a silent server that costs no CPU however many clients wait on it.
// Construct and destroy on one thread; connections() may be read from any.
class LoopbackConnectionCounter {
public:
    enum class Mode { Close, Hold };

    explicit LoopbackConnectionCounter(Mode mode = Mode::Close);
    ~LoopbackConnectionCounter();
    LoopbackConnectionCounter(const LoopbackConnectionCounter&) = delete;
    LoopbackConnectionCounter& operator=(const LoopbackConnectionCounter&) = delete;

    // "http://127.0.0.1:<port>" followed by path (which starts with '/').
    std::string url(const std::string& path) const;
    // The connections accepted so far.
    int connections() const { return mConnections.load(); }

private:
    void acceptLoop();

    const Mode mMode;
    int mSocket = -1;
    int mPort = 0;
    std::vector<int> mHeld;  // the accepting thread's until it has ended
    std::atomic<bool> mStop{false};
    std::atomic<int> mConnections{0};
    std::thread mThread;
};
