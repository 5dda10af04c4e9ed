// Decoding calls on several threads at once: the platform's set-up and tear-down are
// serialised inside the library, and every call gives the same tree.
#include <vavezova/QVSerDesSoapData.h>

#include "support/HostText.h"

#include <qkhost/ObjectText.h>
#include <qkhost/QKObject.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// The payload is escaped, so the envelope's parse sees it as plain text and it needs a parse of
// its own. It decodes to a map with a string under one name and a table under the other.
const char* const kResponse =
    "<soapenv:Envelope><soapenv:Body><ns1:getXResponse><getXReturn>&lt;map&gt;&lt;name&gt;ZRM_QV_LibName"
    "&lt;/name&gt;&lt;value&gt;Lib "
    "A&lt;/value&gt;&lt;name&gt;t&lt;/name&gt;&lt;value&gt;&lt;table&gt;&lt;row "
    "number=\"1\"&gt;&lt;column number=\"2\"&gt;c&lt;/column&gt;&lt;/row&gt;&lt;/table&gt;&lt;/value&gt;"
    "&lt;/map&gt;</getXReturn></ns1:getXResponse></soapenv:Body></soapenv:Envelope>";
const char* const kPayload = "<list><string>Z\xc3\xbcrich</string><tree name=\"n\"/></list>";

TEST(ConcurrencyTest, DecodesOnEightThreadsAtOnce)
{
    // One decoder is used by every thread, so the calls overlap on the same object too.
    QVSerDesSoapData shared;
    // Both expected texts are made before a thread starts, so no concurrent call can affect them.
    const std::string expectedResponse =
        renderObjectText(std::unique_ptr<QKObject>(shared.deserializeSoapData(kResponse, false)).get());
    const std::string expectedPayload =
        renderObjectText(std::unique_ptr<QKObject>(shared.deserializeData(kPayload, false)).get());
    ASSERT_NE(expectedResponse, "null\n");
    // Both halves are checked against trees, never against a null that every thread gets.
    ASSERT_EQ(expectedPayload,
              "list 2\n  string \"" + test_support::hostText("Z\xc3\xbcrich") + "\"\n  tree \"n\" 0\n");

    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        // The loop changes t, so each thread takes its own copy; the rest is shared by reference
        // and outlives the threads, which are joined below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < 40; ++i) {
                // Neighbouring threads start on different calls: thread 0 with the response,
                // thread 1 with the payload. Each makes 20 calls of either kind.
                const bool whole = (i + t) % 2 == 0;
                std::unique_ptr<QKObject> object(whole ? shared.deserializeSoapData(kResponse, false)
                                                       : shared.deserializeData(kPayload, false));
                if (renderObjectText(object.get()) != (whole ? expectedResponse : expectedPayload))
                    ++mismatches;
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
