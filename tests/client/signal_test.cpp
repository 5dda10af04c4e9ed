// SIGPIPE and many requests: the library leaves the host's disposition of SIGPIPE alone
// however many requests run at once, and a server that closes while a request is still
// being sent ends that request without a signal.
#include "support/LoopbackHttpServer.h"
#include "support/ManagerProbe.h"
#include "support/OpenFiles.h"
#include "support/RecordingListener.h"

#include <vavezova/QVHttpRequestManager.h>
#include <vavezova/QVThread.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>

#include <pthread.h>
#include <signal.h>

using test_support::LoopbackHttpServer;
using test_support::RecordingListener;
using test_support::Reply;
using test_support::waitForWorkersToEnd;

namespace {

typedef void (*SignalHandler)(int);

const int kWaitMs = 120000;  // thousands of threads in a sanitizer build

std::atomic<int> gPipeSignals{0};
void countPipeSignal(int) { gPipeSignals.fetch_add(1); }

// Sets the process's SIGPIPE disposition for one test and puts the former one back.
class PipeDisposition {
public:
    explicit PipeDisposition(SignalHandler handler)
    {
        struct sigaction wanted = {};
        wanted.sa_handler = handler;
        sigemptyset(&wanted.sa_mask);
        sigaction(SIGPIPE, &wanted, &mFormer);
    }
    ~PipeDisposition() { sigaction(SIGPIPE, &mFormer, nullptr); }
    PipeDisposition(const PipeDisposition&) = delete;
    PipeDisposition& operator=(const PipeDisposition&) = delete;

    static SignalHandler current()
    {
        struct sigaction now = {};
        sigaction(SIGPIPE, nullptr, &now);
        return now.sa_handler;
    }

private:
    struct sigaction mFormer = {};
};

bool pipeBlockedInThisThread()
{
    sigset_t blocked;
    sigemptyset(&blocked);
    pthread_sigmask(SIG_BLOCK, nullptr, &blocked);
    return sigismember(&blocked, SIGPIPE) == 1;
}

void* notePipeBlocked(void* seen)
{
    static_cast<std::atomic<int>*>(seen)->store(pipeBlockedInThisThread() ? 1 : 0);
    return nullptr;
}

// Holds every caller until count callers have come.
class Gathering {
public:
    explicit Gathering(int count) : mLeft(count) {}
    void arriveAndWait()
    {
        std::unique_lock<std::mutex> lock(mLock);
        if (--mLeft <= 0) mAllHere.notify_all();
        mAllHere.wait_for(lock, std::chrono::milliseconds(kWaitMs), [this] { return mLeft <= 0; });
    }

private:
    std::mutex mLock;
    std::condition_variable mAllHere;
    int mLeft;
};

}  // namespace

// A request's thread blocks SIGPIPE for itself (so onResponse runs with it blocked); the
// host's own threads, and those it starts through QVThread, keep their masks.
TEST(PipeSignal, OnlyRequestThreadsBlockIt)
{
    ASSERT_FALSE(pipeBlockedInThisThread());
    LoopbackHttpServer server;
    RecordingListener listener;
    std::atomic<int> inOnResponse{-1};
    listener.setHook([&](int, char*) { notePipeBlocked(&inOnResponse); });
    QVHttpRequestManager manager(server.url().c_str(), &listener);
    manager.sendRequest(1, "<q/>");
    ASSERT_TRUE(listener.waitForCount(1, kWaitMs));
    EXPECT_EQ(inOnResponse.load(), 1);
    EXPECT_FALSE(pipeBlockedInThisThread());

    std::atomic<int> inHostThread{-1};
    QVThread::destroy(QVThread::create(&notePipeBlocked, &inHostThread));
    EXPECT_EQ(inHostThread.load(), 0);
    EXPECT_TRUE(waitForWorkersToEnd(manager, kWaitMs));
}

// Without CURLOPT_NOSIGNAL, every transfer saved and restored the disposition around its
// work; thousands of those interleaving left SIG_IGN in place of the host's handler.
TEST(PipeSignal, HostHandlerSurvivesThousandsOfConcurrentRequests)
{
    // 3 descriptors for each request, 1 for its connection on the server, and a margin.
    const long limit = test_support::raiseOpenFileLimit();
    const int requests = static_cast<int>(std::min(3000L, (limit - 256) / 5));
    ASSERT_GE(requests, 150) << "open file limit " << limit;

    PipeDisposition disposition(&countPipeSignal);
    LoopbackHttpServer server;
    Gathering gathering(requests);  // all in flight at once before any is answered
    server.setHandler([&gathering](const test_support::RecordedRequest& request) {
        gathering.arriveAndWait();
        return Reply::ok(request.body);
    });
    RecordingListener listener;
    QVHttpRequestManager manager(server.url().c_str(), &listener);
    for (int id = 0; id < requests; ++id)
        manager.sendRequest(id, ("<q>" + std::to_string(id) + "</q>").c_str());
    ASSERT_TRUE(listener.waitForCount(static_cast<std::size_t>(requests), kWaitMs));
    ASSERT_TRUE(waitForWorkersToEnd(manager, kWaitMs));

    int answered = 0;
    for (const test_support::Delivery& d : listener.deliveries())
        answered += d.text == "<q>" + std::to_string(d.id) + "</q>";
    EXPECT_EQ(answered, requests);
    EXPECT_EQ(PipeDisposition::current(), &countPipeSignal);
    EXPECT_EQ(gPipeSignals.load(), 0);
}

// The server reads a little of a large request body, perhaps answers, and closes: the
// client's writes then meet a closed connection. With SIGPIPE's default disposition a
// signal would end this process.
TEST(PipeSignal, ServerClosingWhileTheRequestIsSentEndsItQuietly)
{
    PipeDisposition disposition(SIG_DFL);
    const std::string text = "<q>" + std::string(16u << 20, 'x') + "</q>";
    const std::string early = "<early/>";
    struct Case {
        const char* name;
        Reply reply;
    } cases[] = {
        {"closes without a word", Reply()},
        {"answers early", Reply::ok(early)},
    };
    LoopbackHttpServer server;
    server.stopReadingBodiesAfter(64u << 10);
    const int kRequests = 4;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.setHandler([&c](const test_support::RecordedRequest&) { return c.reply; });
        RecordingListener listener;
        QVHttpRequestManager manager(server.url().c_str(), &listener);
        for (int id = 0; id < kRequests; ++id) manager.sendRequest(id, text.c_str());
        ASSERT_TRUE(listener.waitForCount(kRequests, kWaitMs));
        ASSERT_TRUE(waitForWorkersToEnd(manager, kWaitMs));
        EXPECT_EQ(listener.count(), static_cast<std::size_t>(kRequests));
        for (const test_support::Delivery& d : listener.deliveries()) {
            // null, or the server's whole early answer when libcurl took it as complete:
            // a transfer that ends in an error delivers nothing of what arrived
            if (!d.null) {
                EXPECT_EQ(d.text, early);
            }
            if (c.reply.pieces.empty()) {
                EXPECT_TRUE(d.null);
            }
        }
    }
    EXPECT_EQ(PipeDisposition::current(), SIG_DFL);
}
