#include "support/LoopbackHttpServer.h"

#include "support/AllocationExemption.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace test_support {
namespace {

typedef std::chrono::steady_clock Clock;

// The longest single wait on a client before the stop and release flags are looked at again.
const int kPollSliceMs = 20;

bool sendAll(int fd, const std::string& bytes)
{
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        // send may take only part of the bytes, hence the loop. MSG_NOSIGNAL turns a connection
        // closed by the client into an error return; without it SIGPIPE could end the whole test
        // process.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

// Whether the client has closed its side; waits up to timeoutMs for that.
bool clientHungUp(int fd, int timeoutMs)
{
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    return ::poll(&p, 1, timeoutMs) > 0;
}

sockaddr_in loopback(int port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

// A socket bound to 127.0.0.1 and port (0: any), or -1.
int boundSocket(int port, int* boundPort)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in address = loopback(port);
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return -1;
    }
    *boundPort = ntohs(address.sin_port);
    return fd;
}

}  // namespace

Reply Reply::status(int code, const std::string& body)
{
    Reply reply;
    reply.pieces.push_back({0, "HTTP/1.0 " + std::to_string(code)
                                   + " Status\r\nContent-Type: text/xml\r\n"
                                     "Content-Length: "
                                   + std::to_string(body.size()) + "\r\n\r\n" + body});
    return reply;
}

Reply Reply::inPieces(const std::string& body, int pieceCount, int delayMs)
{
    Reply reply = ok("");
    // Replaces the one piece that ok("") made, so that the header announces the length of the
    // whole body before any of it is sent.
    reply.pieces[0].bytes = "HTTP/1.0 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n";
    const std::size_t count = static_cast<std::size_t>(std::max(pieceCount, 1));
    // Rounded up, so that no more than count pieces result: 10 bytes in 4 pieces gives size 3 and
    // pieces of 3, 3, 3 and 1. Rounding can also give fewer: 10 bytes in 6 pieces gives size 2 and
    // 5 pieces. An empty body gives size 0, but then the loop does not run.
    const std::size_t size = (body.size() + count - 1) / count;
    for (std::size_t at = 0; at < body.size(); at += size)
        reply.pieces.push_back({delayMs, body.substr(at, size)});
    return reply;
}

Reply Reply::keptOk(const std::string& body)
{
    Reply reply;
    reply.pieces.push_back({0, "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nContent-Length: "
                                   + std::to_string(body.size()) + "\r\n\r\n" + body});
    return reply;
}

Reply Reply::chunked(const std::string& body, std::size_t chunkSize)
{
    Reply reply;
    std::string bytes = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nTransfer-Encoding: chunked\r\n\r\n";
    char size[32];
    for (std::size_t at = 0; at < body.size(); at += chunkSize) {
        const std::string chunk = body.substr(at, chunkSize);
        std::snprintf(size, sizeof size, "%zx\r\n", chunk.size());
        bytes.append(size).append(chunk).append("\r\n");
    }
    reply.pieces.push_back({0, bytes + "0\r\n\r\n"});
    return reply;
}

Reply Reply::closing(const std::string& body)
{
    Reply reply;
    reply.pieces.push_back(
        {0, "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\n\r\n" + body});
    reply.close = true;
    return reply;
}

Reply Reply::silent()
{
    Reply reply;
    reply.hold = true;
    return reply;
}

Reply& Reply::after(int delayMs)
{
    // Adds to a delay that the first piece already has. A silent reply has no pieces and stays as
    // it is.
    if (!pieces.empty()) pieces[0].delayMs += delayMs;
    return *this;
}

LoopbackHttpServer::LoopbackHttpServer(Handler handler) : mHandler(std::move(handler))
{
    mListenFd = boundSocket(0, &mPort);
    if (mListenFd < 0 || ::listen(mListenFd, 512) != 0) std::abort();
    mAcceptThread = std::thread([this] { acceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer()
{
    std::unique_lock<std::mutex> lock(mLock);
    mStopping = true;
    ::shutdown(mListenFd, SHUT_RDWR);
    // Shut down, not closed: this wakes a thread blocked in recv or send, while the descriptor
    // stays with its connection thread, which closes it.
    for (int fd : mOpenFds) ::shutdown(fd, SHUT_RDWR);
    mChanged.notify_all();
    // The accepting thread needs mLock to see mStopping, so joining it with the lock held would
    // deadlock.
    lock.unlock();
    mAcceptThread.join();
    ::close(mListenFd);
    lock.lock();
    // Connection threads are detached and cannot be joined; this count is what shows that none of
    // them still uses this object.
    mChanged.wait(lock, [this] { return mActiveConnections == 0; });
}

std::string LoopbackHttpServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(mPort) + path;
}

void LoopbackHttpServer::setHandler(Handler handler)
{
    std::lock_guard<std::mutex> guard(mLock);
    mHandler = std::move(handler);
}

void LoopbackHttpServer::keepConnections()
{
    std::lock_guard<std::mutex> guard(mLock);
    mKeepConnections = true;
}

void LoopbackHttpServer::stopReadingBodiesAfter(std::size_t bytes)
{
    std::lock_guard<std::mutex> guard(mLock);
    mBodyLimit = bytes;
}

void LoopbackHttpServer::releaseHeld()
{
    std::lock_guard<std::mutex> guard(mLock);
    mReleased = true;
    mChanged.notify_all();
}

std::vector<RecordedRequest> LoopbackHttpServer::requests() const
{
    std::lock_guard<std::mutex> guard(mLock);
    return mRequests;
}

bool LoopbackHttpServer::waitForRequests(std::size_t count, int timeoutMs) const
{
    std::unique_lock<std::mutex> lock(mLock);
    return mChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                             [&] { return mRequests.size() >= count; });
}

bool LoopbackHttpServer::waitForHangUps(int count, int timeoutMs) const
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    // Polls instead of waiting on mChanged, because mHangUps is raised without the lock and
    // without a notification.
    while (mHangUps.load() < count) {
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

void LoopbackHttpServer::acceptLoop()
{
    // The server's threads are the fixture's: their allocations never fail on purpose.
    AllocationExemption exempt;
    for (;;) {
        const int fd = ::accept4(mListenFd, nullptr, nullptr, SOCK_CLOEXEC);
        std::lock_guard<std::mutex> guard(mLock);
        if (mStopping) {
            if (fd >= 0) ::close(fd);
            return;
        }
        if (fd < 0) continue;
        mOpenFds.insert(fd);
        ++mActiveConnections;
        ++mConnections;
        std::thread([this, fd] {
            AllocationExemption exemptConnection;
            serve(fd);
            std::lock_guard<std::mutex> done(mLock);
            mOpenFds.erase(fd);
            ::close(fd);
            --mActiveConnections;
            mChanged.notify_all();
        }).detach();
    }
}

void LoopbackHttpServer::serve(int fd)
{
    for (;;) {
        RecordedRequest request;
        if (!readRequest(fd, request)) return;
        Handler handler;
        bool keep;
        {
            std::lock_guard<std::mutex> guard(mLock);
            mRequests.push_back(request);
            handler = mHandler;
            keep = mKeepConnections;
            mChanged.notify_all();
        }
        const Reply reply = handler ? handler(request)
                            : keep  ? Reply::keptOk(request.body)
                                    : Reply::ok(request.body);
        if (reply.hold) {
            holdUntilReleased(fd);
            return;
        }
        for (const Reply::Piece& piece : reply.pieces) {
            if (!pause(fd, piece.delayMs) || !sendAll(fd, piece.bytes)) return;
        }
        if (!keep || reply.close) return;
    }
}

bool LoopbackHttpServer::readRequest(int fd, RecordedRequest& request)
{
    std::string data;
    std::size_t headerEnd;
    char buffer[16384];
    while ((headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        // Gives up on a header that has passed 1 MiB without its blank line, as well as on a
        // closed or failed connection.
        if (n <= 0 || data.size() > (1u << 20)) return false;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    // One recv can bring body bytes along with the header; those after the blank line become the
    // start of the body.
    request = RecordedRequest::fromHead(data.substr(0, headerEnd), data.substr(headerEnd + 4));
    // Without a Content-Length the header text is empty, strtoul gives 0 and no further body is
    // read.
    std::size_t length = std::strtoul(request.header("Content-Length").c_str(), nullptr, 10);
    {
        std::lock_guard<std::mutex> guard(mLock);
        length = std::min(length, mBodyLimit);
    }
    // The length is checked only between reads, so the body can exceed it by part of a buffer:
    // with a limit of 1000, a single recv may still append up to 16384 bytes.
    while (request.body.size() < length) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        request.body.append(buffer, static_cast<std::size_t>(n));
    }
    return true;
}

bool LoopbackHttpServer::pause(int fd, int delayMs)
{
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(delayMs);
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(mLock);
            if (mStopping) return false;
        }
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) return true;
        // Waits in slices: a delay of 50 ms takes about 20, 20 and 10 ms, with mStopping checked
        // before each.
        if (clientHungUp(fd, static_cast<int>(std::min<long long>(left, kPollSliceMs)))) {
            ++mHangUps;
            return false;
        }
    }
}

void LoopbackHttpServer::holdUntilReleased(int fd)
{
    for (;;) {
        {
            std::lock_guard<std::mutex> guard(mLock);
            if (mStopping || mReleased) return;
        }
        if (clientHungUp(fd, kPollSliceMs)) {
            ++mHangUps;
            return;
        }
    }
}

int closedLoopbackPort()
{
    int port = 0;
    const int fd = boundSocket(0, &port);
    if (fd < 0) std::abort();
    ::close(fd);
    return port;
}

}  // namespace test_support
