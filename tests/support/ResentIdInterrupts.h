#pragma once

// An id sent twice while its first request may still run, then interrupted: after the
// interrupt returns, no call for the id may come, whichever of its two requests is still
// running. The same cases for the C++ manager and the C interface's.

#include "support/LoopbackHttpServer.h"
#include "support/RecordingListener.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace test_support {

// Each request's body asks for its reply's delay: "after MS ...". Both requests go out
// under one id; the fast one (delay 0) delivers before the interrupt, which must stop
// every slow one (delay 1500) and pause 200 ms for each.
struct ResentIdCase {
    const char* name;
    int firstDelayMs;
    int secondDelayMs;
};

inline const std::vector<ResentIdCase>& resentIdCases()
{
    static const std::vector<ResentIdCase> cases = {
        {"first ends before the second", 0, 1500},
        {"second ends before the first", 1500, 0},
        {"both still running", 1500, 1500},
    };
    return cases;
}

// The server's answer: the request's body, after the delay that the body asks for.
inline Reply replyAfterAskedDelay(const RecordedRequest& request)
{
    Reply reply = Reply::ok(request.body);
    if (request.body.compare(0, 6, "after ") == 0) reply.after(std::atoi(request.body.c_str() + 6));
    return reply;
}

struct ResentIdManager {
    std::function<void(int id, const std::string& text)> send;
    std::function<void(int id)> interrupt;
    // Returns once every request sent has ended (delivered or stopped).
    std::function<void()> waitForRequestsToEnd;
};

inline void checkResentIdInterrupts(const ResentIdCase& c, const ResentIdManager& manager,
                                    RecordingListener& listener, int id)
{
    SCOPED_TRACE(c.name);
    const std::string first = "after " + std::to_string(c.firstDelayMs) + " first";
    const std::string second = "after " + std::to_string(c.secondDelayMs) + " second";
    std::vector<std::string> fast;
    if (c.firstDelayMs == 0) fast.push_back(first);
    if (c.secondDelayMs == 0) fast.push_back(second);
    const int slow = 2 - static_cast<int>(fast.size());

    const std::size_t before = listener.count();
    manager.send(id, first);
    manager.send(id, second);
    ASSERT_TRUE(listener.waitForCount(before + fast.size(), 20000));
    const auto start = std::chrono::steady_clock::now();
    manager.interrupt(id);
    const auto took =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    const std::vector<Delivery> atReturn = listener.deliveriesFor(id);
    manager.waitForRequestsToEnd();

    EXPECT_GE(took.count(), 200 * slow);
    const std::vector<Delivery> atEnd = listener.deliveriesFor(id);
    ASSERT_EQ(atEnd.size(), fast.size()) << "a call for the id came after interrupt returned";
    ASSERT_EQ(atReturn.size(), fast.size());
    for (std::size_t i = 0; i < fast.size(); ++i) EXPECT_EQ(atEnd[i].text, fast[i]);
}

}  // namespace test_support
