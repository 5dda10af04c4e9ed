// Extraction with each of its allocations failing in turn, over the real archives and the
// hostile catalogue: every run ends in std::bad_alloc or in what a run without failure
// gives (an allocation whose failure costs nothing, as a block that stays larger), never
// in null, a shorter payload or an earlier entry's, and frees what it took (checked here
// for operator new, by the sanitizers and valgrind for the rest).
#include "codec_fixtures.h"
#include "hostile_archives.h"
#include "support/allocation/AllocationHooks.h"
#include "support/allocation/FailureRuns.h"

#include "codec/ZipPayload.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <new>
#include <string>
#include <vector>

namespace {

using namespace codec_test;
using namespace test_support;

struct Archive {
    std::string name;
    std::string text;  // its base64 form
};

struct Outcome {
    bool threw = false;
    bool null = true;
    std::string text;
};

Outcome extractOnce(const std::string& text)
{
    Outcome outcome;
    try {
        char* out = nullptr;
        extractZipPayload(text.c_str(), &out);
        const Buffer held(out);
        AllocationExemption exempt;  // the copy is the test's
        outcome.null = out == nullptr;
        if (out) outcome.text = out;
    } catch (const std::bad_alloc&) {
        outcome.threw = true;
    }
    return outcome;
}

void runArchive(const Archive& archive)
{
    Outcome reference;
    Outcome last;
    int unharmed = 0, thrown = 0;
    extractOnce(archive.text);
    const FailureRuns runs =
        failEachAllocationInTurn([&] { last = extractOnce(archive.text); },
                                 [&](std::uint64_t n, bool failed) {
                                     if (n == 0) reference = last;
                                     if (failed && last.threw) {
                                         ++thrown;
                                         return;
                                     }
                                     unharmed += failed;
                                     EXPECT_FALSE(last.threw) << archive.name << ", run " << n;
                                     EXPECT_EQ(last.null, reference.null) << archive.name << ", run " << n;
                                     EXPECT_EQ(last.text, reference.text) << archive.name << ", run " << n;
                                 });
    EXPECT_TRUE(runs.leaving.empty()) << archive.name << ": left allocated after " << runs.leaving.size()
                                      << " runs, first " << (runs.leaving.empty() ? 0 : runs.leaving.front());
    EXPECT_GT(runs.allocations, 0u) << archive.name << ": the allocation hooks are not in place";
    std::printf("%-44s %4llu allocations, %llu failed in turn: %d unharmed, %d bad_alloc\n",
                archive.name.c_str(), static_cast<unsigned long long>(runs.allocations),
                static_cast<unsigned long long>(runs.runs), unharmed, thrown);
}

TEST(CodecAllocationFailure, RealArchives)
{
    const std::string small = readFixture("small.xml");
    const std::vector<Archive> archives = {
        {"zip_deflated.zip", base64Mime(readFixture("zip_deflated.zip"))},
        {"zip_stream_small.zip", base64OneLine(readFixture("zip_stream_small.zip"))},
        {"zip_dir.zip", base64WithBlanks(readFixture("zip_dir.zip"))},  // a directory entry first
        {"py_stored.zip", base64OneLine(readFixture("py_stored.zip"))},
        {"py_multi.zip", base64OneLine(readFixture("py_multi.zip"))},  // three entries
        {"py_comment.zip", base64OneLine(readFixture("py_comment.zip"))},
        {"py_bzip2_second.zip", base64OneLine(readFixture("py_bzip2_second.zip"))},
        {"py_empty.zip", base64OneLine(readFixture("py_empty.zip"))},
        {"not an archive", "bm90IGFuIGFyY2hpdmU="},
    };
    for (const Archive& archive : archives) runArchive(archive);
}

TEST(CodecAllocationFailure, HostileCatalogue)
{
    for (const Hostile& hostile : hostileArchives()) {
        std::string zip = readFixture(hostile.archive);
        hostile.mutate(zip);
        runArchive({hostile.name, base64OneLine(zip)});
    }
}

}  // namespace
