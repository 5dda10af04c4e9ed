// LoopbackConnectionCounter for the Windows build: counts the requests that reached the
// loopback server process under a tag of its own.
#include "support/LoopbackConnectionCounter.h"
#include "support/LoopbackServerProcess.h"

#include <stdexcept>

struct LoopbackConnectionCounter::Listener {
    test_support::LoopbackServerProcess server;
};

LoopbackConnectionCounter::LoopbackConnectionCounter() : mListener(new Listener)
{
    if (!mListener->server.available()) throw std::runtime_error("no loopback server process");
}

LoopbackConnectionCounter::~LoopbackConnectionCounter() = default;

std::string LoopbackConnectionCounter::url(const std::string& path) const
{
    return mListener->server.url(path.substr(1));
}

int LoopbackConnectionCounter::connections() const
{
    return static_cast<int>(mListener->server.requests().size());
}
