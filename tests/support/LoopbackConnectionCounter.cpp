#include "support/LoopbackConnectionCounter.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <stdexcept>
#include <thread>

struct LoopbackConnectionCounter::Listener {
    Listener()
    {
        socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (socket < 0 || ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
            || ::listen(socket, 16) != 0
            || ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            if (socket >= 0) ::close(socket);
            throw std::runtime_error("cannot listen on 127.0.0.1");
        }
        port = ntohs(address.sin_port);
        thread = std::thread([this] { acceptLoop(); });
    }

    ~Listener()
    {
        stop = true;
        thread.join();
        ::close(socket);
    }

    void acceptLoop()
    {
        while (!stop) {
            pollfd waiting{socket, POLLIN, 0};
            if (::poll(&waiting, 1, 20) <= 0) continue;
            const int connection = ::accept(socket, nullptr, nullptr);
            if (connection < 0) continue;
            ++connections;
            ::close(connection);
        }
    }

    int socket = -1;
    int port = 0;
    std::atomic<bool> stop{false};
    std::atomic<int> connections{0};
    std::thread thread;
};

LoopbackConnectionCounter::LoopbackConnectionCounter() : mListener(new Listener) {}

LoopbackConnectionCounter::~LoopbackConnectionCounter() = default;

std::string LoopbackConnectionCounter::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(mListener->port) + path;
}

int LoopbackConnectionCounter::connections() const { return mListener->connections.load(); }
