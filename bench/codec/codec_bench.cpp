// Throughput of the payload codecs on an entry of about 50 MB of XML, against their floors:
// base64 decoding of MIME text against memcpy of the same text, and the archive extraction
// against zlib's raw inflate of the same entry into a freshly allocated buffer.
// Ratios against floors measured in the same run, each side's fastest over rounds that
// take the sides in turn (a process here may run at either of two speeds):
// - base64: a new coder per call, and the archive's own decoding into one new buffer (the
//   path that extraction takes), against a reused coder;
// - the whole compressed path, deserializeData(text, true) of a table payload, against
//   the sum of its floors: base64 decoding with a reused coder, zlib's raw inflate of the
//   entry into a new buffer, and a bare SAX2 scan of the payload, each alone.
// Then an archive whose central directory claims 0xFFFFFFFF for both sizes of its one
// small entry, followed by zeros, at three sizes: time and peak resident memory against
// the entry's output and the archive. Then the time of the overlapping-entry zip bomb at
// three sizes, with and without data in front of it, and of archives with as many entries
// of data of their own.
// Run: build/bench/codec/codec_bench [megabytes [table rows]] (megabytes 0: no throughput
// rows; table rows 0: no compressed path)
#include "codec/CBase64Coder.h"
#include "codec/ZipArchive.h"
#include "codec/ZipPayload.h"
#include "testkit/BareSaxScan.h"
#include "testkit/PayloadShapes.h"

#include <qkhost/QKObject.h>
#include <vavezova/QVSerDesSoapData.h>

#include <malloc.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kRuns = 7;
constexpr int kRounds = 5;

// Best wall-clock time of `runs` calls, in seconds.
double best(const std::function<void()>& run, int runs = kRuns)
{
    double fastest = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        run();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        fastest = std::min(fastest, took.count());
    }
    return fastest;
}

double mbPerSecond(size_t bytes, double seconds) { return bytes / seconds / 1e6; }

// A table payload as the service sends it, rows of mixed words and numbers.
std::string makeXml(size_t bytes)
{
    std::mt19937 rng(4);
    const char* words[] = {"Library", "Model", "alpha", "beta", "gamma", "delta", "value", "name"};
    std::string xml = "<table>";
    while (xml.size() < bytes) {
        xml += "<row>";
        for (int c = 0; c < 6; ++c) {
            xml += "<column>";
            xml += words[rng() % 8];
            xml += std::to_string(rng() % 100000);
            xml += "</column>";
        }
        xml += "</row>\n";
    }
    return xml + "</table>";
}

std::string rawDeflate(const std::string& data)
{
    z_stream s{};
    deflateInit2(&s, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&s, data.size()), '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = reinterpret_cast<Bytef*>(out.data());
    s.avail_out = static_cast<uInt>(out.size());
    deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

void put(std::string& s, uint32_t value, int width)
{
    for (int i = 0; i < width; ++i) s += static_cast<char>(value >> (8 * i));
}

// One entry of an archive made here: its bytes and their deflated form.
struct Entry {
    std::string plain;
    std::string deflated;
};

Entry deflatedEntry(std::string plain)
{
    std::string deflated = rawDeflate(plain);
    return {std::move(plain), std::move(deflated)};
}

// An archive of the deflated entries as any zip tool lays them out, its central directory
// written `copies` times over (so that copies of an entry's record all point at its one
// data), behind `junk` bytes of other data.
std::string makeZip(const std::vector<Entry>& entries, uint32_t copies = 1, size_t junk = 0)
{
    const std::string name = "payload.xml";
    auto header = [&](const Entry& entry, uint32_t localOffset, bool central) {
        const uint32_t crc = static_cast<uint32_t>(crc32(
            0, reinterpret_cast<const Bytef*>(entry.plain.data()), static_cast<uInt>(entry.plain.size())));
        std::string h;
        put(h, central ? 0x02014b50 : 0x04034b50, 4);
        if (central) put(h, 20, 2);
        put(h, 20, 2);
        put(h, 0, 2);
        put(h, 8, 2);
        put(h, 0, 4);
        put(h, crc, 4);
        put(h, static_cast<uint32_t>(entry.deflated.size()), 4);
        put(h, static_cast<uint32_t>(entry.plain.size()), 4);
        put(h, static_cast<uint32_t>(name.size()), 2);
        put(h, 0, 2);
        if (central) {
            put(h, 0, 2);
            put(h, 0, 2);
            put(h, 0, 2);
            put(h, 0, 4);
            put(h, localOffset, 4);
        }
        return h + name;
    };
    std::string zip(junk, 'j');
    std::string directory;
    for (const Entry& entry : entries) {
        const auto localOffset = static_cast<uint32_t>(zip.size() - junk);
        zip += header(entry, localOffset, false) + entry.deflated;
        directory += header(entry, localOffset, true);
    }
    const auto directoryOffset = static_cast<uint32_t>(zip.size() - junk);
    const auto records = static_cast<uint32_t>(entries.size() * copies);
    zip.reserve(zip.size() + directory.size() * copies + 22);
    for (uint32_t i = 0; i < copies; ++i) zip += directory;
    put(zip, 0x06054b50, 4);
    put(zip, 0, 2);
    put(zip, 0, 2);
    put(zip, records, 2);
    put(zip, records, 2);
    put(zip, static_cast<uint32_t>(directory.size() * copies), 4);
    put(zip, directoryOffset, 4);
    put(zip, 0, 2);
    return zip;
}

std::string mimeBase64(const std::string& bytes)
{
    CBase64Coder coder;
    coder.Encode(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
    const std::string line(coder.GetEncodedText(), coder.GetEncodedSize());
    std::string text;
    text.reserve(line.size() + line.size() / 38 + 2);
    for (size_t i = 0; i < line.size(); i += 76) text.append(line, i, 76).append("\r\n");
    return text;
}

void check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "codec_bench: %s\n", what);
        std::exit(1);
    }
}

// zlib's raw inflate of deflated into a new buffer of size + 1 bytes, as extraction's floor.
void rawInflateIntoNew(const std::string& deflated, size_t size)
{
    auto* out = static_cast<Bytef*>(std::malloc(size + 1));
    z_stream s{};
    inflateInit2(&s, -MAX_WBITS);
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(deflated.data()));
    s.avail_in = static_cast<uInt>(deflated.size());
    s.next_out = out;
    s.avail_out = static_cast<uInt>(size);
    check(inflate(&s, Z_FINISH) == Z_STREAM_END, "raw inflate");
    out[size] = 0;
    inflateEnd(&s);
    std::free(out);
}

// Throughput rows on an entry of `megabytes` MB of XML.
void throughput(size_t megabytes)
{
    const std::string xml = makeXml(megabytes * 1000 * 1000);
    const std::string deflated = rawDeflate(xml);
    const std::string zip = makeZip({{xml, deflated}});
    const std::string xmlText = mimeBase64(xml);
    const std::string zipText = mimeBase64(zip);
    std::printf("entry: %zu bytes of XML, deflated to %zu; base64 MIME text of the XML: %zu bytes\n",
                xml.size(), deflated.size(), xmlText.size());

    // Base64: output MB/s of decoding the MIME text, with a new coder each time (buffers
    // allocated fresh), with the archive's own decoding into one new buffer, and with one
    // reused coder; the rounds take them in turn.
    std::vector<char> copy(xmlText.size());
    std::memset(copy.data(), 1, copy.size());
    const double memcpyTime = best([&] { std::memcpy(copy.data(), xmlText.data(), xmlText.size()); });
    const double freshCopyTime = best([&] {
        std::unique_ptr<char[]> fresh(new char[xmlText.size()]);
        std::memcpy(fresh.get(), xmlText.data(), xmlText.size());
        check(fresh[0] == xmlText[0], "memcpy");
    });
    const auto length = static_cast<uint32_t>(xmlText.size());
    CBase64Coder reused;
    double freshTime = 1e30, intoTime = 1e30, reusedTime = 1e30;
    for (int round = 0; round < kRounds; ++round) {
        freshTime = std::min(freshTime, best(
                                            [&] {
                                                CBase64Coder coder;
                                                coder.Decode(xmlText.data(), length);
                                                check(coder.GetPlainSize() == xml.size(), "base64 size");
                                            },
                                            2));
        intoTime = std::min(intoTime,
                            best(
                                [&] {
                                    const std::unique_ptr<unsigned char[]> out = base64DecodingBuffer(length);
                                    check(base64DecodeInto(xmlText.data(), length, out.get()) == xml.size(),
                                          "base64 size");
                                },
                                2));
        reusedTime = std::min(reusedTime, best([&] { reused.Decode(xmlText.data(), length); }, 2));
    }
    check(std::memcmp(reused.GetPlainData(), xml.data(), xml.size()) == 0, "base64 bytes");
    std::printf("memcpy of the text (touched buffer)      %8.0f MB/s of text\n",
                mbPerSecond(xmlText.size(), memcpyTime));
    std::printf("memcpy of the text (new buffer)          %8.0f MB/s of text\n",
                mbPerSecond(xmlText.size(), freshCopyTime));
    std::printf(
        "base64 decode, new coder                 %8.0f MB/s of output (%.2f x the reused coder's time)\n",
        mbPerSecond(xml.size(), freshTime), freshTime / reusedTime);
    std::printf("base64 decode, one new buffer (extraction's path) %8.0f MB/s of output (%.2f x the reused "
                "coder's time)\n",
                mbPerSecond(xml.size(), intoTime), intoTime / reusedTime);
    std::printf("base64 decode, reused coder (floor)      %8.0f MB/s of output\n",
                mbPerSecond(xml.size(), reusedTime));

    // Extraction floor: zlib's raw inflate of the entry into a new buffer of its size + 1.
    const double floorTime = best([&] { rawInflateIntoNew(deflated, xml.size()); });
    // The archive layer on the decoded archive: open (which copies it), locate, extract.
    const double extractTime = best([&] {
        ZipArchive* handle = nullptr;
        check(zipOpenFromMemory(reinterpret_cast<const unsigned char*>(zip.data()),
                                static_cast<uint32_t>(zip.size()), &handle)
                  == kZipOk,
              "open");
        int32_t index = 0;
        check(zipLocateEntry(handle, &index) == kZipOk, "locate");
        char* out = nullptr;
        check(zipExtractCurrent(handle, &out) == kZipOk, "extract");
        zipClose(handle);
        std::free(out);
    });
    const double payloadTime = best([&] {
        char* out = nullptr;
        extractZipPayload(zipText.c_str(), &out);
        check(out && std::memcmp(out, xml.data(), xml.size()) == 0, "extractZipPayload");
        std::free(out);
    });
    std::printf("raw inflate into a new buffer (floor)    %8.0f MB/s of output\n",
                mbPerSecond(xml.size(), floorTime));
    std::printf("archive extraction, base64 excluded      %8.0f MB/s of output (%.2f of the floor)\n",
                mbPerSecond(xml.size(), extractTime), floorTime / extractTime);
    std::printf("extractZipPayload, base64 MIME included  %8.0f MB/s of output\n",
                mbPerSecond(xml.size(), payloadTime));
}

// extractZipPayload of text, best of three, in seconds; `last` is what the last entry holds.
double timeExtraction(const std::string& text, const std::string& last)
{
    return best(
        [&] {
            char* out = nullptr;
            extractZipPayload(text.c_str(), &out);
            check(out && last == out, "extraction result");
            std::free(out);
        },
        3);
}

// The whole compressed path on a table payload of `rows` rows of 5 cells, in the base64
// MIME text of an archive, against the sum of its floors, each side's fastest over the
// rounds, which take every side in turn.
void compressedPath(int rows)
{
    const std::string xml = tablePayload(rows, 5);
    const Entry entry = deflatedEntry(xml);
    const std::string text = mimeBase64(makeZip({entry}));
    const auto length = static_cast<uint32_t>(text.size());
    std::printf("compressed path: a table payload of %d x 5 cells, %zu bytes of XML, %zu of base64 text\n",
                rows, xml.size(), text.size());
    CBase64Coder reused;
    reused.Decode(text.data(), length);
    double whole = 1e30, base64 = 1e30, inflated = 1e30, scanned = 1e30;
    for (int round = 0; round < kRounds; ++round) {
        whole = std::min(whole, best(
                                    [&] {
                                        std::unique_ptr<QKObject> object(
                                            QVSerDesSoapData().deserializeData(text.c_str(), true));
                                        check(object != nullptr, "compressed payload");
                                    },
                                    2));
        base64 = std::min(base64, best([&] { reused.Decode(text.data(), length); }, 2));
        inflated = std::min(inflated, best([&] { rawInflateIntoNew(entry.deflated, xml.size()); }, 2));
        scanned = std::min(scanned, best([&] { bareSaxScan(xml); }, 2));
    }
    const double floors = base64 + inflated + scanned;
    std::printf("  deserializeData(text, true)            %8.3f s\n", whole);
    std::printf(
        "  floors: base64 %.3f s (reused coder) + raw inflate %.3f s + bare SAX2 scan %.3f s = %.3f s\n",
        base64, inflated, scanned, floors);
    std::printf("  the whole path: %.2f x the sum of its floors\n", whole / floors);
}

// Peak resident memory of run above what was resident before it, in bytes, from the
// kernel's high-water mark (reset first); 0 where /proc does not give it. The pages that
// the allocator holds free are handed back first, so that the figure counts every page
// that run touches, not only those beyond what earlier rows left.
size_t residentGrowth(const std::function<void()>& run)
{
    auto field = [](const char* name) -> size_t {
        std::ifstream status("/proc/self/status");
        std::string line;
        const size_t length = std::strlen(name);
        while (std::getline(status, line))
            if (line.compare(0, length, name) == 0)
                return std::strtoull(line.c_str() + length, nullptr, 10) * 1024;
        return 0;
    };
    malloc_trim(0);
    std::ofstream("/proc/self/clear_refs") << "5";
    const size_t before = field("VmRSS:");
    run();
    const size_t peak = field("VmHWM:");
    return peak > before ? peak - before : 0;
}

// One small deflated entry (<string>x</string>, 14 bytes deflated) followed by `zeros`
// zero bytes, the central directory claiming 0xFFFFFFFF for both of its sizes: the
// extraction's time and peak resident memory against the entry's output and the archive.
void overstatedSizes()
{
    const std::string payload = "<string>x</string>";
    for (const size_t zeros : {size_t{256} << 10, size_t{1} << 20, size_t{4} << 20}) {
        Entry entry = deflatedEntry(payload);
        std::string zip = makeZip({entry});
        // The zeros go after the data, and the directory moves along.
        const size_t dataEnd = 30 + 11 + entry.deflated.size();
        zip.insert(dataEnd, zeros, '\0');
        const size_t end = zip.size() - 22;
        const size_t central = zip.size() - 22 - 46 - 11;
        std::string field;
        put(field, static_cast<uint32_t>(central), 4);
        zip.replace(end + 16, 4, field);
        zip.replace(central + 20, 8, std::string(8, '\xff'));
        const std::string text = mimeBase64(zip);
        const size_t peak = residentGrowth([&] { timeExtraction(text, payload); });
        const double took = timeExtraction(text, payload);
        std::printf("overstated sizes, %4zu KiB of zeros: %4.2f MB of text %8.4f s (%5.0f MB/s of text), "
                    "peak resident growth %6.2f MB (%.2f x the archive; output %zu bytes)\n",
                    zeros >> 10, text.size() / 1e6, took, mbPerSecond(text.size(), took), peak / 1e6,
                    static_cast<double>(peak) / static_cast<double>(zip.size()), payload.size() + 1);
    }
}

// The overlapping-entry bomb: one deflated MiB of zeros behind up to 65,535 central records
// that all point at it, bare and behind 30 MB of other data. Its time must grow linearly
// with the text, whatever the records claim: the first entry is extracted, the second
// overlaps it and ends the extraction. Beside it, as many entries of data of their own,
// every one of them extracted.
void bomb()
{
    const std::vector<Entry> zeros = {deflatedEntry(std::string(1 << 20, '\0'))};
    for (const size_t junk : {size_t{0}, size_t{30} * 1000 * 1000}) {
        for (const uint32_t records : {16383u, 32767u, 65535u}) {
            const std::string text = mimeBase64(makeZip(zeros, records, junk));
            const double took = timeExtraction(text, "");
            std::printf(
                "bomb, %5u records, %2zu MB in front: %5.1f MB of text %8.3f s (%5.0f MB/s of text)\n",
                records, junk / 1000000, text.size() / 1e6, took, mbPerSecond(text.size(), took));
        }
    }
    for (const uint32_t count : {16383u, 32767u, 65535u}) {
        std::vector<Entry> entries;
        for (uint32_t i = 0; i < count; ++i)
            entries.push_back(deflatedEntry("<string>" + std::to_string(i) + "</string>"));
        const std::string text = mimeBase64(makeZip(entries));
        const double took = timeExtraction(text, entries.back().plain);
        std::printf("%5u entries of their own:            %5.1f MB of text %8.3f s (%5.0f MB/s of text)\n",
                    count, text.size() / 1e6, took, mbPerSecond(text.size(), took));
    }
}

}  // namespace

int main(int argc, char** argv)
{
    const size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 50;
    const int rows = argc > 2 ? std::atoi(argv[2]) : 100000;
    if (megabytes) throughput(megabytes);
    if (rows > 0) compressedPath(rows);
    bomb();
    overstatedSizes();
    return 0;
}
