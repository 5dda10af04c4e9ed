// The C interface with each allocation failing in turn: every decode ends in VAVEZOVA_OK
// with the tree of a run without failure or in VAVEZOVA_OUT_OF_MEMORY, also where a
// compressed payload's extraction runs out; the JSON and the entry blocks come whole or not
// at all; a send
// either starts (and delivers once) or says VAVEZOVA_OUT_OF_MEMORY and delivers nothing;
// and nothing stays allocated.
#include "CallbackRecording.h"
#include "codec/codec_fixtures.h"
#include "support/LoopbackHttpServer.h"
#include "support/allocation/AllocationHooks.h"
#include "support/allocation/FailureRuns.h"

#include <vavezova/vavezova_c.h>

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace {

using namespace test_support;

std::string exampleResponse(const char* name)
{
    std::ifstream in(std::string(VAVEZOVA_EXAMPLE_RESPONSES) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// What one decode through the interface gave: its status and, for a tree, its JSON and the
// sizes that the entry blocks report ("" where a block could not be made).
struct Outcome {
    int status = VAVEZOVA_NOTHING;
    std::string json;
    bool jsonFailed = false;
    bool entriesFailed = false;
};

using Decode = int (*)(const char* text, int compressed, vavezova_object** result);

Outcome decodeOnce(Decode decode, const std::string& text, bool compressed)
{
    Outcome outcome;
    vavezova_object* tree = nullptr;
    outcome.status = decode(text.c_str(), compressed, &tree);
    if (tree) {
        char* json = vavezova_object_json(tree);
        const vavezova_object* first = tree;
        vavezova_map_entry* entries = nullptr;
        vavezova_table_entry* cells = nullptr;
        size_t count = 0;
        const int kind = vavezova_object_kind(tree);
        const bool listed = kind == VAVEZOVA_KIND_MAP || kind == VAVEZOVA_KIND_TABLE;
        const int entries_status = kind == VAVEZOVA_KIND_MAP ? vavezova_map_entries(first, &entries, &count)
                                   : kind == VAVEZOVA_KIND_TABLE
                                       ? vavezova_table_entries(first, &cells, &count)
                                       : VAVEZOVA_OK;
        AllocationExemption exempt;  // the test's own copies
        outcome.jsonFailed = json == nullptr;
        if (json) outcome.json = json;
        outcome.entriesFailed = entries_status == VAVEZOVA_OUT_OF_MEMORY;
        EXPECT_TRUE(entries_status == VAVEZOVA_OK || outcome.entriesFailed);
        EXPECT_TRUE(outcome.entriesFailed || count > 0 || !listed);
        vavezova_free(json);
        vavezova_free(entries);
        vavezova_free(cells);
        vavezova_object_destroy(tree);
    }
    return outcome;
}

// A text that decode takes (compressed: a base64 ZIP archive), the name it is shown by.
struct DecodeCase {
    std::string name;
    Decode decode;
    std::string text;
    bool compressed;
};

void runDecode(const DecodeCase& c)
{
    vavezova_platform* platform = vavezova_platform_hold();  // the host holds it, as it must
    ASSERT_NE(platform, nullptr);
    decodeOnce(c.decode, c.text, c.compressed);  // Xerces-C's lazily made data is made before counting
    Outcome reference, last;
    int outOfMemory = 0, trees = 0, lostJson = 0, lostEntries = 0;
    testing::internal::CaptureStderr();
    const FailureRuns runs =
        failEachAllocationInTurn([&] { last = decodeOnce(c.decode, c.text, c.compressed); },
                                 [&](std::uint64_t n, bool failed) {
                                     if (n == 0) reference = last;
                                     if (failed && last.status == VAVEZOVA_OUT_OF_MEMORY) {
                                         ++outOfMemory;
                                         return;
                                     }
                                     ASSERT_EQ(last.status, VAVEZOVA_OK) << c.name << ", run " << n;
                                     if (last.jsonFailed) {
                                         ++lostJson;
                                     } else {
                                         EXPECT_EQ(last.json, reference.json) << c.name << ", run " << n;
                                     }
                                     lostEntries += last.entriesFailed;
                                     trees += failed;
                                 });
    testing::internal::GetCapturedStderr();
    vavezova_platform_release(platform);
    EXPECT_TRUE(runs.leaving.empty()) << c.name << ": left allocated after " << runs.leaving.size()
                                      << " runs, first " << (runs.leaving.empty() ? 0 : runs.leaving.front());
    EXPECT_GT(runs.allocations, 0u) << "the allocation hooks are not in place";
    EXPECT_GT(outOfMemory, 0) << c.name;
    EXPECT_GT(lostJson, 0) << c.name;
    std::printf("%s: %llu allocations failed in turn: %d out of memory, %d trees (%d without JSON, "
                "%d without entries)\n",
                c.name.c_str(), static_cast<unsigned long long>(runs.runs), outOfMemory, trees, lostJson,
                lostEntries);
}

class CDecodeAllocationFailure : public testing::TestWithParam<const char*> {};

TEST_P(CDecodeAllocationFailure, EveryAllocationEndsInATreeOrOutOfMemory)
{
    const std::string name = GetParam();
    runDecode({name, vavezova_decode_response, exampleResponse(GetParam()),
               name.find(".compressed.") != std::string::npos});
}

// An archive of three entries, made by Python's zipfile: running out on a later entry is
// out of memory, never an earlier entry's tree.
TEST(CPayloadAllocationFailure, EveryEntryOfAnArchiveEndsInTheLastOnesTreeOrOutOfMemory)
{
    runDecode({"py_multi.zip", vavezova_decode_payload,
               codec_test::base64OneLine(codec_test::readFixture("py_multi.zip")), true});
}

INSTANTIATE_TEST_SUITE_P(Examples, CDecodeAllocationFailure,
                         testing::Values("library-catalog.xml", "price-table.compressed.xml"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

// A key too long for the short-string buffer costs the lookup an allocation of its own:
// running out there gives null, never an exception out of the C call.
TEST(CReadAllocationFailure, MapLookupGivesTheItemOrNull)
{
    const std::string key(64, 'k');
    const std::string payload = "<map><name>" + key + "</name><value>v</value></map>";
    vavezova_object* map = nullptr;
    ASSERT_EQ(vavezova_decode_payload(payload.c_str(), 0, &map), VAVEZOVA_OK);
    const vavezova_object* item = vavezova_map_get(map, key.c_str());
    ASSERT_NE(item, nullptr);
    const vavezova_object* found = nullptr;
    bool threw = false;
    const FailureRuns runs = failEachAllocationInTurn(
        [&] {
            try {
                found = vavezova_map_get(map, key.c_str());
            } catch (...) {
                threw = true;
            }
        },
        [&](std::uint64_t n, bool failed) {
            EXPECT_FALSE(threw) << "run " << n;
            EXPECT_EQ(found, failed ? nullptr : item) << "run " << n;
        });
    vavezova_object_destroy(map);
    EXPECT_GT(runs.runs, 0u);
}

TEST(CSendAllocationFailure, EverySendStartsOrSaysOutOfMemory)
{
    LoopbackHttpServer server([](const RecordedRequest& request) { return Reply::ok(request.body); });
    RecordingListener listener;
    vavezova_manager* manager =
        vavezova_manager_create(server.url("/soap").c_str(), recordResponse, &listener);
    ASSERT_NE(manager, nullptr);
    int id = 0, started = 0, refused = 0;
    // The first request loads libcurl and sets it up for the process; that is not counted.
    ASSERT_EQ(vavezova_manager_send(manager, ++id, "<first/>"), VAVEZOVA_OK);
    ASSERT_TRUE(listener.waitForCount(1, 10000));
    int status = VAVEZOVA_OK;
    const FailureRuns runs = failEachAllocationInTurn(
        [&] {
            const std::size_t before = listener.count();
            status = vavezova_manager_send(manager, ++id, "<request/>");
            if (status == VAVEZOVA_OK) {
                AllocationExemption exempt;
                EXPECT_TRUE(listener.waitForCount(before + 1, 10000)) << "run " << id;
            }
        },
        [&](std::uint64_t n, bool failed) {
            const std::size_t calls = listener.deliveriesFor(id).size();
            if (status == VAVEZOVA_OK) {
                ++started;
                EXPECT_EQ(calls, 1u) << "run " << n;
            } else {
                ++refused;
                EXPECT_TRUE(failed) << "run " << n;
                EXPECT_EQ(status, VAVEZOVA_OUT_OF_MEMORY) << "run " << n;
                EXPECT_EQ(calls, 0u) << "run " << n;
            }
        });
    vavezova_manager_destroy(manager);
    EXPECT_TRUE(runs.leaving.empty()) << "left allocated after " << runs.leaving.size() << " runs";
    EXPECT_GT(refused, 0);
    std::printf("vavezova_manager_send: %llu allocations failed in turn: %d started, %d out of memory\n",
                static_cast<unsigned long long>(runs.runs), started, refused);
}

}  // namespace
