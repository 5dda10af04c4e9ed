#pragma once

// An HTTPS server on 127.0.0.1 for the request bench, on OpenSSL in this process: every
// POST gets 200 with the same body and a Content-Length, and the connection stays open for
// the next request unless the request was HTTP/1.0. Its certificate, self-signed for
// 127.0.0.1, is made when it starts and written to a PEM file that a client trusts through
// caFile(). One thread per connection; the destructor stops it.

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>

typedef struct ssl_ctx_st SSL_CTX;

class TlsEchoServer {
public:
    enum class Kind {
        Tls13Ec,      // TLS 1.3 only, an EC P-256 key
        Tls12Rsa2048  // TLS 1.2 only, a 2048-bit RSA key
    };

    TlsEchoServer(Kind kind, std::string body);
    ~TlsEchoServer();
    TlsEchoServer(const TlsEchoServer&) = delete;
    TlsEchoServer& operator=(const TlsEchoServer&) = delete;

    // "https://127.0.0.1:<port>" followed by path.
    std::string url(const std::string& path) const;
    const std::string& caFile() const { return mCaFile; }
    int connections() const { return mConnections.load(); }

private:
    void acceptLoop();
    void serve(int fd);

    const std::string mBody;
    SSL_CTX* mContext = nullptr;
    std::string mCaFile;
    int mListenFd = -1;
    int mPort = 0;
    std::thread mAcceptThread;
    std::mutex mLock;
    std::set<int> mOpenFds;
    std::atomic<int> mActive{0};
    std::atomic<int> mConnections{0};
    std::atomic<bool> mStopping{false};
};
