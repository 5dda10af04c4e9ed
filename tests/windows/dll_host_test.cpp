// A host program of vavezova.dll, built as a Windows host builds one: against the DLL's
// import library and public headers (and the host stand-in's DLL), with nothing of the
// library's insides. It shows what only the DLL can: an exception crossing from the DLL
// into the host, the code page of the texts a host receives, and requests through
// libcurl.dll, which the program finds on WINEPATH, to the loopback server process.
#include "support/LoopbackServerProcess.h"
#include "support/RecordingListener.h"
#include "support/RecordingOutcomeListener.h"

#include <vavezova/QVHttpRequestManager.h>
#include <vavezova/QVOutcomeListener.h>
#include <vavezova/QVResponseListener.h>
#include <vavezova/QVSerDesSoapData.h>
#include <vavezova/QVTimedWait.h>
#include <vavezova/QVXmlPlatform.h>

#include <qkhost/ObjectText.h>
#include <qkhost/QKObject.h>
#include <qkhost/VAZAVUtil.h>

#include <xercesc/util/OutOfMemoryException.hpp>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>
#include <thread>
#include <vector>

using test_support::LoopbackServerProcess;
using test_support::RecordingListener;

namespace {

const int kWaitMs = 20000;

// Takes the process's whole address space in blocks of 1 MB, then gives back spareBlocks
// of them, so that no larger block can be had until it is destroyed.
class AddressSpaceHog {
public:
    explicit AddressSpaceHog(std::size_t spareBlocks)
    {
        mBlocks.reserve(8192);  // more than a 32-bit process can hold
        while (mBlocks.size() < mBlocks.capacity()) {
            void* block = std::malloc(kBlock);
            if (!block) break;
            mBlocks.push_back(block);
        }
        for (std::size_t i = 0; i < spareBlocks && !mBlocks.empty(); ++i) {
            std::free(mBlocks.back());
            mBlocks.pop_back();
        }
    }
    ~AddressSpaceHog()
    {
        for (void* block : mBlocks) std::free(block);
    }
    AddressSpaceHog(const AddressSpaceHog&) = delete;
    AddressSpaceHog& operator=(const AddressSpaceHog&) = delete;

    std::size_t megabytes() const { return mBlocks.size(); }

private:
    static const std::size_t kBlock = 1 << 20;
    std::vector<void*> mBlocks;
};

std::string decoded(const std::string& payload)
{
    QVSerDesSoapData serdes;
    const std::unique_ptr<QKObject> tree(serdes.deserializeData(payload.c_str(), false));
    return renderObjectText(tree.get());
}

// How a decode that runs out of memory ended for the host.
enum class OutOfMemoryEnd { NotRun, Returned, BadAlloc, XercesOutOfMemory };

// A list of 2,700,000 short strings: its host objects take the last free memory a few bytes
// at a time, so that nothing is left for a thread's first throw either.
const std::string& manyShortStrings()
{
    static const std::string text = [] {
        std::string list = "<list>";
        for (int i = 0; i < 2700000; ++i) list += "<string>ab</string>";
        return list + "</list>";
    }();
    return text;
}

// Decodes manyShortStrings() with 12 MB of the address space left, on the calling thread.
OutOfMemoryEnd decodeWithMemoryNearlyGone()
{
    const std::string& text = manyShortStrings();
    QVSerDesSoapData serdes;
    AddressSpaceHog hog(12);
    if (hog.megabytes() < 1000) return OutOfMemoryEnd::NotRun;
    try {
        std::unique_ptr<QKObject> tree(serdes.deserializeData(text.c_str(), false));
        return OutOfMemoryEnd::Returned;
    } catch (const std::bad_alloc&) {
        return OutOfMemoryEnd::BadAlloc;
    } catch (const xercesc::OutOfMemoryException&) {
        return OutOfMemoryEnd::XercesOutOfMemory;
    }
}

// Decodes with memory nearly gone inside onResponse, on the library's request thread.
class DecodingListener : public QVResponseListener {
public:
    void onResponse(int, char*) override { mEnd = decodeWithMemoryNearlyGone(); }
    std::atomic<OutOfMemoryEnd> mEnd{OutOfMemoryEnd::NotRun};
};

}  // namespace

// A thread that has never thrown still gets its out-of-memory exception: the library makes
// each thread's exception state (which mingw-w64 would allocate at the first throw, ending
// the process when that fails) before a decode, and on every thread it starts. Without it
// the process ends with exit code 3 and nothing printed.
TEST(DllHost, OutOfMemoryOnAThreadThatNeverThrewReachesTheHostsCatch)
{
    manyShortStrings();
    testing::internal::CaptureStderr();
    OutOfMemoryEnd onFreshThread = OutOfMemoryEnd::NotRun;
    std::thread([&] { onFreshThread = decodeWithMemoryNearlyGone(); }).join();

    OutOfMemoryEnd onRequestThread = OutOfMemoryEnd::NotRun;
    {
        LoopbackServerProcess server;
        ASSERT_TRUE(server.available()) << "no loopback server process";
        DecodingListener listener;
        QVHttpRequestManager manager(server.url("echo").c_str(), &listener);
        manager.sendRequest(1, "<q/>");
        for (int waited = 0; listener.mEnd == OutOfMemoryEnd::NotRun && waited < kWaitMs; waited += 10) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        onRequestThread = listener.mEnd;
    }
    testing::internal::GetCapturedStderr();
    for (const OutOfMemoryEnd end : {onFreshThread, onRequestThread}) {
        EXPECT_TRUE(end == OutOfMemoryEnd::BadAlloc || end == OutOfMemoryEnd::XercesOutOfMemory)
            << static_cast<int>(end);
    }
    EXPECT_EQ(decoded("<string>after</string>"), "string \"after\"\n");
}

// Out of memory, with the address space taken, must reach the host's catch across the DLL
// boundary: that needs one shared libgcc in both modules. The library's own std::bad_alloc
// (here: the 64 MB text's room) comes without a line; Xerces-C's OutOfMemoryException
// from inside a parse comes after one.
TEST(DllHost, OutOfMemoryInTheParserReachesTheHostsCatch)
{
    const std::string text = "<string>" + std::string(64u << 20, 'a') + "</string>";
    QVSerDesSoapData serdes;
    bool caught = false, badAlloc = false;
    testing::internal::CaptureStderr();
    {
        AddressSpaceHog hog(8);
        ASSERT_GT(hog.megabytes(), 1000u);
        try {
            std::unique_ptr<QKObject> tree(serdes.deserializeData(text.c_str(), false));
        } catch (const std::bad_alloc&) {
            caught = badAlloc = true;
        } catch (...) {
            caught = true;
        }
    }
    const std::string diagnostics = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(caught);
    EXPECT_EQ(diagnostics, badAlloc ? "" : "A fatal error occurred while parsing\n");
    // The library still works afterwards.
    EXPECT_EQ(decoded("<string>after</string>"), "string \"after\"\n");
}

// Texts reach the host in the ANSI code page (pinned to 1252 for the tests): a character
// the page has is its byte, one it lacks a '?'. A payload inside an envelope keeps every
// character up to that point.
TEST(DllHost, TextsArriveInTheAnsiCodePage)
{
    EXPECT_EQ(decoded("<string>caf\xc3\xa9 \xe6\x9d\xb1</string>"), "string \"caf\xe9 ?\"\n");

    const std::string envelope = "<soapenv:Envelope><soapenv:Body><ns1:getCity><getCityReturn>"
                                 "&lt;list&gt;&lt;string&gt;Z\xc3\xbcrich \xe2\x80\x93 "
                                 "\xe6\x9d\xb1\xe4\xba\xac&lt;/string&gt;&lt;/list&gt;"
                                 "</getCityReturn></ns1:getCity></soapenv:Body></soapenv:Envelope>";
    QVSerDesSoapData serdes;
    const std::unique_ptr<QKObject> tree(serdes.deserializeSoapData(envelope.c_str(), false));
    EXPECT_EQ(renderObjectText(tree.get()), "list 1\n  string \"Z\xfcrich \x96 ??\"\n");
}

// Map keys go through the same conversion, so two keys that the code page turns into the
// same text become one entry, which holds the value of the last of them (each later one
// replaces the one before, freed). Under 1252 U+4E2D and U+65E5 both become "?".
TEST(DllHost, MapKeysThatCollideInTheCodePageKeepTheLastValue)
{
    EXPECT_EQ(decoded("<map><name>\xe4\xb8\xad</name><value><string>first</string></value>"
                      "<name>\xe6\x97\xa5</name><value><string>second</string></value>"
                      "<name>e</name><value><string>plain</string></value>"
                      "<name>\xc3\xa9</name><value><string>accent</string></value></map>"),
              "map 3\n  \"?\" = string \"second\"\n  \"e\" = string \"plain\"\n"
              "  \"\xe9\" = string \"accent\"\n");
}

// A hold made by the host reaches the DLL's own XML platform: decodes on several threads
// while holds nest and end, and afterwards without any.
TEST(DllHost, AHostHoldsTheLibrarysXmlPlatform)
{
    {
        QVXmlPlatform outer;
        EXPECT_TRUE(outer.isUp());
        std::vector<std::thread> threads;
        std::atomic<int> right{0};
        for (int t = 0; t < 4; ++t) {
            threads.emplace_back([&right] {
                QVXmlPlatform inner;
                for (int i = 0; i < 50; ++i) {
                    if (inner.isUp() && decoded("<string>held</string>") == "string \"held\"\n") ++right;
                }
            });
        }
        for (std::thread& thread : threads) thread.join();
        EXPECT_EQ(right, 200);
    }
    EXPECT_EQ(decoded("<string>after</string>"), "string \"after\"\n");
}

// The host message callback is a variable of the host stand-in's DLL, which the host sets
// and vavezova.dll reads: both must see the one variable.
TEST(DllHost, ATimedWaitReportsThroughTheHostDllsCallback)
{
    static std::string reported;
    VAZAVUtil::mShowMsgCallBack = [](const char* group, int number, QKListString* args) {
        reported = std::string(group) + " " + std::to_string(number) + (args ? " args" : "");
    };
    QVTimedWait wait;
    EXPECT_EQ(wait.wait(0), 0);
    VAZAVUtil::mShowMsgCallBack = nullptr;
    EXPECT_EQ(reported, "KTRVNH 50");
}

class DllRequestTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.available()) << "no loopback server process"; }

    LoopbackServerProcess server;
};

TEST_F(DllRequestTest, ResponsesArriveThroughLibcurlDll)
{
    const std::string body = "<soapenv:Envelope>" + std::string(3000, 'x') + "</soapenv:Envelope>";
    const struct {
        const char* name;
        std::string url;
        bool null;
    } cases[] = {
        {"echo", server.url("echo"), false},
        {"pieces", server.url("pieces/5/20"), false},
        {"server error", server.url("status/500"), false},
        {"no body", server.url("nobody"), true},
        {"refused", "http://127.0.0.1:1/", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingListener listener;
        QVHttpRequestManager manager(c.url.c_str(), &listener);
        manager.sendRequest(7, body.c_str());
        ASSERT_TRUE(listener.waitForCount(1, kWaitMs));
        const test_support::Delivery delivery = listener.deliveries().at(0);
        EXPECT_EQ(delivery.id, 7);
        EXPECT_EQ(delivery.null, c.null);
        if (!c.null) {
            EXPECT_EQ(delivery.text, body);
        }
    }
    const std::vector<test_support::RecordedRequest> requests = server.requests();
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(requests[0].requestLine.substr(0, 5), "POST ");
    EXPECT_EQ(requests[0].requestLine.substr(requests[0].requestLine.size() - 9), " HTTP/1.0");
    EXPECT_EQ(requests[0].header("SOAPAction"), "\"\"");
    EXPECT_EQ(requests[0].body, body);
}

TEST_F(DllRequestTest, InterruptEndsAHeldTransferWithoutDelivery)
{
    RecordingListener listener;
    QVHttpRequestManager manager(server.url("hold").c_str(), &listener);
    manager.sendRequest(3, "<held/>");
    ASSERT_TRUE(server.waitForRequests(1, kWaitMs));
    manager.interrupt(3);
    EXPECT_TRUE(server.waitForHangUps(1, kWaitMs));
    EXPECT_EQ(listener.count(), 0u);
}

// A body that outgrows the memory left ends its request as out of memory, on either kind
// of listener, and the process goes on: a failure of that reason to an outcome listener,
// null to a response listener. libcurl.dll is loaded by a first request, before the
// address space is taken but for 16 MB, which the requests' threads need; the body, growing
// without end, cannot stay in it.
TEST_F(DllRequestTest, ABodyOutgrowingTheMemoryLeftEndsAsOutOfMemory)
{
    const std::string url = server.url("endless");
    test_support::RecordingOutcomeListener outcomes;
    RecordingListener responses;
    {
        RecordingListener first;
        QVHttpRequestManager manager(server.url("echo").c_str(), &first);
        manager.sendRequest(1, "<q/>");
        ASSERT_TRUE(first.waitForCount(1, kWaitMs));
    }
    {
        AddressSpaceHog hog(16);
        ASSERT_GE(hog.megabytes(), 1000u);
        {
            QVHttpRequestManager manager(url.c_str(), &outcomes);
            manager.sendRequest(1, "<q/>");
            outcomes.waitForCount(1, kWaitMs);
        }
        {
            QVHttpRequestManager manager(url.c_str(), &responses);
            manager.sendRequest(2, "<q/>");
            responses.waitForCount(1, kWaitMs);
        }
    }
    const std::vector<test_support::RecordedOutcome> ended = outcomes.outcomes();
    ASSERT_EQ(ended.size(), 1u);
    EXPECT_EQ(ended[0].outcome.kind, QVRequestOutcome::Failed);
    EXPECT_EQ(ended[0].outcome.reason, QVRequestOutcome::OutOfMemory);
    EXPECT_TRUE(ended[0].nullBody);
    const std::vector<test_support::Delivery> delivered = responses.deliveries();
    ASSERT_EQ(delivered.size(), 1u);
    EXPECT_TRUE(delivered[0].null);
    EXPECT_TRUE(server.waitForHangUps(2, kWaitMs));
}
