// Several host threads send a few hundred requests through one manager and interrupt a
// random part of them at random moments; every request must end as its fate says.
#include "support/LoopbackHttpServer.h"
#include "support/ManagerProbe.h"
#include "support/RecordingListener.h"

#include <vavezova/QVHttpRequestManager.h>

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

using test_support::LoopbackHttpServer;
using test_support::RecordedRequest;
using test_support::RecordingListener;
using test_support::Reply;

namespace {

enum class Fate {
    Delivered,    // never interrupted: exactly one onResponse with its own body
    Interrupted,  // interrupted at a random moment: at most one
    Held,         // interrupted while the server holds its answer: none
};

const int kHostThreads = 4;
const int kRequestsPerThread = 60;

std::string bodyOf(int id, Fate fate) { return (fate == Fate::Held ? "hold-" : "req-") + std::to_string(id); }

// Held bodies get no answer; the others are answered after up to 30 ms.
Reply answer(const RecordedRequest& request)
{
    if (request.body.compare(0, 5, "hold-") == 0) return Reply::silent();
    const int id = std::stoi(request.body.substr(4));
    return Reply::ok("reply:" + request.body).after(id % 31);
}

}  // namespace

TEST(ManagerStress, EveryRequestEndsAsItsFateSays)
{
    LoopbackHttpServer server(&answer);
    RecordingListener listener;
    QVHttpRequestManager manager(server.url("/stress").c_str(), &listener);

    std::mutex fatesLock;
    std::map<int, Fate> fates;
    std::vector<std::thread> hosts;
    for (int t = 0; t < kHostThreads; ++t) {
        hosts.emplace_back([&, t] {
            std::mt19937 random(1234u + static_cast<unsigned>(t));
            for (int i = 0; i < kRequestsPerThread; ++i) {
                const int id = t * 1000 + i;
                const unsigned roll = random() % 100;
                const Fate fate = roll < 15 ? Fate::Held : roll < 35 ? Fate::Interrupted : Fate::Delivered;
                {
                    std::lock_guard<std::mutex> guard(fatesLock);
                    fates[id] = fate;
                }
                manager.sendRequest(id, bodyOf(id, fate).c_str());
                if (fate != Fate::Delivered) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(random() % 40));
                    manager.interrupt(id);
                }
            }
        });
    }
    for (std::thread& host : hosts) host.join();

    // Aborted transfers end at libcurl's next progress call; then every worker is gone.
    ASSERT_TRUE(test_support::waitForWorkersToEnd(manager, 120000));
    EXPECT_EQ(QVHttpRequestManagerProbe::table(manager)->size(), 0u);

    std::map<int, std::vector<test_support::Delivery>> byId;
    for (const test_support::Delivery& d : listener.deliveries()) byId[d.id].push_back(d);
    for (const auto& entry : fates) {
        const int id = entry.first;
        const std::vector<test_support::Delivery>& got = byId[id];
        SCOPED_TRACE("request " + std::to_string(id));
        switch (entry.second) {
        case Fate::Delivered:
            ASSERT_EQ(got.size(), 1u);
            EXPECT_EQ(got[0].text, "reply:" + bodyOf(id, Fate::Delivered));
            break;
        case Fate::Interrupted:
            ASSERT_LE(got.size(), 1u);
            if (!got.empty()) {
                EXPECT_EQ(got[0].text, "reply:" + bodyOf(id, Fate::Interrupted));
            }
            break;
        case Fate::Held: EXPECT_TRUE(got.empty()); break;
        }
    }
}
