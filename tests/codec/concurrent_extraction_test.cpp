// Extractions on several threads at once share only the handle registry and the constant
// decoding table; each gets its own, correct result.
#include "codec_fixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace codec_test;

TEST(ConcurrentExtraction, ThreadsGetTheirOwnResults)
{
    const std::string texts[] = {base64Mime(readFixture("py_multi.zip")),
                                 base64Mime(readFixture("zip_deflated.zip"))};
    const std::string expected[] = {readFixture("small.xml"), readFixture("big.xml")};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int round = 0; round < 10; ++round) {
                const int which = (t + round) % 2;
                const Buffer out = extract(texts[which].c_str());
                if (!out || out.get() != expected[which]) ++wrong;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
