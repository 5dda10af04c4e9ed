// extractZipPayload on archives made by real tools (Info-ZIP zip, Python's zipfile), in
// every base64 form a service sends: one line, MIME lines, blanks.
#include "codec_fixtures.h"

#include "codec/ZipArchive.h"
#include "codec/ZipPayload.h"
#include "support/HeapBlockSize.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace {

using namespace codec_test;

struct RealArchive {
    const char* archive;
    const char* payloadFixture;  // what the caller gets, from a fixture file
    const char* payloadText;     // ... or given here; both null: nothing extracted
};

const RealArchive kRealArchives[] = {
    {"zip_deflated.zip", "big.xml", nullptr},
    {"zip_stored.zip", "big.xml", nullptr},
    {"zip_stream.zip", "big.xml", nullptr},  // data descriptor after the data
    {"zip_stream_small.zip", "small.xml", nullptr},
    {"zip_dir.zip", "small.xml", nullptr},  // a directory entry, then the file
    {"py_stored.zip", "small.xml", nullptr},
    {"py_deflated.zip", "small.xml", nullptr},
    {"py_multi.zip", "small.xml", nullptr},         // three entries: the last one wins
    {"py_comment.zip", "small.xml", nullptr},       // a comment of 1000 bytes
    {"py_empty_last.zip", nullptr, ""},             // the last entry is empty: a lone zero byte
    {"py_bzip2_second.zip", "small.xml", nullptr},  // method 12 stops after the first
    {"py_empty.zip", nullptr, nullptr},
    {"py_bzip2_only.zip", nullptr, nullptr},
};

const std::function<std::string(const std::string&)> kForms[] = {base64OneLine, base64Mime, base64WithBlanks};

TEST(ZipPayload, RealArchivesInEveryBase64Form)
{
    for (const auto& c : kRealArchives) {
        const std::string zip = readFixture(c.archive);
        for (const auto& form : kForms) {
            const Buffer out = extract(form(zip).c_str());
            if (!c.payloadFixture && !c.payloadText) {
                EXPECT_EQ(out, nullptr) << c.archive;
                continue;
            }
            const std::string expected = c.payloadFixture ? readFixture(c.payloadFixture) : c.payloadText;
            ASSERT_NE(out, nullptr) << c.archive;
            EXPECT_EQ(std::string(out.get()), expected) << c.archive;
            // Sized from the central directory: the entry's bytes and one zero byte.
            EXPECT_GE(test_support::heapBlockSize(out.get()), expected.size() + 1) << c.archive;
            EXPECT_EQ(out.get()[expected.size()], '\0') << c.archive;
        }
    }
}

TEST(ZipPayload, MimeTextWrittenByPython)
{
    const Buffer out = extract(readFixture("zip_deflated.mime.b64").c_str());
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(std::string(out.get()), readFixture("big.xml"));
}

TEST(ZipPayload, ManyEntriesAreExtractedInLinearTime)
{
    // 65,535 entries: restarting the walk at the first record for each of them would take
    // about 2 x 10^9 record reads. Each entry located and extracted in turn, as the
    // payload's extraction does, reads each record once.
    const std::string bytes = readFixture("py_many.zip");
    ZipArchive* zip = nullptr;
    ASSERT_EQ(zipOpenFromMemory(reinterpret_cast<const unsigned char*>(bytes.data()),
                                static_cast<uint32_t>(bytes.size()), &zip),
              kZipOk);
    int32_t count = -1;
    ASSERT_EQ(zipLocateEntry(zip, &count), kZipOk);
    ASSERT_EQ(count, 65535);
    for (int32_t index = 0; index < count; ++index) {
        int32_t at = index;
        ASSERT_EQ(zipLocateEntry(zip, &at), kZipOk) << index;
        char* entry = nullptr;
        ASSERT_EQ(zipExtractCurrent(zip, &entry), kZipOk) << index;
        std::free(entry);
    }
    EXPECT_EQ(zipRecordsRead(zip), static_cast<uint64_t>(count));
    zipClose(zip);

    const Buffer out = extractBytes(bytes);
    ASSERT_NE(out, nullptr);
    EXPECT_STREQ(out.get(), "<string>last</string>");
}

TEST(ZipPayload, TextsWithoutAnArchiveExtractNothing)
{
    const char* const texts[] = {nullptr, "", "   \r\n", "not base64 at all!", "UEsFBg"};
    for (const char* text : texts) EXPECT_EQ(extract(text), nullptr) << (text ? text : "(null)");
}

TEST(ZipPayload, CallersBufferIsKeptOrReplacedButNeverFreed)
{
    char callers[] = "caller's";
    char* out = callers;
    EXPECT_EQ(extractZipPayload("garbage", &out), 0);
    EXPECT_EQ(out, callers);
    EXPECT_EQ(extractZipPayload(base64OneLine(readFixture("py_multi.zip")).c_str(), &out), 0);
    ASSERT_NE(out, callers);
    EXPECT_STREQ(out, readFixture("small.xml").c_str());
    std::free(out);
    EXPECT_STREQ(callers, "caller's");
}

}  // namespace
