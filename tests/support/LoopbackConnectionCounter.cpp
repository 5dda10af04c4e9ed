#include "support/LoopbackConnectionCounter.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

LoopbackConnectionCounter::LoopbackConnectionCounter(Mode mode) : mMode(mode)
{
    mSocket = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (mSocket < 0 || ::bind(mSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(mSocket, SOMAXCONN) != 0
        || ::getsockname(mSocket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (mSocket >= 0) ::close(mSocket);
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    mPort = ntohs(address.sin_port);
    mThread = std::thread([this] { acceptLoop(); });
}

LoopbackConnectionCounter::~LoopbackConnectionCounter()
{
    mStop = true;
    mThread.join();
    for (int connection : mHeld) ::close(connection);
    ::close(mSocket);
}

std::string LoopbackConnectionCounter::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(mPort) + path;
}

void LoopbackConnectionCounter::acceptLoop()
{
    while (!mStop) {
        pollfd waiting{mSocket, POLLIN, 0};
        if (::poll(&waiting, 1, 20) <= 0) continue;
        const int connection = ::accept(mSocket, nullptr, nullptr);
        if (connection < 0) continue;
        ++mConnections;
        if (mMode == Mode::Hold) {
            mHeld.push_back(connection);
        } else {
            ::close(connection);
        }
    }
}
