// The archive layer on real archives and on a named catalogue of hostile variants of them:
// result codes, what reaches the caller, bounded buffers, handle checks, truncation at every
// point, entries that share data and an overlapping-entry zip bomb.
#include "codec_fixtures.h"
#include "hostile_archives.h"

#include "codec/ZipArchive.h"
#include "codec/ZipLimits.h"
#include "support/HeapBlockSize.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <string>

namespace {

using namespace codec_test;

// The codes of each step for the first entry of an archive, and what it extracted.
struct FirstEntry {
    int open = kNotReached;
    int locate = kNotReached;
    int extract = kNotReached;
    Buffer out;
};

FirstEntry runFirstEntry(const std::string& zip)
{
    FirstEntry run;
    ZipArchive* handle = nullptr;
    run.open = zipOpenFromMemory(reinterpret_cast<const unsigned char*>(zip.data()),
                                 static_cast<uint32_t>(zip.size()), &handle);
    if (run.open != kZipOk) return run;
    int32_t index = 0;
    run.locate = zipLocateEntry(handle, &index);
    if (run.locate == kZipOk) {
        char* out = nullptr;
        run.extract = zipExtractCurrent(handle, &out);
        run.out.reset(out);
    }
    EXPECT_EQ(zipClose(handle), kZipOk);
    return run;
}

TEST(ZipArchive, HostileCatalogue)
{
    const std::string payload = readFixture("small.xml");
    for (const auto& c : hostileArchives()) {
        std::string zip = readFixture(c.archive);
        c.mutate(zip);
        const FirstEntry run = runFirstEntry(zip);
        EXPECT_EQ(run.open, c.open) << c.name;
        EXPECT_EQ(run.locate, c.locate) << c.name;
        EXPECT_EQ(run.extract, c.extract) << c.name;
        if (c.out == Out::Null) {
            EXPECT_EQ(run.out, nullptr) << c.name;
            continue;
        }
        ASSERT_NE(run.out, nullptr) << c.name;
        const std::string text = run.out.get();
        switch (c.out) {
        case Out::Payload: EXPECT_EQ(text, payload) << c.name; break;
        case Out::Empty: EXPECT_EQ(text, "") << c.name; break;
        case Out::PayloadPrefix:
            EXPECT_EQ(payload.compare(0, text.size(), text), 0) << c.name;
            EXPECT_LT(text.size(), payload.size()) << c.name;
            break;
        case Out::StartsWithPayload: EXPECT_EQ(text.compare(0, payload.size(), payload), 0) << c.name; break;
        case Out::Null: break;
        }
        // Never more than the data can produce, whatever the central directory claims.
        EXPECT_LE(test_support::heapBlockSize(run.out.get()), zip.size() * kInflateRatio + kInflateSlack + 64)
            << c.name;
        // Nor more than the entry produced: the payload, or for a stored entry at most the
        // rest of the archive, and the zero byte.
        EXPECT_LE(test_support::heapBlockSize(run.out.get()), std::max(zip.size(), payload.size()) + 64)
            << c.name;
        // The same archive through the whole extraction gives the same buffer.
        const Buffer whole = extractBytes(zip);
        ASSERT_NE(whole, nullptr) << c.name;
        EXPECT_STREQ(whole.get(), run.out.get()) << c.name;
    }
}

TEST(ZipArchive, DeflateDataRunningOutMidStream)
{
    // The entry's local header and the first 20000 bytes of its deflated data, moved to the
    // very end of the archive (as its comment), so that the data runs out mid-stream. Read
    // in 16 KiB chunks, that is two chunks: a size claimed beyond them is past the end, one
    // within them leaves inflate without input.
    const std::string base = readFixture("zip_deflated.zip");
    const std::string payload = readFixture("big.xml");
    const size_t localLength = 30 + getLE(base, 26, 2) + getLE(base, 28, 2) + 20000;
    const struct {
        uint32_t claimed;
        int code;
    } cases[] = {
        {20000, kZipInflateError},
        {20005, kZipInflateError},
        {32768, kZipInflateError},
        {32769, kZipPastEnd},
        {getLE(base, centralRecordAt(base, 0) + 20, 4), kZipPastEnd},
    };
    for (const auto& c : cases) {
        std::string zip = base + base.substr(0, localLength);
        putLE(zip, endRecordAt(zip) + 20, static_cast<uint32_t>(localLength), 2);
        putLE(zip, centralRecordAt(zip, 0) + 42, static_cast<uint32_t>(base.size()), 4);
        putLE(zip, centralRecordAt(zip, 0) + 20, c.claimed, 4);
        const FirstEntry run = runFirstEntry(zip);
        EXPECT_EQ(run.extract, c.code) << c.claimed;
        ASSERT_NE(run.out, nullptr) << c.claimed;
        const std::string text = run.out.get();
        EXPECT_GT(text.size(), 20000u) << c.claimed;
        EXPECT_LT(text.size(), payload.size()) << c.claimed;
        EXPECT_EQ(payload.compare(0, text.size(), text), 0) << c.claimed;
    }
}

// The entry of zip_deflated.zip with its local header and the first `cut` bytes of its
// deflated data moved to the very end of the archive, its full compressed size still
// claimed: the data runs out mid-stream with chunks still owed.
std::string cutDeflatedEntry(const std::string& base, size_t cut)
{
    const size_t localLength = 30 + getLE(base, 26, 2) + getLE(base, 28, 2) + cut;
    std::string zip = base + base.substr(0, localLength);
    putLE(zip, endRecordAt(zip) + 20, static_cast<uint32_t>(localLength), 2);
    putLE(zip, centralRecordAt(zip, 0) + 42, static_cast<uint32_t>(base.size()), 4);
    return zip;
}

// Bytes that raw inflate makes of data in one call with room for all of it (a part of
// zip_deflated.zip's entry, whose payload is far below 4 MiB).
size_t inflatedInOneCall(const std::string& data)
{
    z_stream stream{};
    EXPECT_EQ(inflateInit2(&stream, -MAX_WBITS), Z_OK);
    std::string out(size_t{1} << 22, '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef*>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    inflate(&stream, Z_SYNC_FLUSH);
    const size_t made = out.size() - stream.avail_out;
    inflateEnd(&stream);
    return made;
}

TEST(ZipArchive, DataRunningOutWhereTheOutputRoomFills)
{
    // Cut just where what the data makes passes the first output room (64 KiB) and the
    // doubled one, so that the input can run out in the very call that fills the room while
    // inflate still holds output of it: all of that output reaches the caller, as when the
    // room is large enough from the start.
    const std::string base = readFixture("zip_deflated.zip");
    const size_t dataAt = 30 + getLE(base, 26, 2) + getLE(base, 28, 2);
    const std::string data = base.substr(dataAt, getLE(base, centralRecordAt(base, 0) + 20, 4));
    for (const size_t room : {size_t{65536}, size_t{131072}}) {
        size_t low = 0;
        size_t high = data.size() - 32768;
        ASSERT_GT(inflatedInOneCall(data.substr(0, high)), room);
        while (low + 1 < high) {
            const size_t middle = (low + high) / 2;
            (inflatedInOneCall(data.substr(0, middle)) > room ? high : low) = middle;
        }
        for (size_t cut = high - 4; cut <= high + 4; ++cut) {
            const FirstEntry run = runFirstEntry(cutDeflatedEntry(base, cut));
            EXPECT_EQ(run.extract, kZipPastEnd) << cut;
            ASSERT_NE(run.out, nullptr) << cut;
            EXPECT_EQ(std::strlen(run.out.get()), inflatedInOneCall(data.substr(0, cut))) << cut;
        }
    }
}

TEST(ZipArchive, DataInFrontOfTheArchive)
{
    for (const char* archive : {"py_multi.zip", "zip_stream.zip", "zip_dir.zip"}) {
        const std::string zip = readFixture(archive);
        const Buffer plain = extractBytes(zip);
        const Buffer shifted = extractBytes(std::string(100, 'x') + zip);
        ASSERT_NE(plain, nullptr) << archive;
        ASSERT_NE(shifted, nullptr) << archive;
        EXPECT_STREQ(shifted.get(), plain.get()) << archive;
    }
}

TEST(ZipArchive, EndRecordSearchReachesBack65535Bytes)
{
    // Bytes after the end record, as a comment is: the record is found while it starts
    // within the last 65535 bytes, also when it straddles the 1028-byte search blocks.
    const std::string zip = readFixture("py_deflated.zip");
    const std::string payload = readFixture("small.xml");
    const struct {
        size_t trailing;
        bool found;
    } cases[] = {
        {0, true},    {1000, true}, {1005, true}, {1006, true},  {1007, true},   {1008, true},
        {1009, true}, {2030, true}, {2031, true}, {65513, true}, {65514, false}, {70000, false},
    };
    for (const auto& c : cases) {
        std::string longer = zip + std::string(c.trailing, 'c');
        putLE(longer, endRecordAt(longer) + 20, static_cast<uint32_t>(std::min<size_t>(c.trailing, 0xFFFF)),
              2);
        const Buffer out = extractBytes(longer);
        if (c.found) {
            ASSERT_NE(out, nullptr) << c.trailing;
            EXPECT_EQ(out.get(), payload) << c.trailing;
        } else {
            EXPECT_EQ(out, nullptr) << c.trailing;
        }
    }
}

TEST(ZipArchive, SignatureNearestTheEndWins)
{
    // A comment holding an end record of its own that claims no entries.
    std::string zip = readFixture("py_deflated.zip");
    const std::string fake = std::string("PK\x05\x06", 4) + std::string(18, '\0');
    putLE(zip, endRecordAt(zip) + 20, static_cast<uint32_t>(fake.size()), 2);
    zip += fake;
    ZipArchive* handle = nullptr;
    ASSERT_EQ(zipOpenFromMemory(reinterpret_cast<const unsigned char*>(zip.data()),
                                static_cast<uint32_t>(zip.size()), &handle),
              kZipOk);
    int32_t count = -1;
    EXPECT_EQ(zipLocateEntry(handle, &count), kZipOk);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(zipClose(handle), kZipOk);
    EXPECT_EQ(extractBytes(zip), nullptr);
}

TEST(ZipArchive, LaterEntryFailures)
{
    // py_multi: first.xml (deflated), second.xml (stored), small.xml (deflated).
    const std::string second = "<string>second</string>";
    const struct {
        const char* name;
        std::function<void(std::string&)> mutate;
        std::string expected;
    } cases[] = {
        {"method 12 in the last entry", [](std::string& z) { putLE(z, centralRecordAt(z, 2) + 10, 12, 2); },
         second},
        {"last local header past the end",
         [](std::string& z) { putLE(z, centralRecordAt(z, 2) + 42, 0xFFFFFF00u, 4); }, second},
        {"last central signature broken", [](std::string& z) { z[centralRecordAt(z, 2)] = 'X'; }, second},
        {"one entry more claimed than present",
         [](std::string& z) {
             putLE(z, endRecordAt(z) + 8, 4, 2);
             putLE(z, endRecordAt(z) + 10, 4, 2);
         },
         readFixture("small.xml")},
        {"last entry's data damaged",
         [](std::string& z) {
             const size_t local = getLE(z, centralRecordAt(z, 2) + 42, 4);
             z[local + 30 + getLE(z, local + 26, 2) + getLE(z, local + 28, 2)] = static_cast<char>(0xFF);
         },
         ""},
    };
    for (const auto& c : cases) {
        std::string zip = readFixture("py_multi.zip");
        c.mutate(zip);
        const Buffer out = extractBytes(zip);
        ASSERT_NE(out, nullptr) << c.name;
        EXPECT_EQ(out.get(), c.expected) << c.name;
    }
}

TEST(ZipArchive, WalkAnyOrder)
{
    const std::string zip = readFixture("py_many.zip");
    ZipArchive* handle = nullptr;
    ASSERT_EQ(zipOpenFromMemory(reinterpret_cast<const unsigned char*>(zip.data()),
                                static_cast<uint32_t>(zip.size()), &handle),
              kZipOk);
    int32_t count = -1;
    ASSERT_EQ(zipLocateEntry(handle, &count), kZipOk);
    ASSERT_EQ(count, 65535);
    for (int32_t index : {65534, 3, 65534, 0, 40000}) {
        int32_t at = index;
        ASSERT_EQ(zipLocateEntry(handle, &at), kZipOk) << index;
        char* out = nullptr;
        ASSERT_EQ(zipExtractCurrent(handle, &out), kZipOk) << index;
        EXPECT_STREQ(out, index == 65534 ? "<string>last</string>" : "") << index;
        std::free(out);
    }
    for (int32_t index : {65535, -2, INT32_MAX}) {
        int32_t at = index;
        EXPECT_EQ(zipLocateEntry(handle, &at), kZipNoEntry) << index;
    }
    EXPECT_EQ(zipClose(handle), kZipOk);
}

TEST(ZipArchive, HandlesAreChecked)
{
    // None of these handles is ever dereferenced: a stray pointer, a closed archive, null.
    auto* stray = reinterpret_cast<ZipArchive*>(uintptr_t{0x10});
    int32_t index = -1;
    char* out = nullptr;
    EXPECT_EQ(zipLocateEntry(stray, &index), kZipBadHandle);
    EXPECT_EQ(zipExtractCurrent(stray, &out), kZipBadHandle);
    EXPECT_EQ(zipCloseCurrent(stray), kZipBadHandle);
    EXPECT_EQ(zipClose(stray), kZipBadHandle);
    EXPECT_EQ(zipClose(nullptr), kZipBadHandle);

    const std::string zip = readFixture("py_multi.zip");
    ZipArchive* handle = nullptr;
    ASSERT_EQ(zipOpenFromMemory(reinterpret_cast<const unsigned char*>(zip.data()),
                                static_cast<uint32_t>(zip.size()), &handle),
              kZipOk);
    EXPECT_EQ(zipExtractCurrent(handle, &out), kZipBadHandle);  // nothing positioned
    index = 1;
    ASSERT_EQ(zipLocateEntry(handle, &index), kZipOk);
    EXPECT_EQ(zipCloseCurrent(handle), kZipOk);
    EXPECT_EQ(zipExtractCurrent(handle, &out), kZipBadHandle);
    ASSERT_EQ(zipLocateEntry(handle, &index), kZipOk);
    ASSERT_EQ(zipExtractCurrent(handle, &out), kZipOk);
    EXPECT_STREQ(out, "<string>second</string>");
    std::free(out);
    out = nullptr;
    EXPECT_EQ(zipExtractCurrent(handle, &out), kZipBadHandle);  // extraction ends the entry
    EXPECT_EQ(zipClose(handle), kZipOk);
    index = -1;
    EXPECT_EQ(zipLocateEntry(handle, &index), kZipBadHandle);
    EXPECT_EQ(zipClose(handle), kZipBadHandle);
    EXPECT_EQ(out, nullptr);
}

TEST(ZipArchive, EveryPrefix)
{
    const std::set<int> defined = {kZipOk,      kZipNoMemory,    kZipNoEntry,     kZipDamaged,
                                   kZipPastEnd, kZipUnsupported, kZipInflateError};
    for (const char* archive : {"py_multi.zip", "zip_dir.zip", "zip_stream_small.zip", "py_empty_last.zip"}) {
        const std::string zip = readFixture(archive);
        const Buffer full = extractBytes(zip);
        for (size_t length = 0; length <= zip.size(); ++length) {
            const std::string prefix = zip.substr(0, length);
            const Buffer out = extractBytes(prefix);
            if (length + 18 < zip.size()) {
                EXPECT_EQ(out, nullptr) << archive << " " << length;
            }
            if (out) {
                EXPECT_LE(std::strlen(out.get()), zip.size()) << archive << " " << length;
            }
            const FirstEntry run = runFirstEntry(prefix);
            EXPECT_TRUE(defined.count(run.open)) << archive << " " << length;
        }
        ASSERT_NE(full, nullptr);
        EXPECT_STREQ(extractBytes(zip).get(), full.get());
        // The base64 text cut anywhere, MIME line breaks included.
        const std::string mime = base64Mime(zip);
        for (size_t length = 0; length <= mime.size(); ++length) extract(mime.substr(0, length).c_str());
    }
}

TEST(ZipArchive, EveryCutOfTheEntryData)
{
    // Entries cut short at every point, the central directory and end record kept and
    // pointed at correctly: each entry then fails while its data is read, or earlier.
    const std::string zip = readFixture("py_multi.zip");
    const size_t directory = getLE(zip, endRecordAt(zip) + 16, 4);
    const Buffer full = extractBytes(zip);
    for (size_t cut = 0; cut <= directory; ++cut) {
        std::string cutZip = zip.substr(0, cut) + zip.substr(directory);
        putLE(cutZip, endRecordAt(cutZip) + 16, static_cast<uint32_t>(cut), 4);
        const Buffer out = extractBytes(cutZip);
        if (cut == directory) {
            ASSERT_NE(out, nullptr);
            EXPECT_STREQ(out.get(), full.get());
        } else if (out) {
            EXPECT_LE(std::strlen(out.get()), zip.size() * kInflateRatio) << cut;
        }
    }
}

// py_zeros.zip (one deflated megabyte of zeros, about 1 KB of data) with `records` central
// records that all point at its entry, behind `junk` bytes of other data.
std::string overlappingEntryBomb(uint32_t records, size_t junk)
{
    const std::string base = readFixture("py_zeros.zip");
    const size_t directory = centralRecordAt(base, 0);
    const size_t endAt = endRecordAt(base);
    const std::string record = base.substr(directory, endAt - directory);
    std::string bomb(junk, 'j');
    bomb += base.substr(0, directory);
    for (uint32_t i = 0; i < records; ++i) bomb += record;
    std::string endRecord = base.substr(endAt);
    putLE(endRecord, 8, records, 2);
    putLE(endRecord, 10, records, 2);
    putLE(endRecord, 12, static_cast<uint32_t>(record.size() * records), 4);
    return bomb + endRecord;
}

TEST(ZipArchive, OverlappingEntryBombIsBounded)
{
    // Without a bound the records would inflate to gigabytes; the second entry's data is
    // the first's, so the extraction ends there, also behind 30 MB that raise no bound.
    const struct {
        uint32_t records;
        size_t junk;
    } cases[] = {
        {1000, 0},
        {65535, 0},
        {65535, 30 * 1000 * 1000},
    };
    for (const auto& c : cases) {
        const std::string bomb = overlappingEntryBomb(c.records, c.junk);
        ZipArchive* handle = nullptr;
        ASSERT_EQ(zipOpenFromMemory(reinterpret_cast<const unsigned char*>(bomb.data()),
                                    static_cast<uint32_t>(bomb.size()), &handle),
                  kZipOk);
        uint64_t total = 0;
        uint32_t extracted = 0;
        int rc = kZipOk;
        for (int32_t i = 0; i < int32_t(c.records) && rc == kZipOk; ++i) {
            int32_t index = i;
            ASSERT_EQ(zipLocateEntry(handle, &index), kZipOk);
            char* out = nullptr;
            rc = zipExtractCurrent(handle, &out);
            if (rc == kZipOk) {
                ASSERT_NE(out, nullptr);
                total += (1u << 20) + 1;
                ++extracted;
            } else {
                EXPECT_EQ(out, nullptr);  // it fails before its buffer is allocated
            }
            std::free(out);
        }
        EXPECT_EQ(rc, kZipDamaged) << c.records << " " << c.junk;
        EXPECT_EQ(extracted, 1u) << c.records << " " << c.junk;
        EXPECT_LE(total, zipOutputBudget(static_cast<uint32_t>(bomb.size() - c.junk), c.records));
        EXPECT_EQ(zipClose(handle), kZipOk);

        const Buffer out = extractBytes(bomb);  // the last entry that got its buffer
        ASSERT_NE(out, nullptr);
        EXPECT_STREQ(out.get(), "");
    }
}

TEST(ZipArchive, OutputBudgetCountsTheArchiveProper)
{
    // Extracting one entry again and again is the caller's choice, but the archive's output
    // budget still holds: py_zeros.zip earns room for its megabyte once, whatever lies in
    // front of it.
    for (const size_t junk : {size_t{0}, size_t{1} << 20}) {
        const std::string zip = std::string(junk, 'j') + readFixture("py_zeros.zip");
        ZipArchive* handle = nullptr;
        ASSERT_EQ(zipOpenFromMemory(reinterpret_cast<const unsigned char*>(zip.data()),
                                    static_cast<uint32_t>(zip.size()), &handle),
                  kZipOk);
        int extracted = 0;
        int rc = kZipOk;
        while (rc == kZipOk && extracted < 10) {
            int32_t index = 0;
            ASSERT_EQ(zipLocateEntry(handle, &index), kZipOk);
            char* out = nullptr;
            rc = zipExtractCurrent(handle, &out);
            if (rc == kZipOk) ++extracted;
            std::free(out);
        }
        EXPECT_EQ(rc, kZipDamaged) << junk;
        EXPECT_EQ(extracted, 1) << junk;
        EXPECT_EQ(zipClose(handle), kZipOk);
    }
}

// Where the data of entry n starts, by its local header.
size_t entryDataAt(const std::string& z, int n)
{
    const size_t local = getLE(z, centralRecordAt(z, n) + 42, 4);
    return local + 30 + getLE(z, local + 26, 2) + getLE(z, local + 28, 2);
}

// The central directory of z with its records in reverse order.
void reverseCentralDirectory(std::string& z)
{
    const int count = static_cast<int>(getLE(z, endRecordAt(z) + 8, 2));
    const size_t first = centralRecordAt(z, 0);
    std::string reversed;
    for (int n = count - 1; n >= 0; --n)
        reversed += z.substr(centralRecordAt(z, n), centralRecordAt(z, n + 1) - centralRecordAt(z, n));
    z.replace(first, reversed.size(), reversed);
}

TEST(ZipArchive, EntriesThatShareData)
{
    // An entry whose data overlaps an entry extracted before it fails like a damaged entry:
    // the extraction ends with the entry before it. py_multi: a.xml (deflated), b.xml
    // (stored), small.xml (deflated); py_empty_last: small.xml (deflated), empty.txt (stored).
    const std::string first = "<string>first</string>";
    const std::string second = "<string>second</string>";
    const std::string small = readFixture("small.xml");
    const struct {
        const char* name;
        const char* archive;
        std::function<void(std::string&)> mutate;
        std::string expected;
    } cases[] = {
        {"second record points at the first entry", "py_multi.zip",
         [](std::string& z) {
             putLE(z, centralRecordAt(z, 1) + 42, getLE(z, centralRecordAt(z, 0) + 42, 4), 4);
         },
         first},
        {"last record points at the first entry", "py_multi.zip",
         [](std::string& z) {
             putLE(z, centralRecordAt(z, 2) + 42, getLE(z, centralRecordAt(z, 0) + 42, 4), 4);
         },
         second},
        {"first entry's data runs one byte into the second's", "py_multi.zip",
         [](std::string& z) {
             putLE(z, centralRecordAt(z, 0) + 20,
                   static_cast<uint32_t>(entryDataAt(z, 1) - entryDataAt(z, 0) + 1), 4);
         },
         first},
        {"first entry's data runs up to the second's", "py_multi.zip",
         [](std::string& z) {
             putLE(z, centralRecordAt(z, 0) + 20,
                   static_cast<uint32_t>(entryDataAt(z, 1) - entryDataAt(z, 0)), 4);
         },
         small},
        {"records in reverse order of their data", "py_multi.zip", reverseCentralDirectory, first},
        {"an empty entry inside another's data", "py_empty_last.zip",
         [](std::string& z) {
             putLE(z, centralRecordAt(z, 1) + 42, getLE(z, centralRecordAt(z, 0) + 42, 4), 4);
         },
         ""},
    };
    for (const auto& c : cases) {
        std::string zip = readFixture(c.archive);
        c.mutate(zip);
        const Buffer out = extractBytes(zip);
        ASSERT_NE(out, nullptr) << c.name;
        EXPECT_EQ(out.get(), c.expected) << c.name;
    }
}

TEST(ZipArchive, EntryCapacityBounds)
{
    const struct {
        bool deflated;
        uint32_t compressed, uncompressed;
        uint64_t present, capacity;
    } cases[] = {
        {false, 100, 100, 1000, 100},
        {false, 100, 0xFFFFFFFFu, 1000, 100},       // stored: never more than its data
        {false, 0xFFFFFFFFu, 0xFFFFFFFFu, 50, 50},  // ... that is present
        {true, 100, 1000, 1000, 1000},
        {true, 10, 0xFFFFFFFFu, 1000, 10 * kInflateRatio + kInflateSlack},
        {true, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, kInflateSlack},
        {true, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu},
    };
    for (const auto& c : cases)
        EXPECT_EQ(zipEntryCapacity(c.deflated, c.compressed, c.uncompressed, c.present), c.capacity);
    EXPECT_EQ(zipOutputBudget(0xFFFFFFFFu, 0xFFFF),
              uint64_t{0xFFFFFFFFu} * kInflateRatio + uint64_t{0xFFFF} * (kInflateSlack + 1));
}

}  // namespace
