// QVHttpRequestManager against the loopback server: delivery, addresses, interrupts,
// copies, notify, and a manager destroyed with requests in flight.
#include "support/LoopbackHttpServer.h"
#include "support/ManagerProbe.h"
#include "support/RecordingListener.h"
#include "support/ResentIdInterrupts.h"

#include <vavezova/QVHttpRequestManager.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

using test_support::Delivery;
using test_support::LoopbackHttpServer;
using test_support::RecordedRequest;
using test_support::RecordingListener;
using test_support::Reply;
using test_support::waitForWorkersToEnd;

namespace {

typedef std::chrono::steady_clock Clock;

const int kWaitMs = 20000;  // generous: sanitizer builds are slow

// duration_cast drops the fraction: 199.9 ms reads as 199 and fails a check for at least 200, so
// rounding never makes a wait look longer than it was.
long long msSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

// Times the interrupt on the calling thread. The tests use 200 ms as the dividing line: an
// interrupt that finds its request takes at least that long, and one that finds nothing returns
// sooner.
long long timeInterrupt(QVHttpRequestManager& manager, int id)
{
    const Clock::time_point start = Clock::now();
    manager.interrupt(id);
    return msSince(start);
}

// Answers "slow..." bodies after 600 ms and echoes everything else at once.
Reply slowOrEcho(const RecordedRequest& request)
{
    Reply reply = Reply::ok(request.body);
    // compare cuts the count to the body's length, so a body shorter than four characters, even an
    // empty one, just doesn't match. The echo keeps the "slow" prefix, which lets tests tell the
    // deliveries apart.
    if (request.body.compare(0, 4, "slow") == 0) reply.after(600);
    return reply;
}

// GoogleTest builds a new fixture for each test, so counts start at zero. The managers are locals
// of the tests and go before these members, but destroying a manager doesn't end its workers;
// tests therefore wait for the workers before they return.
class ManagerTest : public ::testing::Test {
protected:
    LoopbackHttpServer server{&slowOrEcho};
    RecordingListener listener;
};

}  // namespace

TEST_F(ManagerTest, PostsACopyOfTheTextAndDeliversTheBody)
{
    QVHttpRequestManager manager(server.url("/soap/service").c_str(), &listener);
    std::string text = "<soapenv:Envelope>request one</soapenv:Envelope>";
    manager.sendRequest(11, text.c_str());
    // Assigning the same length overwrites the buffer in place, so a manager that had kept the
    // pointer could send the x's.
    text.assign(text.size(), 'x');  // the manager copied it

    ASSERT_TRUE(listener.waitForCount(1, kWaitMs));
    const Delivery delivery = listener.deliveries().at(0);
    EXPECT_EQ(delivery.id, 11);
    EXPECT_FALSE(delivery.null);
    EXPECT_EQ(delivery.text, "<soapenv:Envelope>request one</soapenv:Envelope>");

    const RecordedRequest request = server.requests().at(0);
    EXPECT_EQ(request.requestLine, "POST /soap/service HTTP/1.0");
    EXPECT_EQ(request.header("SOAPAction"), "\"\"");
    EXPECT_EQ(request.body, delivery.text);
    EXPECT_EQ(request.header("Content-Length"), std::to_string(delivery.text.size()));
    EXPECT_TRUE(waitForWorkersToEnd(manager));
}

TEST_F(ManagerTest, EveryOutcomeEndsInOneResponse)
{
    const std::string body = "<r>" + std::string(3000, 'b') + "</r>";
    // null marks the rows where onResponse must get a null pointer; the recorded text is then
    // empty. A 500 status is not such a case: its body is delivered like that of a success.
    struct Case {
        const char* name;
        std::string url;
        Reply reply;
        bool null;
        std::string text;
    } cases[] = {
        {"pieces", server.url("/"), Reply::inPieces(body, 5, 20), false, body},
        {"trickle", server.url("/"), Reply::trickle("<tiny/>", 5), false, "<tiny/>"},
        {"server error", server.url("/"), Reply::status(500, "<fault/>"), false, "<fault/>"},
        {"no body", server.url("/"), Reply::noBody(), true, ""},
        {"refused", "http://127.0.0.1:" + std::to_string(test_support::closedLoopbackPort()) + "/", Reply(),
         true, ""},
        {"malformed url", "http://127.0.0.1:notaport/", Reply(), true, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A listener for each case, so that the count of one below can't include a delivery from
        // an earlier row.
        RecordingListener caseListener;
        // The last two rows never get here, since their addresses don't lead to this server; their
        // empty Reply only fills the field.
        server.setHandler([&c](const RecordedRequest&) { return c.reply; });
        QVHttpRequestManager manager(c.url.c_str(), &caseListener);
        manager.sendRequest(5, "<q/>");
        ASSERT_TRUE(caseListener.waitForCount(1, kWaitMs));
        // Waiting for the workers before counting means that a second, late onResponse would be
        // seen too.
        ASSERT_TRUE(waitForWorkersToEnd(manager));
        ASSERT_EQ(caseListener.count(), 1u);
        const Delivery delivery = caseListener.deliveries().at(0);
        EXPECT_EQ(delivery.id, 5);
        EXPECT_EQ(delivery.null, c.null);
        EXPECT_EQ(delivery.text, c.text);
    }
}

// A null port or path leaves its part out together with any separator: without a port there is no
// colon, and without a path no trailing slash.
TEST_F(ManagerTest, AddressFromHostPortAndPath)
{
    struct Case {
        const char* port;
        const char* path;
        const char* address;
    } cases[] = {
        {"8080", "/soap", "http://127.0.0.1:8080/soap"},
        {nullptr, "/soap", "http://127.0.0.1/soap"},
        {"8080", nullptr, "http://127.0.0.1:8080"},
        {nullptr, nullptr, "http://127.0.0.1"},
    };
    // These managers only build their address and send nothing, so nothing needs to listen on the
    // ports named here.
    for (const Case& c : cases) {
        QVHttpRequestManager manager("http://127.0.0.1", c.port, c.path, &listener);
        EXPECT_EQ(QVHttpRequestManagerProbe::address(manager), c.address);
    }

    const std::string port = std::to_string(server.port());
    QVHttpRequestManager manager("http://127.0.0.1", port.c_str(), "/by/parts", &listener);
    manager.sendRequest(1, "parts");
    ASSERT_TRUE(listener.waitForCount(1, kWaitMs));
    EXPECT_EQ(server.requests().at(0).requestLine, "POST /by/parts HTTP/1.0");
    EXPECT_TRUE(waitForWorkersToEnd(manager));
}

TEST_F(ManagerTest, InterruptWhileTransferringStopsTheRequest)
{
    server.setHandler([](const RecordedRequest&) { return Reply::silent(); });
    QVHttpRequestManager manager(server.url().c_str(), &listener);
    manager.sendRequest(3, "held");
    // Once the server has the request, the interrupt is sure to meet a transfer under way and not
    // a thread that has yet to start.
    ASSERT_TRUE(server.waitForRequests(1, kWaitMs));

    const long long took = timeInterrupt(manager, 3);
    EXPECT_GE(took, 200);
    EXPECT_LT(took, 10000);
    // libcurl notices the abort at its next progress call, then the worker ends.
    EXPECT_TRUE(server.waitForHangUps(1, kWaitMs));
    EXPECT_TRUE(waitForWorkersToEnd(manager));
    EXPECT_EQ(QVHttpRequestManagerProbe::table(manager)->size(), 0u);
    // Checked after the workers have ended, when no late delivery can follow.
    EXPECT_EQ(listener.count(), 0u);
}

// The hook holds the worker inside onResponse until release is set. The test then looks at whether
// interrupt has returned, first while the hook is held and again after it is let go.
TEST_F(ManagerTest, InterruptDuringOnResponseWaitsForItToReturn)
{
    std::atomic<bool> entered{false};
    std::atomic<bool> release{false};
    std::atomic<bool> returned{false};
    listener.setHook([&](int, char*) {
        entered = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        returned = true;
    });
    QVHttpRequestManager manager(server.url().c_str(), &listener);
    manager.sendRequest(8, "deliver me");
    while (!entered) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    std::atomic<bool> interruptReturned{false};
    bool onResponseHadReturned = false;
    // The interrupt needs a thread of its own: it blocks until the hook returns, and the hook
    // waits for release, which this test's thread sets.
    std::thread interrupter([&] {
        manager.interrupt(8);
        // Read right after interrupt returns, to catch the order of the two. The variable needs no
        // atomic because the test reads it only after join.
        onResponseHadReturned = returned.load();
        interruptReturned = true;
    });
    // Gives an interrupt that doesn't wait the time to return and be noticed by the check below.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(interruptReturned.load());
    release = true;
    interrupter.join();
    EXPECT_TRUE(onResponseHadReturned);
    EXPECT_TRUE(waitForWorkersToEnd(manager));
    // The delivery had already begun, so the interrupt waits for it but doesn't undo it.
    ASSERT_EQ(listener.count(), 1u);
    EXPECT_EQ(listener.deliveries().at(0).text, "deliver me");
}

// Here interrupt runs on the request's own worker, inside onResponse. Waiting for that call to
// return would mean waiting for itself, so interrupt has to come back after a limited time, and
// the response text has to outlive it.
TEST_F(ManagerTest, OnResponseMayInterruptItsOwnRequest)
{
    QVHttpRequestManager manager(server.url().c_str(), &listener);
    long long took = 0;
    std::string textAfter;
    listener.setHook([&](int id, char* response) {
        took = timeInterrupt(manager, id);
        textAfter = response;  // still valid after the interrupt
    });
    manager.sendRequest(4, "own id");
    ASSERT_TRUE(listener.waitForCount(1, kWaitMs));
    // took and textAfter are plain variables written on the worker, so they are read only after it
    // has ended.
    EXPECT_TRUE(waitForWorkersToEnd(manager));
    EXPECT_GE(took, 200);
    EXPECT_LT(took, 10000);
    EXPECT_EQ(textAfter, "own id");
    EXPECT_EQ(listener.count(), 1u);
}

TEST_F(ManagerTest, OnResponseMaySendRequests)
{
    QVHttpRequestManager manager(server.url().c_str(), &listener);
    listener.setHook([&](int id, char*) {
        // Without the test for id 1, the delivery of request 2 would send request 2 again, and so
        // on without end.
        if (id == 1) manager.sendRequest(2, "second");
    });
    manager.sendRequest(1, "first");
    ASSERT_TRUE(listener.waitForCount(2, kWaitMs));
    EXPECT_TRUE(waitForWorkersToEnd(manager));
    EXPECT_EQ(listener.deliveriesFor(2).at(0).text, "second");
}

TEST_F(ManagerTest, InterruptOfAnUnknownIdChangesNothing)
{
    QVHttpRequestManager manager(server.url().c_str(), &listener);
    manager.sendRequest(1, "slow but known");
    // Request 1 is held back for 600 ms, so it is in flight while the unknown id is looked up, and
    // its delivery below shows that it was left alone.
    EXPECT_LT(timeInterrupt(manager, 99), 200);
    ASSERT_TRUE(listener.waitForCount(1, kWaitMs));
    EXPECT_TRUE(waitForWorkersToEnd(manager));
    EXPECT_EQ(listener.deliveries().at(0).text, "slow but known");
}

TEST_F(ManagerTest, RepeatedIdsBothDeliverAndEachTakesOutOnlyItsOwnEntry)
{
    QVHttpRequestManager manager(server.url().c_str(), &listener);
    manager.sendRequest(7, "slow one");
    manager.sendRequest(7, "fast one");
    ASSERT_TRUE(listener.waitForCount(1, kWaitMs));
    EXPECT_EQ(listener.deliveries().at(0).text, "fast one");
    // The fast request's end leaves the slow one's entry in the table.
    const std::shared_ptr<RequestTable> table = QVHttpRequestManagerProbe::table(manager);
    // The delivery can be seen before the worker has taken its entry out, so the size may still be
    // 2 here. The loop waits for that one removal.
    const Clock::time_point start = Clock::now();
    while (table->size() == 2 && msSince(start) < kWaitMs)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Removal by id alone would have taken both entries and left 0. The slow request's 600 ms
    // delay is what keeps its entry here for the check.
    EXPECT_EQ(table->size(), 1u);
    ASSERT_TRUE(listener.waitForCount(2, kWaitMs));
    EXPECT_TRUE(waitForWorkersToEnd(manager));
    EXPECT_EQ(table->size(), 0u);
    EXPECT_EQ(listener.deliveriesFor(7).at(1).text, "slow one");
}

TEST(ManagerResentIdTest, InterruptStopsEveryRequestOfTheId)
{
    LoopbackHttpServer server(&test_support::replyAfterAskedDelay);
    RecordingListener listener;
    QVHttpRequestManager manager(server.url().c_str(), &listener);
    // The shared cases reach the manager through these three functions, in the order send,
    // interrupt and wait for the workers, so they don't depend on its type.
    const test_support::ResentIdManager calls = {
        [&](int id, const std::string& text) { manager.sendRequest(id, text.c_str()); },
        [&](int id) { manager.interrupt(id); },
        [&] { EXPECT_TRUE(waitForWorkersToEnd(manager)); },
    };
    int id = 0;
    for (const test_support::ResentIdCase& c : test_support::resentIdCases()) {
        // A new id for each case, because one listener records them all and deliveries of an
        // earlier case must not count for the next.
        test_support::checkResentIdInterrupts(c, calls, listener, ++id);
        EXPECT_EQ(QVHttpRequestManagerProbe::table(manager)->size(), 0u);
    }
}

TEST_F(ManagerTest, RemovedRequestStillDeliversAndCannotBeInterrupted)
{
    QVHttpRequestManager manager(server.url().c_str(), &listener);
    manager.sendRequest(3, "slow, forgotten");
    manager.removeThreadFromTable(3);
    // The second call finds no entry for the id and must change nothing.
    manager.removeThreadFromTable(3);
    // With its entry gone the id counts as unknown, so interrupt returns at once and the transfer
    // runs on to its delivery.
    EXPECT_LT(timeInterrupt(manager, 3), 200);
    ASSERT_TRUE(listener.waitForCount(1, kWaitMs));
    EXPECT_TRUE(waitForWorkersToEnd(manager));
    EXPECT_EQ(listener.deliveries().at(0).text, "slow, forgotten");
}

TEST_F(ManagerTest, CopyStartsWithAnEmptyTable)
{
    QVHttpRequestManager original(server.url("/copied").c_str(), &listener);
    original.sendRequest(1, "slow original");
    QVHttpRequestManager copy(original);
    EXPECT_EQ(QVHttpRequestManagerProbe::address(copy), server.url("/copied"));
    // The copy took the address but not the entry of request 1, so it has nothing to stop. The
    // original's request must still deliver, as checked below.
    EXPECT_LT(timeInterrupt(copy, 1), 200);
    copy.sendRequest(2, "from the copy");
    ASSERT_TRUE(listener.waitForCount(2, kWaitMs));
    EXPECT_TRUE(waitForWorkersToEnd(original));
    EXPECT_TRUE(waitForWorkersToEnd(copy));
    EXPECT_EQ(listener.deliveriesFor(1).at(0).text, "slow original");
    EXPECT_EQ(listener.deliveriesFor(2).at(0).text, "from the copy");
}

TEST_F(ManagerTest, AssignmentTakesAddressAndListenerAndForgetsRequests)
{
    RecordingListener other;
    QVHttpRequestManager source(server.url("/source").c_str(), &listener);
    QVHttpRequestManager target(server.url("/target").c_str(), &other);
    target.sendRequest(1, "slow, sent before");
    // Self-assignment must not go through the steps of a real one, which would empty the table:
    // the entry of the slow request has to survive it.
    target = target;
    EXPECT_EQ(QVHttpRequestManagerProbe::table(target)->size(), 1u);

    target = source;
    EXPECT_EQ(QVHttpRequestManagerProbe::address(target), server.url("/source"));
    EXPECT_EQ(QVHttpRequestManagerProbe::table(target)->size(), 0u);
    // The request sent before the assignment still runs, but the target no longer knows its id.
    EXPECT_LT(timeInterrupt(target, 1), 200);
    target.sendRequest(2, "sent after");
    // Both reach the listener taken over: it is read at each delivery.
    ASSERT_TRUE(listener.waitForCount(2, kWaitMs));
    EXPECT_TRUE(waitForWorkersToEnd(target));
    EXPECT_EQ(other.count(), 0u);
    EXPECT_EQ(listener.deliveriesFor(1).at(0).text, "slow, sent before");
    // One match is enough. The line of request 1, sent before the assignment, is not checked, and
    // the order in which the two arrive doesn't matter.
    bool sentToSource = false;
    for (const RecordedRequest& r : server.requests())
        sentToSource |= r.requestLine == "POST /source HTTP/1.0";
    EXPECT_TRUE(sentToSource);
}

// Any thread may call any operation: assignments and copies on one thread while another
// sends through the same manager; every request goes to one of the two addresses whole.
TEST_F(ManagerTest, AssignmentRacingSendRequestIsSafe)
{
    const int kRounds = 40;
    QVHttpRequestManager first(server.url("/first").c_str(), &listener);
    // A path of another length, so that an address read halfway through an assignment would show
    // as a request line that matches neither.
    QVHttpRequestManager second(server.url("/second-with-a-longer-path").c_str(), &listener);
    QVHttpRequestManager target(first);
    std::thread assigner([&] {
        for (int i = 0; i < kRounds; ++i) {
            // Even rounds assign second and odd ones first. As target starts as a copy of first,
            // the very first round already changes its address.
            target = (i % 2) ? first : second;
            // Copying reads target while the other thread sends through it, which adds a second
            // kind of access to the race.
            QVHttpRequestManager copy(target);
        }
    });
    for (int id = 0; id < kRounds; ++id) target.sendRequest(id, "<q/>");
    assigner.join();

    ASSERT_TRUE(listener.waitForCount(kRounds, kWaitMs));
    EXPECT_TRUE(waitForWorkersToEnd(target));
    ASSERT_TRUE(server.waitForRequests(kRounds, kWaitMs));
    for (const RecordedRequest& r : server.requests()) {
        EXPECT_TRUE(r.requestLine == "POST /first HTTP/1.0"
                    || r.requestLine == "POST /second-with-a-longer-path HTTP/1.0")
            << r.requestLine;
    }
}

// The third argument decides who owns the text. Nonzero means interrupted: nothing is delivered
// and the caller keeps the buffer. Zero delivers the text and hands the buffer over.
TEST_F(ManagerTest, NotifyDeliversOnlyWhenNotInterrupted)
{
    QVHttpRequestManager manager(server.url().c_str(), &listener);
    char* kept = static_cast<char*>(std::malloc(8));
    std::strcpy(kept, "kept");
    manager.notify(1, kept, 1);
    EXPECT_EQ(listener.count(), 0u);
    EXPECT_STREQ(kept, "kept");  // still the caller's
    std::free(kept);

    // Allocated with malloc because ownership passes to the manager; a literal or a buffer from
    // new must not be given here. The caller may not touch it after the call.
    char* given = static_cast<char*>(std::malloc(8));
    std::strcpy(given, "given");
    manager.notify(2, given, 0);  // freed by the manager after the call
    manager.notify(3, nullptr, 0);
    // There is no wait because notify calls the listener on the calling thread before it returns.
    ASSERT_EQ(listener.count(), 2u);
    EXPECT_EQ(listener.deliveries().at(0).text, "given");
    EXPECT_TRUE(listener.deliveries().at(1).null);
}

TEST_F(ManagerTest, DestroyedWithRequestsInFlightStillDelivers)
{
    std::unique_ptr<QVHttpRequestManager> manager(new QVHttpRequestManager(server.url().c_str(), &listener));
    // Taken while the manager still exists, since the probe needs one. The shared pointer then
    // keeps the table alive for the wait after the manager is gone.
    const std::shared_ptr<RequestTable> table = QVHttpRequestManagerProbe::table(*manager);
    for (int id = 0; id < 5; ++id) manager->sendRequest(id, ("slow " + std::to_string(id)).c_str());
    // All five replies are held back for 600 ms, so the workers go on without the manager and must
    // not depend on it for the address, the listener or the table.
    manager.reset();
    ASSERT_TRUE(listener.waitForCount(5, kWaitMs));
    EXPECT_TRUE(waitForWorkersToEnd(*table));
    for (int id = 0; id < 5; ++id) {
        ASSERT_EQ(listener.deliveriesFor(id).size(), 1u);
        EXPECT_EQ(listener.deliveriesFor(id).at(0).text, "slow " + std::to_string(id));
    }
}
