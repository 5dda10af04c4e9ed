// The send path with each of its allocations failing in turn, libcurl's included where
// malloc is hooked: sendRequest against the loopback server either drops the request (no
// entry is left, no call comes) or ends it with at most one onResponse, carrying the body,
// part of it, or null; every worker ends and nothing is left allocated (checked here for
// operator new, by the sanitizers and valgrind for the rest). The server and the listener
// are the test's own: their allocations never fail.
#include "support/LoopbackHttpServer.h"
#include "support/ManagerProbe.h"
#include "support/RecordingListener.h"
#include "support/RecordingOutcomeListener.h"
#include "support/allocation/AllocationHooks.h"
#include "support/allocation/FailureRuns.h"

#include <vavezova/QVHttpRequestManager.h>
#include <vavezova/QVOutcomeListener.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>

namespace {

using namespace test_support;

TEST(SendAllocationFailure, EveryAllocationOfARequest)
{
    const std::string body(3000, 'b');  // more than one piece on the way
    LoopbackHttpServer server([&](const RecordedRequest&) { return Reply::ok(body); });
    RecordingListener listener;
    QVHttpRequestManager manager(server.url("/soap").c_str(), &listener);
    const std::string request = "<soapenv:Envelope/>";
    int id = 0;
    int delivered = 0, dropped = 0, nulls = 0, partial = 0;
    // The first request loads libcurl and sets it up for the process; that is not counted.
    manager.sendRequest(++id, request.c_str());
    ASSERT_TRUE(waitForWorkersToEnd(manager));
    const FailureRuns runs = failEachAllocationInTurn(
        [&] {
            manager.sendRequest(++id, request.c_str());
            ASSERT_TRUE(waitForWorkersToEnd(manager)) << "run " << id;
        },
        [&](std::uint64_t n, bool failed) {
            const std::vector<Delivery> got = listener.deliveriesFor(id);
            EXPECT_EQ(QVHttpRequestManagerProbe::table(manager)->size(), 0u) << "run " << n;
            ASSERT_LE(got.size(), 1u) << "run " << n;
            if (!failed) {
                ASSERT_EQ(got.size(), 1u) << "run " << n;
                EXPECT_EQ(got[0].text, body) << "run " << n;
                return;
            }
            if (got.empty()) {
                ++dropped;
            } else if (got[0].null) {
                ++nulls;
            } else if (got[0].text == body) {
                ++delivered;
            } else {
                ++partial;
                EXPECT_EQ(body.compare(0, got[0].text.size(), got[0].text), 0) << "run " << n;
            }
        });
    EXPECT_TRUE(runs.leaving.empty()) << "left allocated after " << runs.leaving.size() << " runs, first "
                                      << (runs.leaving.empty() ? 0 : runs.leaving.front());
    EXPECT_GT(runs.allocations, 0u) << "the allocation hooks are not in place";
    std::printf(
        "sendRequest %s: %llu allocations, %llu failed in turn: %d dropped, %d null, %d partial, %d whole\n",
        mallocIsHooked() ? "(malloc hooked)" : "(operator new only)",
        static_cast<unsigned long long>(runs.allocations), static_cast<unsigned long long>(runs.runs),
        dropped, nulls, partial, delivered);
}

// The same with an outcome listener: at most one outcome a run, an answer only with the
// whole body, and a body that memory ran out for (the write callback's growth failing,
// where malloc is hooked) told as out of memory.
TEST(SendAllocationFailure, AnOutcomeTellsOfTheMemoryThatRanOut)
{
    const std::string body(3000, 'b');
    LoopbackHttpServer server([&](const RecordedRequest&) { return Reply::ok(body); });
    RecordingOutcomeListener listener;
    QVHttpRequestManager manager(server.url("/soap").c_str(), &listener);
    int id = 0;
    int outOfMemory = 0;
    manager.sendRequest(++id, "<q/>");
    ASSERT_TRUE(waitForWorkersToEnd(manager));
    std::size_t seen = listener.outcomes().size();
    failEachAllocationInTurn(
        [&] {
            manager.sendRequest(++id, "<q/>");
            ASSERT_TRUE(waitForWorkersToEnd(manager)) << "run " << id;
        },
        [&](std::uint64_t n, bool) {
            const std::vector<RecordedOutcome> all = listener.outcomes();
            ASSERT_LE(all.size() - seen, 1u) << "run " << n;
            if (all.size() == seen) return;
            seen = all.size();
            const RecordedOutcome& got = all.back();
            EXPECT_EQ(got.id, id) << "run " << n;
            EXPECT_TRUE(got.outcome.kind == QVRequestOutcome::Failed || got.body == body) << "run " << n;
            if (got.outcome.reason == QVRequestOutcome::OutOfMemory) ++outOfMemory;
        });
    EXPECT_TRUE(!mallocIsHooked() || outOfMemory > 0) << outOfMemory;
}

// A request that cannot start under an id whose earlier request still runs leaves that
// request entered, so interrupt still finds it: each allocation of the send failing in turn
// (they all come before its thread runs), up to the first send that starts. Every request
// here is held by the server, so the table shows at once which started.
TEST(SendAllocationFailure, AnEarlierRequestOfTheIdStaysInterruptible)
{
    LoopbackHttpServer server([](const RecordedRequest& request) {
        return request.body == "warm-up" ? Reply::ok(request.body) : Reply::silent();
    });
    RecordingListener listener;
    QVHttpRequestManager manager(server.url("/soap").c_str(), &listener);
    const std::shared_ptr<RequestTable> table = QVHttpRequestManagerProbe::table(manager);
    manager.sendRequest(1, "warm-up");  // loads libcurl, which is not counted
    ASSERT_TRUE(waitForWorkersToEnd(manager));
    manager.sendRequest(2, "held");
    ASSERT_TRUE(server.waitForRequests(2, 20000));

    int dropped = 0;
    for (std::uint64_t n = 1; table->size() == 1; ++n) {
        failNthAllocation(n);
        manager.sendRequest(2, "held again");
        failNthAllocation(0);
        ASSERT_GE(table->size(), 1u) << "the earlier request left the table at allocation " << n;
        if (table->size() == 1) ++dropped;
    }
    EXPECT_GT(dropped, 0);
    // The earlier request is stopped (the one that started may have met the failure in its
    // own thread and ended already); a held request that interrupt missed would never end.
    const auto start = std::chrono::steady_clock::now();
    manager.interrupt(2);
    const auto took = std::chrono::steady_clock::now() - start;
    const std::size_t atReturn = listener.deliveriesFor(2).size();
    EXPECT_GE(took, std::chrono::milliseconds(200));
    EXPECT_TRUE(waitForWorkersToEnd(manager));
    EXPECT_EQ(listener.deliveriesFor(2).size(), atReturn);
}

}  // namespace
