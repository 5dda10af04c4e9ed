// LoopbackConnectionCounter for the Windows build: counts the requests that reach the
// loopback server process under a tag of its own, which holds or echoes them.
#include "support/LoopbackConnectionCounter.h"
#include "support/LoopbackServerProcess.h"

#include <stdexcept>

struct LoopbackConnectionCounter::Listener {
    test_support::LoopbackServerProcess server;
    Mode mode;
};

LoopbackConnectionCounter::LoopbackConnectionCounter(Mode mode) : mListener(new Listener{{}, mode})
{
    if (!mListener->server.available()) throw std::runtime_error("no loopback server process");
}

LoopbackConnectionCounter::~LoopbackConnectionCounter() = default;

std::string LoopbackConnectionCounter::url(const std::string& path) const
{
    return mListener->server.url((mListener->mode == Mode::Hold ? "hold" : "echo") + path);
}

int LoopbackConnectionCounter::connections() const
{
    return static_cast<int>(mListener->server.requests().size());
}
