// The JSON of a deep tree through the C interface, measured with the counting allocation
// hooks: the text stays within a small multiple of the tree however deep the tree is, and
// the block handed out is built in place, with no second whole copy of the text beside it.
#include "support/allocation/AllocationHooks.h"

#include <vavezova/vavezova_c.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

using namespace test_support;

// leaves strings inside lists nested depth deep.
std::string deepPayload(int depth, int leaves)
{
    std::string payload;
    for (int i = 0; i < depth; ++i) payload += "<list>";
    for (int i = 0; i < leaves; ++i) payload += "<string>x</string>";
    for (int i = 0; i < depth; ++i) payload += "</list>";
    return payload;
}

TEST(JsonMemoryTest, DeepTreeTextAndPeakWithinASmallMultipleOfTheTree)
{
    struct Shape {
        int depth;
        int leaves;
    };
    for (const Shape shape : {Shape{2, 20000}, Shape{120, 5000}, Shape{253, 5000}}) {
        const std::string payload = deepPayload(shape.depth, shape.leaves);
        vavezova_object* tree = nullptr;
        ASSERT_EQ(vavezova_decode_payload(payload.c_str(), 0, &tree), VAVEZOVA_OK) << shape.depth;

        resetHeapPeak();
        resetLargestBlock();
        char* json = vavezova_object_json(tree);
        const size_t peakAboveTree = heapPeak() - heapInUse();
        const size_t largest = largestBlock();
        ASSERT_NE(json, nullptr);
        const size_t size = std::strlen(json);
        vavezova_free(json);
        const size_t withTree = heapInUse();
        vavezova_object_destroy(tree);
        const size_t treeBytes = withTree - heapInUse();

        EXPECT_LE(size, 8 * treeBytes) << shape.depth;
        // The writer holds a piece of the text beside the block (64 KB), never the whole.
        EXPECT_LE(peakAboveTree, size_t(1) << 20) << shape.depth;
        if (mallocIsHooked()) {
            EXPECT_LE(largest, 2 * size + 8192) << shape.depth;
        }
    }
}

}  // namespace
