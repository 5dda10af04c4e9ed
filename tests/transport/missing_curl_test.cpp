// A libcurl that cannot be loaded, lacks curl_easy_setopt or curl_slist_append, or knows
// the scheme limit only as a bitmask or not at all. The
// transport's test seam points it at a missing file or at a stand-in built by the tests;
// every case runs in a process of its own, which the seam's process-wide state needs.
#include "platform/platform.h"
#include "support/LoopbackServerProcess.h"
#include "support/ManagerProbe.h"
#include "support/RecordingListener.h"
#include "support/RecordingOutcomeListener.h"
#include "transport/CurlLibrary.h"
#include "transport/QVCurlTransport.h"

#include <vavezova/QVConnectionSettings.h>
#include <vavezova/QVHttpRequestManager.h>

#include <curl/curl.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

using test_support::RecordingListener;

namespace {

// A long option as the stand-in keeps it: widened to a pointer (long is narrower on 64-bit
// Windows).
long asLong(void* value) { return static_cast<long>(reinterpret_cast<std::intptr_t>(value)); }

class MissingCurlTest : public ::testing::Test {
protected:
    void TearDown() override { curl_library::useFileNameForTesting(nullptr); }

    // Points the transport at fileName and delivers one request through a manager with
    // settings.
    test_support::Delivery deliverOne(const char* fileName,
                                      const QVConnectionSettings& settings = QVConnectionSettings())
    {
        curl_library::useFileNameForTesting(fileName);
        RecordingListener listener;
        QVHttpRequestManager manager(server.url().c_str(), &listener);
        EXPECT_TRUE(manager.setConnectionSettings(settings));
        manager.sendRequest(9, "<q/>");
        EXPECT_TRUE(listener.waitForCount(1, 20000));
        EXPECT_TRUE(test_support::waitForWorkersToEnd(manager));
        EXPECT_EQ(listener.count(), 1u);
        return listener.deliveries().at(0);
    }

    void SetUp() override { ASSERT_TRUE(server.available()) << "no loopback server process"; }

    test_support::LoopbackServerProcess server;
};

// A recording function of the stand-in library.
template <class F>
F stub(const char* path, const char* name)
{
    // Relies on the system loader handing back the copy that is already loaded, so that the
    // counters read are those the transport moved. Nothing checks F against the function's real
    // type, so the two must be kept in step.
    return reinterpret_cast<F>(platform::findFunction(platform::loadLibrary(path), name));
}

}  // namespace

TEST_F(MissingCurlTest, NoLibraryDeliversNullWithoutATransfer)
{
    curl_library::useFileNameForTesting("libvavezova-absent-curl.so.4");
    EXPECT_EQ(curl_library::load(), nullptr);
    EXPECT_EQ(curl_library::functions().easyInit, nullptr);
    QVCurlTransport transport(server.url().c_str());
    char* response = nullptr;
    // 0 is also CURLE_OK, so the null response is what tells that nothing was transferred.
    EXPECT_EQ(transport.perform("<q/>", &response), 0);
    EXPECT_EQ(response, nullptr);

    const test_support::Delivery delivery = deliverOne("libvavezova-absent-curl.so.4");
    EXPECT_EQ(delivery.id, 9);
    EXPECT_TRUE(delivery.null);
    EXPECT_TRUE(server.requests().empty());
}

// A missing library is looked for once per transport, at its construction, and never
// again by the lookups that follow; a library once loaded is not loaded again.
TEST_F(MissingCurlTest, OneLoadAttemptPerTransportWhileTheLibraryIsMissing)
{
    struct Case {
        const char* name;
        const char* fileName;
        int attemptsForTheFirst;
        int attemptsForEachOther;
    } cases[] = {
        {"missing", "libvavezova-absent-curl.so.4", 1, 1},
        {"present", STUB_CURL_NO_SLIST, 1, 0},
    };
    const int kRequests = 21;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        curl_library::useFileNameForTesting(c.fileName);
        // The counter runs for the whole process, so each part compares with a value taken just
        // before it.
        const int before = curl_library::loadAttemptsForTesting();
        {
            QVCurlTransport transport(server.url().c_str());
            // Neither setUrl nor perform may look again, so the count below stays at the one
            // attempt of the constructor.
            transport.setUrl("127.0.0.1", "1", "/again");
            char* response = nullptr;
            transport.perform("<q/>", &response);
            std::free(response);
        }
        EXPECT_EQ(curl_library::loadAttemptsForTesting() - before, c.attemptsForTheFirst);

        RecordingListener listener;
        QVHttpRequestManager manager(server.url().c_str(), &listener);
        const int beforeRequests = curl_library::loadAttemptsForTesting();
        // One at a time: the stand-in records one transfer at a time.
        for (int id = 0; id < kRequests; ++id) {
            manager.sendRequest(id, "<q/>");
            ASSERT_TRUE(listener.waitForCount(static_cast<std::size_t>(id) + 1, 20000));
        }
        EXPECT_TRUE(test_support::waitForWorkersToEnd(manager));
        // Each request costs the attempts of one new transport: 21 * 1 = 21 when the library is
        // missing, 21 * 0 = 0 once it is loaded.
        EXPECT_EQ(curl_library::loadAttemptsForTesting() - beforeRequests,
                  kRequests * c.attemptsForEachOther);
    }
}

TEST_F(MissingCurlTest, WithoutSetoptNothingIsSetButPerformStillRuns)
{
    // With no setopt no write callback reaches the handle, so no text is gathered and the response
    // is null. The header list that no handle took must still be freed, hence 0 live lists.
    const test_support::Delivery delivery = deliverOne(STUB_CURL_NO_SETOPT);
    EXPECT_TRUE(delivery.null);
    EXPECT_EQ(stub<int (*)()>(STUB_CURL_NO_SETOPT, "stub_perform_calls")(), 1);
    EXPECT_EQ(stub<int (*)()>(STUB_CURL_NO_SETOPT, "stub_cleanup_calls")(), 1);
    EXPECT_EQ(stub<int (*)()>(STUB_CURL_NO_SETOPT, "stub_live_lists")(), 0);
}

TEST_F(MissingCurlTest, WithoutSlistAppendTheHeaderOptionIsNull)
{
    const test_support::Delivery delivery = deliverOne(STUB_CURL_NO_SLIST);
    EXPECT_EQ(delivery.text, "<stub>answer</stub>");
    auto calls = stub<int (*)(int)>(STUB_CURL_NO_SLIST, "stub_option_calls");
    auto value = stub<void* (*)(int)>(STUB_CURL_NO_SLIST, "stub_option_value");
    EXPECT_EQ(calls(CURLOPT_HTTPHEADER), 1);
    EXPECT_EQ(value(CURLOPT_HTTPHEADER), nullptr);
    EXPECT_EQ(calls(CURLOPT_URL), 1);
    EXPECT_EQ(asLong(value(CURLOPT_HTTP_VERSION)), static_cast<long>(CURL_HTTP_VERSION_1_0));
    EXPECT_EQ(asLong(value(CURLOPT_NOPROGRESS)), 0L);
    EXPECT_EQ(asLong(value(CURLOPT_NOSIGNAL)), 1L);
    EXPECT_STREQ(static_cast<const char*>(value(CURLOPT_PROTOCOLS_STR)), "http,https");
    EXPECT_STREQ(static_cast<const char*>(value(CURLOPT_REDIR_PROTOCOLS_STR)), "http,https");
    EXPECT_EQ(stub<int (*)()>(STUB_CURL_NO_SLIST, "stub_perform_calls")(), 1);
}

// The bitmask options CURLOPT_PROTOCOLS (181) and CURLOPT_REDIR_PROTOCOLS (182), by
// number: their names are marked deprecated.
TEST_F(MissingCurlTest, TheSchemeLimitFallsBackToTheBitmaskAndWithoutAnyNothingIsSent)
{
    const long kHttpAndHttps = CURLPROTO_HTTP | CURLPROTO_HTTPS;
    struct Case {
        const char* name;
        const char* fileName;
        long bits;  // the bitmask limit set, 0 for none
        int performCalls;
    } cases[] = {
        {"bitmask only", STUB_CURL_NO_SCHEME_TEXT, kHttpAndHttps, 1},
        {"no limit", STUB_CURL_NO_SCHEME_LIMIT, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const test_support::Delivery delivery = deliverOne(c.fileName);
        EXPECT_EQ(delivery.null, c.performCalls == 0);
        auto value = stub<void* (*)(int)>(c.fileName, "stub_option_value");
        EXPECT_EQ(asLong(value(CURLOPTTYPE_LONG + 181)), c.bits);
        EXPECT_EQ(asLong(value(CURLOPTTYPE_LONG + 182)), c.bits);
        EXPECT_EQ(stub<int (*)()>(c.fileName, "stub_perform_calls")(), c.performCalls);
    }
}

// A libcurl without the share functions: a manager that keeps connections sends as one
// that does not, HTTP/1.0 without a share object.
TEST_F(MissingCurlTest, WithoutTheShareFunctionsKeptConnectionsQuietlyStayOff)
{
    QVConnectionSettings settings;
    settings.keepConnections = true;
    const test_support::Delivery delivery = deliverOne(STUB_CURL_NO_SLIST, settings);
    EXPECT_FALSE(delivery.null);
    EXPECT_EQ(delivery.text, "<stub>answer</stub>");
    auto calls = stub<int (*)(int)>(STUB_CURL_NO_SLIST, "stub_option_calls");
    auto value = stub<void* (*)(int)>(STUB_CURL_NO_SLIST, "stub_option_value");
    EXPECT_EQ(calls(CURLOPT_SHARE), 0);
    EXPECT_EQ(asLong(value(CURLOPT_HTTP_VERSION)), static_cast<long>(CURL_HTTP_VERSION_1_0));
}

TEST_F(MissingCurlTest, EverySetUrlAppliesTheCommonOptionsAgain)
{
    curl_library::useFileNameForTesting(STUB_CURL_NO_SLIST);
    auto calls = stub<int (*)(int)>(STUB_CURL_NO_SLIST, "stub_option_calls");
    QVCurlTransport transport("http://127.0.0.1:1/a");
    struct Case {
        const char* name;
        std::function<void()> set;
        int urlCalls;  // CURLOPT_URL set again?
    } cases[] = {
        {"url", [&] { transport.setUrl("http://127.0.0.1:1/b"); }, 1},
        {"null url", [&] { transport.setUrl(static_cast<const char*>(nullptr)); }, 1},
        {"null host", [&] { transport.setUrl(nullptr, "2", "/c"); }, 1},
        {"parts", [&] { transport.setUrl("127.0.0.1", "2", "/c"); }, 1},
        {"empty url", [&] { transport.setUrl(""); }, 0},
    };
    // Order matters: the null rows need a kept URL, so the empty one comes last. Over the five
    // rows the CURLOPT_URL count rises by 4, the CURLOPT_HTTPHEADER count by 5.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int headers = calls(CURLOPT_HTTPHEADER);
        const int urls = calls(CURLOPT_URL);
        c.set();
        EXPECT_EQ(calls(CURLOPT_HTTPHEADER), headers + 1);
        // Compared with the header count, as both options are set once each time the common
        // options are applied.
        EXPECT_EQ(calls(CURLOPT_WRITEFUNCTION), headers + 1);
        EXPECT_EQ(calls(CURLOPT_URL), urls + c.urlCalls);
    }
}

TEST_F(MissingCurlTest, HeaderListsAreFreedAlsoWhenNoHandleTookThem)
{
    curl_library::useFileNameForTesting(STUB_CURL_NO_SETOPT);
    auto liveLists = stub<int (*)()>(STUB_CURL_NO_SETOPT, "stub_live_lists");
    {
        QVCurlTransport transport("http://127.0.0.1:1/a");
        for (int i = 0; i < 10; ++i) transport.setUrl("http://127.0.0.1:1/b");
        // Eleven lists were made, one by the constructor and ten by setUrl; one is live because
        // each new list replaces and frees the one before.
        EXPECT_EQ(liveLists(), 1);
    }
    // The last list goes with the transport.
    EXPECT_EQ(liveLists(), 0);
}

// Transports made on several threads at once load libcurl once and make its global
// initialisation once, before the first easy handle; a libcurl without curl_global_init
// is used as it is, its easy handles making that initialisation themselves.
TEST_F(MissingCurlTest, TheGlobalInitialisationComesOnceBeforeTheFirstHandle)
{
    struct Case {
        const char* name;
        const char* fileName;
        int globalInits;
        bool handlesFirst;  // easy handles made while no global initialisation was
    } cases[] = {
        {"with curl_global_init", STUB_CURL_NO_SLIST, 1, false},
        {"without", STUB_CURL_NO_GLOBAL_INIT, 0, true},
    };
    const int kThreads = 8;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        curl_library::useFileNameForTesting(c.fileName);
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([] { QVCurlTransport transport("http://127.0.0.1:1/"); });
        for (std::thread& thread : threads) thread.join();
        EXPECT_EQ(stub<int (*)()>(c.fileName, "stub_easy_inits_before_global_init")() > 0, c.handlesFirst);
        EXPECT_EQ(stub<int (*)()>(c.fileName, "stub_global_init_calls")(), c.globalInits);
        if (c.globalInits) {
            EXPECT_EQ(stub<long (*)()>(c.fileName, "stub_global_init_flags")(), CURL_GLOBAL_DEFAULT);
        }
        EXPECT_EQ(deliverOne(c.fileName).text, "<stub>answer</stub>");
    }
}

// An outcome listener is told that libcurl is missing, or lacks what the transfer needs.
TEST_F(MissingCurlTest, AMissingLibraryOrFunctionIsTheOutcomesReason)
{
    for (const char* fileName :
         {"libvavezova-absent-curl.so.4", STUB_CURL_NO_SETOPT, STUB_CURL_NO_SCHEME_LIMIT}) {
        SCOPED_TRACE(fileName);
        curl_library::useFileNameForTesting(fileName);
        test_support::RecordingOutcomeListener listener;
        QVHttpRequestManager manager(server.url().c_str(), &listener);
        manager.sendRequest(9, "<q/>");
        ASSERT_TRUE(listener.waitForCount(1, 20000));
        EXPECT_TRUE(test_support::waitForWorkersToEnd(manager));
        const test_support::RecordedOutcome got = listener.outcomes().at(0);
        EXPECT_EQ(got.outcome.kind, QVRequestOutcome::Failed);
        EXPECT_EQ(got.outcome.reason, QVRequestOutcome::CurlMissing);
        EXPECT_TRUE(got.nullBody);
    }
}
