#pragma once

// The loopback HTTP server that runs as a process of its own (loopback-server.py, started
// by the tests' fixture), seen from a test program: where to send requests and what came.
// The program finds it through the environment variable VAVEZOVA_LOOPBACK_SERVER, which
// names the server's state folder. Uses nothing but the C++ library, so that it serves
// programs on any system, such as the Windows tests under wine.
//
// Each object takes a tag of its own: its URLs start with it, and it sees only the
// requests that came under it. Every operation may be called from any thread.

#include "support/RecordedRequest.h"

#include <string>
#include <vector>

namespace test_support {

class LoopbackServerProcess {
public:
    LoopbackServerProcess();

    // False when no server was started for this program (the variable is unset or the
    // server has no port file); the other operations are then of no use.
    bool available() const { return mPort != 0; }

    // "http://127.0.0.1:<port>/<tag>/" followed by reply, which chooses the answer:
    // "echo", "status/CODE", "pieces/COUNT/DELAY_MS", "nobody", "cut", "close", "moved"
    // or "hold" (see the server).
    std::string url(const std::string& reply = "echo") const;

    std::vector<RecordedRequest> requests() const;
    // Waits until count requests have been recorded; false after timeoutMs.
    bool waitForRequests(std::size_t count, int timeoutMs) const;
    // Held replies whose client hung up.
    int hangUps() const;
    bool waitForHangUps(int count, int timeoutMs) const;

private:
    std::string mLogFile;
    std::string mTag;
    int mPort = 0;
};

}  // namespace test_support
