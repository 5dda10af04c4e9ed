#include "support/LoopbackConnectionCounter.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <thread>
#include <vector>

struct LoopbackConnectionCounter::Listener {
    explicit Listener(Mode listenerMode) : mode(listenerMode)
    {
        socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        // The port in address is still 0, so the system picks a free one, and getsockname reads it
        // back for url().
        if (socket < 0 || ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(socket, SOMAXCONN) != 0
            || ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            if (socket >= 0) ::close(socket);
            throw std::runtime_error("cannot listen on 127.0.0.1");
        }
        port = ntohs(address.sin_port);
        // Started last: a throw after this point would destroy a joinable std::thread, which ends
        // the process.
        thread = std::thread([this] { acceptLoop(); });
    }

    ~Listener()
    {
        stop = true;
        thread.join();
        for (int connection : held) ::close(connection);
        ::close(socket);
    }

    void acceptLoop()
    {
        while (!stop) {
            pollfd waiting{socket, POLLIN, 0};
            // The 20 ms limit lets the loop notice stop even when no client connects.
            if (::poll(&waiting, 1, 20) <= 0) continue;
            const int connection = ::accept(socket, nullptr, nullptr);
            if (connection < 0) continue;
            ++connections;
            if (mode == Mode::Hold) {
                held.push_back(connection);
            } else {
                ::close(connection);
            }
        }
    }

    const Mode mode;
    int socket = -1;
    int port = 0;
    std::vector<int> held;  // the accepting thread's until it has ended
    std::atomic<bool> stop{false};
    std::atomic<int> connections{0};
    std::thread thread;
};

LoopbackConnectionCounter::LoopbackConnectionCounter(Mode mode) : mListener(new Listener(mode)) {}

LoopbackConnectionCounter::~LoopbackConnectionCounter() = default;

std::string LoopbackConnectionCounter::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(mListener->port) + path;
}

int LoopbackConnectionCounter::connections() const { return mListener->connections.load(); }
