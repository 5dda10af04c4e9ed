#pragma once

#include <memory>
#include <string>

// A listener on 127.0.0.1 that counts every connection made to it and answers none, so
// that a test can point a URL at it and show that nothing connected. On Linux it is a TCP
// listener of this process that accepts and at once closes each connection; in the
// Windows build, which has no in-process server, it counts the requests that reached the
// loopback server process under a tag of its own (the program then needs that server).
// Construct and destroy on one thread; connections() may be read from any.
class LoopbackConnectionCounter {
public:
    LoopbackConnectionCounter();
    ~LoopbackConnectionCounter();
    LoopbackConnectionCounter(const LoopbackConnectionCounter&) = delete;
    LoopbackConnectionCounter& operator=(const LoopbackConnectionCounter&) = delete;

    // "http://127.0.0.1:<port>" followed by path (which starts with '/'), or a URL of the
    // same path under the server process's tag.
    std::string url(const std::string& path) const;
    // The connections accepted so far.
    int connections() const;

private:
    struct Listener;
    std::unique_ptr<Listener> mListener;
};
