// Requests to a real Axis service: interrupting a call that the service holds, and many
// calls in flight at once on several managers.

#include "AxisServer.h"
#include "ResponseCollector.h"
#include "SoapRequest.h"

#include <vavezova/QVHttpRequestManager.h>
#include <vavezova/QVSerDesSoapData.h>

#include <qkhost/ObjectText.h>
#include <qkhost/QKObject.h>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

class AxisRequestTest : public ::testing::Test {
protected:
    void SetUp() override { REQUIRE_AXIS_SERVER(); }
};

TEST_F(AxisRequestTest, InterruptedCallNeverDelivers)
{
    const int serverDelayMs = 4000;
    const std::string held = delayedRequest("<string>late</string>", serverDelayMs);
    const std::string quick = plainRequest("<string>quick</string>");
    ResponseCollector collector;
    QVHttpRequestManager manager(axisServer().serviceUrl().c_str(), &collector);

    const auto sent = steady_clock::now();
    manager.sendRequest(7, held.c_str());
    std::this_thread::sleep_for(milliseconds(300));
    manager.interrupt(7);
    const auto interrupted = steady_clock::now();
    // interrupt pauses 200 ms itself; it must not have waited for the service's answer.
    EXPECT_GE(interrupted - sent, milliseconds(500));
    EXPECT_LT(interrupted - sent, milliseconds(serverDelayMs));

    // The manager still serves other requests, and the held one stays silent past the
    // time at which the service answers it.
    manager.sendRequest(8, quick.c_str());
    ASSERT_TRUE(collector.waitForResponses(1, std::chrono::minutes(1)));
    std::this_thread::sleep_until(sent + milliseconds(serverDelayMs + 1000));
    EXPECT_EQ(collector.calls(7), 0);
    EXPECT_EQ(collector.calls(8), 1);
    ASSERT_TRUE(collector.response(8).has_value());
    EXPECT_NE(collector.response(8)->find("getPlainReturn"), std::string::npos);
}

// A host that decodes in its listener: decoding calls must not overlap, so the host
// serialises them itself.
class DecodingListener : public QVResponseListener {
public:
    void onResponse(int requestId, char* response) override
    {
        std::lock_guard<std::mutex> lock(mDecoding);
        QVSerDesSoapData decoder;
        const bool compressed = requestId % 3 == 1;
        const std::unique_ptr<QKObject> object(response ? decoder.deserializeSoapData(response, compressed)
                                                        : nullptr);
        mTrees[requestId].push_back(renderObjectText(object.get()));
        ++mCount;
    }

    size_t count()
    {
        std::lock_guard<std::mutex> lock(mDecoding);
        return mCount;
    }

    std::vector<std::string> trees(int requestId)
    {
        std::lock_guard<std::mutex> lock(mDecoding);
        return mTrees[requestId];
    }

private:
    std::mutex mDecoding;
    std::map<int, std::vector<std::string>> mTrees;
    size_t mCount = 0;
};

TEST_F(AxisRequestTest, ManyConcurrentCallsEachDeliverTheirOwnPayload)
{
    const int managers = 4, requestsPerManager = 12;
    DecodingListener listener;
    std::vector<std::unique_ptr<QVHttpRequestManager>> clients;
    std::vector<std::string> requests(managers * requestsPerManager);
    for (int m = 0; m < managers; ++m) {
        clients.emplace_back(new QVHttpRequestManager(axisServer().serviceUrl().c_str(), &listener));
    }
    // Ids are unique across managers so that the listener can tell every request apart.
    for (int id = 0; id < managers * requestsPerManager; ++id) {
        const std::string payload = "<list><string>request " + std::to_string(id) + "</string></list>";
        switch (id % 3) {
        case 0: requests[id] = plainRequest(payload); break;
        case 1: requests[id] = compressedRequest(payload); break;
        default: requests[id] = delayedRequest(payload, 100); break;
        }
    }
    for (int id = 0; id < managers * requestsPerManager; ++id) {
        clients[id % managers]->sendRequest(id, requests[id].c_str());
    }

    const auto deadline = steady_clock::now() + std::chrono::minutes(2);
    while (listener.count() < requests.size() && steady_clock::now() < deadline) {
        std::this_thread::sleep_for(milliseconds(20));
    }
    ASSERT_EQ(listener.count(), requests.size());
    for (int id = 0; id < managers * requestsPerManager; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(listener.trees(id),
                  std::vector<std::string>{"list 1\n  string \"request " + std::to_string(id) + "\"\n"});
    }
}

} // namespace
