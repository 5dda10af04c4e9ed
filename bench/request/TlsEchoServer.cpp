/*
 * Runs a small in-process HTTPS responder: the constructor builds a key, certificate and TLS
 * context, publishes the certificate as a PEM file, and only then starts accepting. The accept
 * loop gives each connection a detached thread, which handshakes, reads whole requests and writes
 * back the fixed body. The threads share the context, a locked set of open sockets and atomic
 * counters. Teardown relies on these: stop accepting, cut the open sockets, wait for the active
 * count to reach zero, then free the context.
 */
#include "TlsEchoServer.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A certificate for 127.0.0.1 (as an IP address and a DNS name) signed by its own key.
X509* selfSigned(EVP_PKEY* key)
{
    X509* cert = X509_new();
    // The field counts from zero, so 2 means X.509 v3, the version that allows the extension added
    // below.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Validity begins a minute in the past, so a certificate used at once is not rejected as not
    // yet valid.
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"),
                               -1, -1, 0);
    X509_set_issuer_name(cert, name);
    X509V3_CTX v3;
    X509V3_set_ctx(&v3, cert, cert, nullptr, nullptr, 0);
    X509_EXTENSION* san =
        X509V3_EXT_conf_nid(nullptr, &v3, NID_subject_alt_name, "IP:127.0.0.1,DNS:127.0.0.1");
    X509_add_ext(cert, san, -1);
    X509_EXTENSION_free(san);
    // Signing comes last because the signature covers every field set above.
    X509_sign(cert, key, EVP_sha256());
    return cert;
}

bool writeAll(SSL* ssl, const std::string& bytes)
{
    // On a blocking socket without partial writes enabled, SSL_write succeeds only once everything
    // is written, so a positive result means the whole answer went out.
    return SSL_write(ssl, bytes.data(), static_cast<int>(bytes.size())) > 0;
}

}  // namespace

TlsEchoServer::TlsEchoServer(Kind kind, std::string body) : mBody(std::move(body))
{
    EVP_PKEY* key = kind == Kind::Tls13Ec
                        ? EVP_PKEY_Q_keygen(nullptr, nullptr, "EC", "P-256")
                        : EVP_PKEY_Q_keygen(nullptr, nullptr, "RSA", static_cast<size_t>(2048));
    X509* cert = selfSigned(key);
    mContext = SSL_CTX_new(TLS_server_method());
    const int version = kind == Kind::Tls13Ec ? TLS1_3_VERSION : TLS1_2_VERSION;
    SSL_CTX_set_min_proto_version(mContext, version);
    SSL_CTX_set_max_proto_version(mContext, version);
    if (!key || !cert || SSL_CTX_use_certificate(mContext, cert) != 1
        || SSL_CTX_use_PrivateKey(mContext, key) != 1)
        std::abort();
    // A writable array, because mkstemp replaces the X characters in place; mCaFile then takes the
    // finished name.
    char path[] = "/tmp/vavezova-bench-ca-XXXXXX";
    const int fd = ::mkstemp(path);
    FILE* file = fd >= 0 ? ::fdopen(fd, "w") : nullptr;
    if (!file || PEM_write_X509(file, cert) != 1) std::abort();
    std::fclose(file);
    mCaFile = path;
    // The context holds its own references to both objects, so these can go.
    X509_free(cert);
    EVP_PKEY_free(key);

    mListenFd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port is still zero here, so bind lets the kernel pick a free one and getsockname reads
    // it back.
    if (mListenFd < 0 || ::bind(mListenFd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0
        || ::getsockname(mListenFd, reinterpret_cast<sockaddr*>(&address), &length) != 0
        || ::listen(mListenFd, 512) != 0)
        std::abort();
    mPort = ntohs(address.sin_port);
    mAcceptThread = std::thread([this] { acceptLoop(); });
}

TlsEchoServer::~TlsEchoServer()
{
    // Set before the shutdown, since the accept loop tests it as soon as accept4 returns.
    mStopping = true;
    ::shutdown(mListenFd, SHUT_RDWR);
    mAcceptThread.join();
    ::close(mListenFd);
    {
        // With the accept thread joined, no socket can be added any more; shutting these down ends
        // the reads that connection threads block in.
        std::lock_guard<std::mutex> guard(mLock);
        for (int fd : mOpenFds) ::shutdown(fd, SHUT_RDWR);
    }
    while (mActive.load() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    SSL_CTX_free(mContext);
    std::remove(mCaFile.c_str());
}

std::string TlsEchoServer::url(const std::string& path) const
{
    return "https://127.0.0.1:" + std::to_string(mPort) + path;
}

void TlsEchoServer::acceptLoop()
{
    for (;;) {
        const int fd = ::accept4(mListenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (mStopping) {
            if (fd >= 0) ::close(fd);
            return;
        }
        if (fd < 0) continue;
        // Each answer goes out at once, as libcurl sends each request.
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        ++mConnections;
        // Counted before the thread starts, so the destructor cannot see zero while a connection
        // is about to be served.
        ++mActive;
        {
            std::lock_guard<std::mutex> guard(mLock);
            mOpenFds.insert(fd);
        }
        std::thread([this, fd] {
            serve(fd);
            {
                std::lock_guard<std::mutex> guard(mLock);
                // Erased before the close: once closed, the number may be reused by a new
                // connection, whose entry this would remove.
                mOpenFds.erase(fd);
            }
            ::close(fd);
            // Must be the thread's last use of this object, as the destructor may finish once the
            // count is zero.
            --mActive;
        }).detach();
    }
}

void TlsEchoServer::serve(int fd)
{
    SSL* ssl = SSL_new(mContext);
    SSL_set_fd(ssl, fd);
    std::string data;
    char buffer[16384];
    bool open = SSL_accept(ssl) == 1;
    while (open) {
        std::size_t headerEnd;
        while (open && (headerEnd = data.find("\r\n\r\n")) == std::string::npos) {
            const int n = SSL_read(ssl, buffer, sizeof buffer);
            open = n > 0;
            if (open) data.append(buffer, static_cast<std::size_t>(n));
        }
        if (!open) break;
        const std::string head = data.substr(0, headerEnd);
        const char* lengthField = strcasestr(head.c_str(), "\r\nContent-Length:");
        // 17 is the length of the matched text, CR LF included; a request without the field counts
        // as having no body.
        const std::size_t length = lengthField ? std::strtoul(lengthField + 17, nullptr, 10) : 0;
        // With headerEnd 120 and length 200, reading goes on until 324 bytes are held, 4 being the
        // blank line's separator.
        while (open && data.size() < headerEnd + 4 + length) {
            const int n = SSL_read(ssl, buffer, sizeof buffer);
            open = n > 0;
            if (open) data.append(buffer, static_cast<std::size_t>(n));
        }
        if (!open) break;
        // Removes just this request; bytes of a following one stay for the next pass.
        data.erase(0, headerEnd + 4 + length);
        const bool http10 = head.find(" HTTP/1.0\r\n") != std::string::npos;
        open = writeAll(ssl, std::string(http10 ? "HTTP/1.0" : "HTTP/1.1")
                                 + " 200 OK\r\nContent-Type: text/xml\r\n"
                                 + "Content-Length: " + std::to_string(mBody.size()) + "\r\n\r\n" + mBody)
               && !http10;
    }
    SSL_shutdown(ssl);
    SSL_free(ssl);
}
