// A manager that keeps its connections, against the in-process loopback server: the same
// bodies as a manager that does not, one connection for a run of requests, servers that
// close after each response, an interrupt mid-body, and many threads sending at once.
#include "support/KeptConnections.h"
#include "support/LoopbackHttpServer.h"
#include "support/ManagerProbe.h"
#include "support/RecordingListener.h"

#include <vavezova/QVConnectionSettings.h>
#include <vavezova/QVHttpRequestManager.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

using test_support::Delivery;
using test_support::expectEchoes;
using test_support::keeping;
using test_support::LoopbackHttpServer;
using test_support::RecordedRequest;
using test_support::RecordingListener;
using test_support::Reply;
using test_support::sendInTurn;
using test_support::someTexts;
using test_support::waitForWorkersToEnd;

namespace {

const int kWaitMs = test_support::kKeptWaitMs;

// keepsConnections says what the server is able to do, and reply may still end a connection. The
// third row has keepsConnections true and oneConnectionForAll false, because its replies close
// after each response.
struct ServerKind {
    const char* name;
    bool keepsConnections;                           // the server serves more than one request
    // A plain function pointer, so a row's lambda can't capture anything; whatever the reply
    // depends on must come from the request.
    Reply (*reply)(const RecordedRequest& request);  // null: the server's default
    bool oneConnectionForAll;                        // with reuse on
};

// With reuse on, the first two rows must get by with a single connection, while the last two need
// one for each text because the server ends it.
const ServerKind kServerKinds[] = {
    {"HTTP/1.1 with Content-Length", true, nullptr, true},
    {"HTTP/1.1 chunked", true, [](const RecordedRequest& r) { return Reply::chunked(r.body, 7000); }, true},
    {"HTTP/1.1 Connection: close", true, [](const RecordedRequest& r) { return Reply::closing(r.body); },
     false},
    {"HTTP/1.0, closing after each response", false, nullptr, false},
};

}  // namespace

TEST(KeptConnections, EveryKindOfServerGivesTheSameBodiesWithAndWithoutReuse)
{
    const std::vector<std::string> texts = someTexts();
    for (const ServerKind& kind : kServerKinds) {
        for (const bool keep : {false, true}) {
            SCOPED_TRACE(std::string(kind.name) + (keep ? ", reuse on" : ", reuse off"));
            // The server, listener and manager are new in each pass, so the connection count and
            // the recorded requests start from nothing and belong to one kind and one setting.
            LoopbackHttpServer server;
            if (kind.reply) server.setHandler(kind.reply);
            if (kind.keepsConnections) server.keepConnections();
            RecordingListener listener;
            QVHttpRequestManager manager(server.url("/soap").c_str(), &listener);
            // Set before the first send, so that every request of the pass goes out under the same
            // setting.
            ASSERT_TRUE(manager.setConnectionSettings(keeping(keep)));

            expectEchoes(sendInTurn(manager, listener, texts), texts);
            // Sharing takes both sides: with reuse on against the "Connection: close" row, one is
            // false and as many connections as texts are expected, the same as with reuse off.
            const bool one = keep && kind.oneConnectionForAll;
            EXPECT_EQ(server.connections(), one ? 1 : static_cast<int>(texts.size()));
            for (const RecordedRequest& request : server.requests()) {
                // The setting shows in the protocol version too: HTTP/1.1, where connections
                // persist by default, with reuse on, and HTTP/1.0 without it.
                EXPECT_EQ(request.requestLine, keep ? "POST /soap HTTP/1.1" : "POST /soap HTTP/1.0");
                // libcurl can add "Expect: 100-continue" to a larger HTTP/1.1 POST by itself and
                // then hold the body back for the server's go-ahead, so this matters most with
                // reuse on.
                EXPECT_EQ(request.header("Expect"), "");
                // The expected value is two quote characters, not an empty string.
                EXPECT_EQ(request.header("SOAPAction"), "\"\"");
            }
            // The listener and the server die at the end of this pass, so no worker may still be
            // running that could call or reach them.
            EXPECT_TRUE(waitForWorkersToEnd(manager));
        }
    }
}

// The server keeps its connections open in both passes, so the hundred connections of the second
// one come from the client's setting alone. One is enough in the first because no two requests
// overlap.
TEST(KeptConnections, AHundredRequestsInTurnTakeOneConnectionWithReuseAndAHundredWithout)
{
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "reuse on" : "reuse off");
        LoopbackHttpServer server;
        server.keepConnections();
        RecordingListener listener;
        QVHttpRequestManager manager(server.url("/soap").c_str(), &listener);
        manager.setConnectionSettings(keeping(keep));
        const std::vector<std::string> texts(100, "<ping/>");
        ASSERT_EQ(sendInTurn(manager, listener, texts).size(), texts.size());
        EXPECT_EQ(server.connections(), keep ? 1 : 100);
        EXPECT_TRUE(waitForWorkersToEnd(manager));
    }
}

// A copy of a manager keeps connections of its own; turning reuse off goes back to a
// fresh connection for every request.
TEST(KeptConnections, ACopyKeepsItsOwnAndReuseTurnedOffEndsIt)
{
    LoopbackHttpServer server;
    server.keepConnections();
    RecordingListener listener;
    QVHttpRequestManager manager(server.url("/soap").c_str(), &listener);
    manager.setConnectionSettings(keeping(true));
    ASSERT_EQ(sendInTurn(manager, listener, {"<1/>", "<2/>"}).size(), 2u);
    EXPECT_EQ(server.connections(), 1);

    QVHttpRequestManager copy(manager);
    // The listener is shared with the first manager, so the result holds four deliveries: two from
    // before and the copy's two.
    ASSERT_EQ(sendInTurn(copy, listener, {"<3/>", "<4/>"}).size(), 4u);
    // The original's kept connection was free at this point; a copy that shared it would have left
    // the count at 1.
    EXPECT_EQ(server.connections(), 2);

    manager.setConnectionSettings(keeping(false));
    manager.sendRequest(5, "<5/>");
    ASSERT_TRUE(listener.waitForCount(5, kWaitMs));
    // One connection from the original, one from the copy, and a fresh one for this request
    // although the original had kept its own.
    EXPECT_EQ(server.connections(), 3);
    EXPECT_EQ(server.requests().back().requestLine, "POST /soap HTTP/1.0");
    EXPECT_TRUE(waitForWorkersToEnd(manager));
    EXPECT_TRUE(waitForWorkersToEnd(copy));
}

// The interrupted transfer's connection still carries the rest of its body: were it handed
// on, the next request would read that instead of its own response.
TEST(KeptConnections, AfterAnInterruptMidBodyTheNextRequestGetsItsWholeResponse)
{
    const std::string slowBody(4000, 's');
    LoopbackHttpServer server([&](const RecordedRequest& request) {
        if (request.body != "slow") return Reply::keptOk(request.body);
        Reply reply = Reply::keptOk(slowBody);
        const std::string bytes = reply.pieces[0].bytes;
        // The first piece holds the response head followed by the body, so the head's length is
        // what remains once the 4000 body bytes are taken off.
        const std::size_t head = bytes.size() - slowBody.size();
        reply.pieces = {{0, bytes.substr(0, head + 100)}};
        // The head and 100 body bytes go first, so the client is already inside the body. The
        // other 3900 bytes follow in ten pieces, nine of 400 and a last one of 300, for which
        // substr stops at the end.
        for (std::size_t at = head + 100; at < bytes.size(); at += 400)
            reply.pieces.push_back({60, bytes.substr(at, 400)});
        return reply;
    });
    server.keepConnections();
    RecordingListener listener;
    QVHttpRequestManager manager(server.url("/soap").c_str(), &listener);
    manager.setConnectionSettings(keeping(true));

    const std::vector<Delivery> deliveries = test_support::interruptMidBodyThenSendAnother(
        manager, listener, [&] { return server.waitForRequests(1, kWaitMs); });
    // A single delivery, with id 2, also shows that the interrupted request never reached the
    // listener.
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].id, 2);
    EXPECT_EQ(deliveries[0].text, "<next/>");
    EXPECT_EQ(server.connections(), 2);
    EXPECT_TRUE(waitForWorkersToEnd(manager));
}

// Each thread sends its requests in turn, so that no more than one connection per thread
// is ever in use: the kept ones are enough for all.
TEST(KeptConnections, ManyThreadsSendOnOneManagerAtOnce)
{
    const int kThreads = 8;
    const int kEach = 25;
    LoopbackHttpServer server;
    server.keepConnections();
    RecordingListener listener;
    QVHttpRequestManager manager(server.url("/soap").c_str(), &listener);
    manager.setConnectionSettings(keeping(true));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                // Ids don't overlap between threads: thread 3 uses 75 to 99, and the whole run 0
                // to 199. Each thread can thus wait for its own delivery, and each text can be
                // checked against its id.
                const int id = t * kEach + i;
                manager.sendRequest(id, ("<r>" + std::to_string(id) + "</r>").c_str());
                // The deadline keeps a lost delivery from hanging the thread for good; the count
                // after the joins then fails the test instead.
                const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWaitMs);
                while (listener.deliveriesFor(id).empty() && std::chrono::steady_clock::now() < deadline)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    ASSERT_TRUE(listener.waitForCount(kThreads * kEach, kWaitMs));
    for (const Delivery& delivery : listener.deliveries())
        EXPECT_EQ(delivery.text, "<r>" + std::to_string(delivery.id) + "</r>");
    // An upper bound, not an exact count: a request may take a connection that another thread's
    // request has just given back, so fewer than eight can do.
    EXPECT_LE(server.connections(), kThreads);
    EXPECT_TRUE(waitForWorkersToEnd(manager));
}
