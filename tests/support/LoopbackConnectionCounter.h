#pragma once

#include <memory>
#include <string>

// A listener on 127.0.0.1 that accepts and counts every connection. By default it closes
// each at once, so that a test can point a URL at it and show that nothing connected.
// Holding, it keeps each open, never reading or answering, until it is destroyed: a silent
// server that costs no CPU however many clients wait on it. On Linux it is a TCP listener
// of this process; in the Windows build, which has no in-process server, it counts the
// requests that reach the loopback server process under a tag of its own (the program
// then needs that server). Construct and destroy on one thread; connections() may be read
// from any.
class LoopbackConnectionCounter {
public:
    enum class Mode { Close, Hold };

    explicit LoopbackConnectionCounter(Mode mode = Mode::Close);
    ~LoopbackConnectionCounter();
    LoopbackConnectionCounter(const LoopbackConnectionCounter&) = delete;
    LoopbackConnectionCounter& operator=(const LoopbackConnectionCounter&) = delete;

    // A URL of 127.0.0.1 that reaches this listener and ends in path (which starts with '/').
    std::string url(const std::string& path) const;
    // The connections accepted so far.
    int connections() const;

private:
    struct Listener;
    std::unique_ptr<Listener> mListener;
};
