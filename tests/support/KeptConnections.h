#pragma once

// What the tests of kept connections share, whichever server they run against: settings
// with reuse on or off, a run of requests sent one after the other, bodies of the sizes
// that matter, and the check that each came back whole.

#include "support/RecordingListener.h"

#include <vavezova/QVConnectionSettings.h>
#include <vavezova/QVHttpRequestManager.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace test_support {

const int kKeptWaitMs = 20000;  // generous: sanitizer builds and wine are slow

inline QVConnectionSettings keeping(bool keep, const char* caFile = nullptr)
{
    QVConnectionSettings settings;
    settings.keepConnections = keep;
    settings.caFile = caFile;
    return settings;
}

// Sends each text as a request of its own, id its index, one after the other, each when
// the one before has been delivered; returns all of listener's deliveries in order.
inline std::vector<Delivery> sendInTurn(QVHttpRequestManager& manager, RecordingListener& listener,
                                        const std::vector<std::string>& texts)
{
    const std::size_t before = listener.count();
    for (std::size_t i = 0; i < texts.size(); ++i) {
        manager.sendRequest(static_cast<int>(i), texts[i].c_str());
        if (!listener.waitForCount(before + i + 1, kKeptWaitMs)) break;
    }
    return listener.deliveries();
}

// Bodies of several sizes: one past libcurl's threshold for "Expect: 100-continue", one
// larger than a socket buffer, and none at all.
inline std::vector<std::string> someTexts()
{
    return {"<a/>", std::string(1500, 'b'), "", std::string(300000, 'c'), "<d>last</d>"};
}

// Each of texts came back whole, in its turn, as an echo (no byte: null).
inline void expectEchoes(const std::vector<Delivery>& deliveries, const std::vector<std::string>& texts)
{
    ASSERT_EQ(deliveries.size(), texts.size());
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(deliveries[i].id, static_cast<int>(i));
        EXPECT_EQ(deliveries[i].null, texts[i].empty()) << i;
        EXPECT_TRUE(deliveries[i].text == texts[i]) << i << ": " << deliveries[i].text.size() << " bytes";
    }
}

// Sends "slow" (id 1), whose response the server sends slowly; once arrived() says the
// server has the request and a little more time has passed, interrupts it mid-body and
// sends "<next/>" (id 2). Returns the deliveries once one has come: only id 2's should.
template <class Arrived>
std::vector<Delivery> interruptMidBodyThenSendAnother(QVHttpRequestManager& manager,
                                                      RecordingListener& listener, Arrived arrived)
{
    manager.sendRequest(1, "slow");
    EXPECT_TRUE(arrived());
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    manager.interrupt(1);
    manager.sendRequest(2, "<next/>");
    EXPECT_TRUE(listener.waitForCount(1, kKeptWaitMs));
    return listener.deliveries();
}

}  // namespace test_support
