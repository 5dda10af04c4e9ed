// Requests to a real Axis service: interrupting a call that the service holds, many calls
// in flight at once on several managers, and the outcome of a call the service refuses.

#include "AxisServer.h"
#include "SoapRequest.h"
#include "UnknownOperation.h"
#include "support/RecordingListener.h"

#include <vavezova/QVHttpRequestManager.h>
#include <vavezova/QVSerDesSoapData.h>

#include <qkhost/ObjectText.h>
#include <qkhost/QKObject.h>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;
using test_support::Delivery;
using test_support::RecordingListener;

class AxisRequestTest : public ::testing::Test {
protected:
    void SetUp() override { REQUIRE_AXIS_SERVER(); }
};

// Axis answers an unknown operation with a 500 and a SOAP fault: an answer, whose status
// and body reach an outcome listener (a response listener gets the body); the decoder gives
// null for it.
TEST_F(AxisRequestTest, AnUnknownOperationIsAnAnswerOfStatus500WithAFault)
{
    expectUnknownOperationAnsweredWithAFault(axisServer().serviceUrl());
}

TEST_F(AxisRequestTest, InterruptedCallNeverDelivers)
{
    const int serverDelayMs = 4000;
    const std::string held = delayedRequest("<string>late</string>", serverDelayMs);
    const std::string quick = plainRequest("<string>quick</string>");
    RecordingListener listener;
    QVHttpRequestManager manager(axisServer().serviceUrl().c_str(), &listener);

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
    ASSERT_TRUE(listener.waitForCount(1, 60 * 1000));
    std::this_thread::sleep_until(sent + milliseconds(serverDelayMs + 1000));
    EXPECT_TRUE(listener.deliveriesFor(7).empty());
    const std::vector<Delivery> quickDeliveries = listener.deliveriesFor(8);
    ASSERT_EQ(quickDeliveries.size(), 1u);
    EXPECT_NE(quickDeliveries[0].text.find("getPlainReturn"), std::string::npos);
}

TEST_F(AxisRequestTest, ManyConcurrentCallsEachDeliverTheirOwnPayload)
{
    const int managers = 4, requestsPerManager = 12, requests = managers * requestsPerManager;
    // A host that decodes in its listener: decoding calls on the worker threads overlap
    // freely; only the host's own record of the trees is locked.
    std::mutex recording;
    std::map<int, std::vector<std::string>> trees;
    RecordingListener listener;
    listener.setHook([&](int id, char* response) {
        QVSerDesSoapData decoder;
        const bool compressed = id % 3 == 1;
        const std::unique_ptr<QKObject> object(response ? decoder.deserializeSoapData(response, compressed)
                                                        : nullptr);
        // A failure shows what the service sent.
        std::string tree = object ? renderObjectText(object.get())
                                  : "no object from: " + std::string(response ? response : "(null)");
        std::lock_guard<std::mutex> lock(recording);
        trees[id].push_back(std::move(tree));
    });

    std::vector<std::unique_ptr<QVHttpRequestManager>> clients;
    for (int m = 0; m < managers; ++m) {
        clients.emplace_back(new QVHttpRequestManager(axisServer().serviceUrl().c_str(), &listener));
    }
    // Ids are unique across managers so that the listener can tell every request apart.
    std::vector<std::string> texts(requests);
    for (int id = 0; id < requests; ++id) {
        const std::string payload = "<list><string>request " + std::to_string(id) + "</string></list>";
        switch (id % 3) {
        case 0: texts[id] = plainRequest(payload); break;
        case 1: texts[id] = compressedRequest(payload); break;
        default: texts[id] = delayedRequest(payload, 100); break;
        }
    }
    for (int id = 0; id < requests; ++id) {
        clients[id % managers]->sendRequest(id, texts[id].c_str());
    }

    ASSERT_TRUE(listener.waitForCount(requests, 120 * 1000)) << listener.count() << " delivered";
    std::lock_guard<std::mutex> lock(recording);
    for (int id = 0; id < requests; ++id) {
        SCOPED_TRACE(id);
        EXPECT_EQ(trees[id],
                  std::vector<std::string>{"list 1\n  string \"request " + std::to_string(id) + "\"\n"});
    }
}

}  // namespace
