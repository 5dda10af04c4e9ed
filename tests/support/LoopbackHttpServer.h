#pragma once

// A small HTTP server on 127.0.0.1 for the tests and benchmarks: it records every request
// and answers as its handler says: in pieces with delays, without a body, trickling, with
// any status, or not at all until released. One thread per connection, which serves one
// request and closes, or, once keepConnections is called, every request the client sends
// on it; every operation may be called from any thread. The destructor stops it, cutting
// held connections.

#include "support/RecordedRequest.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

// What the server sends back for one request.
struct Reply {
    struct Piece {
        int delayMs;  // before the piece
        std::string bytes;
    };
    std::vector<Piece> pieces;
    bool hold = false;   // send nothing until releaseHeld() or the client hangs up
    bool close = false;  // close the connection after it, also when connections are kept

    // "HTTP/1.0 <status>" with a Content-Length and body, in one piece.
    static Reply status(int code, const std::string& body);
    static Reply ok(const std::string& body) { return status(200, body); }
    // A 200 whose body is empty.
    static Reply noBody() { return ok(""); }
    // The header first, then body in pieceCount pieces, each after delayMs.
    static Reply inPieces(const std::string& body, int pieceCount, int delayMs);
    // The header, then body one byte at a time, each after delayMs.
    static Reply trickle(const std::string& body, int delayMs)
    {
        return inPieces(body, static_cast<int>(body.size()), delayMs);
    }
    // "HTTP/1.1 200" with a Content-Length and body, in one piece: a client may keep the
    // connection for its next request.
    static Reply keptOk(const std::string& body);
    // "HTTP/1.1 200" with body in chunks of chunkSize bytes, then the last chunk.
    static Reply chunked(const std::string& body, std::size_t chunkSize);
    // "HTTP/1.1 200" with "Connection: close" and no Content-Length: the body ends with
    // the connection, which the server closes.
    static Reply closing(const std::string& body);
    // Nothing at all, until released.
    static Reply silent();
    // Waits delayMs before the first piece.
    Reply& after(int delayMs);
};

class LoopbackHttpServer {
public:
    typedef std::function<Reply(const RecordedRequest&)> Handler;

    // Listens on an ephemeral port of 127.0.0.1; by default echoes the request body.
    explicit LoopbackHttpServer(Handler handler = Handler());
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    int port() const { return mPort; }
    // "http://127.0.0.1:<port>" followed by path.
    std::string url(const std::string& path = "/") const;

    void setHandler(Handler handler);
    // From now on serves every request that a client sends on a connection, one after the
    // other, until the client closes it or a reply says close; the default answer is then
    // keptOk with the request's body.
    void keepConnections();
    // The connections accepted so far.
    int connections() const { return mConnections.load(); }
    // From now on reads at most about bytes of each request body and hands the handler what
    // it read; the rest stays unread, so the connection closes under a client still sending.
    void stopReadingBodiesAfter(std::size_t bytes);
    // Ends every held reply (now and from then on): the connection is closed without a byte.
    void releaseHeld();

    std::vector<RecordedRequest> requests() const;
    // Waits until count requests have been recorded; false after timeoutMs.
    bool waitForRequests(std::size_t count, int timeoutMs) const;
    // Connections whose client hung up while the server still held or trickled its answer.
    int hangUps() const { return mHangUps.load(); }
    bool waitForHangUps(int count, int timeoutMs) const;

private:
    void acceptLoop();
    void serve(int fd);
    bool readRequest(int fd, RecordedRequest& request);
    // Sleeps delayMs unless stopped; false when the client hung up meanwhile or we stop.
    bool pause(int fd, int delayMs);
    void holdUntilReleased(int fd);

    int mListenFd = -1;
    int mPort = 0;
    std::thread mAcceptThread;

    mutable std::mutex mLock;
    mutable std::condition_variable mChanged;
    Handler mHandler;
    std::vector<RecordedRequest> mRequests;
    std::set<int> mOpenFds;
    int mActiveConnections = 0;
    bool mStopping = false;
    bool mReleased = false;
    std::size_t mBodyLimit = SIZE_MAX;
    std::atomic<int> mHangUps{0};
    std::atomic<int> mConnections{0};
    bool mKeepConnections = false;
};

// A port of 127.0.0.1 that nothing listens on (it was just bound and closed again).
int closedLoopbackPort();

}  // namespace test_support
