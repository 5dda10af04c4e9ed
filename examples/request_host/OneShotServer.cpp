/*
 * Binds a loopback socket in the constructor and leaves the accept to a thread, which reads one
 * HTTP request to its end, sends the fixed reply and closes the connection. The port is known
 * before the constructor returns, so url works at once. The destructor joins the thread and can
 * therefore block until a client connects.
 */
#include "OneShotServer.h"

#include <cstdio>
#include <cstdlib>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

const char kResponse[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
    "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\">"
    "<soapenv:Body><ns1:getGreetingResponse xmlns:ns1=\"urn:example\">"
    "<getGreetingReturn>&lt;string&gt;Hello from the loopback service&lt;/string&gt;</getGreetingReturn>"
    "</ns1:getGreetingResponse></soapenv:Body></soapenv:Envelope>";

}  // namespace

OneShotServer::OneShotServer()
{
    mListenFd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // sin_port is still 0 from the initialisation, so bind picks a free port and getsockname has
    // to report which.
    if (mListenFd < 0 || ::bind(mListenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::listen(mListenFd, 1) != 0
        || ::getsockname(mListenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        std::perror("loopback server");
        std::exit(1);
    }
    mPort = ntohs(address.sin_port);
    mThread = std::thread([this] { answerOne(); });
}

OneShotServer::~OneShotServer()
{
    mThread.join();
    ::close(mListenFd);
}

std::string OneShotServer::url(const std::string& path) const
{
    return "http://127.0.0.1:" + std::to_string(mPort) + path;
}

void OneShotServer::answerOne()
{
    const int fd = ::accept(mListenFd, nullptr, nullptr);
    if (fd < 0) return;
    // Read the headers and as much body as Content-Length announces.
    std::string request;
    char buffer[4096];
    std::size_t headerEnd;
    // A request can arrive split anywhere, so the search covers all that has been gathered. If the
    // stream ends first, headerEnd stays npos and the body loop is skipped.
    while ((headerEnd = request.find("\r\n\r\n")) == std::string::npos) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
    }
    const std::size_t lengthAt = request.find("Content-Length: ");
    const std::size_t bodyLength =
        lengthAt == std::string::npos ? 0 : std::strtoul(request.c_str() + lengthAt + 16, nullptr, 10);
    // The 4 is the length of the blank-line marker: with headerEnd 150 and a Content-Length of
    // 200, reading goes on until 354 bytes are held.
    while (headerEnd != std::string::npos && request.size() < headerEnd + 4 + bodyLength) {
        const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<std::size_t>(n));
    }
    // sizeof counts the literal's final NUL, which is not sent, hence the - 1.
    const std::string reply = "HTTP/1.0 200 OK\r\nContent-Type: text/xml; charset=utf-8\r\nContent-Length: "
                              + std::to_string(sizeof kResponse - 1) + "\r\n\r\n" + kResponse;
    ::send(fd, reply.data(), reply.size(), MSG_NOSIGNAL);
    ::close(fd);
}
