// The memory that an extraction asks for, read through the counting allocation hooks: an
// archive whose central directory overstates its entry's sizes gets blocks the size of
// what the entry produces and of the archive itself, not of what its bytes could produce.
#include "codec_fixtures.h"
#include "support/allocation/AllocationHooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

using namespace codec_test;
using namespace test_support;

// The 14 deflated bytes of <string>x</string>, then zeros, both sizes claimed 0xFFFFFFFF.
TEST(CodecOutputMemory, OverstatedSizesAskForWhatTheOutputNeeds)
{
    if (!mallocIsHooked()) GTEST_SKIP() << "malloc is the sanitizer's here";
    const std::string zip = readFixture("py_overstated.zip");
    for (const std::string& text : {base64OneLine(zip), base64Mime(zip)}) {
        resetLargestBlock();
        const Buffer out = extract(text.c_str());
        const size_t largest = largestBlock();
        ASSERT_NE(out, nullptr);
        const std::string payload = out.get();
        EXPECT_EQ(payload, "<string>x</string>");
        // No block above what the text can yield (the archive, as three bytes per four
        // characters) or twice the output, with the allocator's rounding.
        EXPECT_LE(largest, std::max(text.size() / 4 * 3 + 3, 2 * (payload.size() + 1)) + 64) << text.size();
    }
}

}  // namespace
