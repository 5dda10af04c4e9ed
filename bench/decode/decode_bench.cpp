// Decoding speed and memory: the public entries against the DOM reference path and
// against the floor that Xerces-C itself sets, a bare SAX2 scan of the same text.
//
//   decode_bench            the figures below (a Release build gives the ones that count);
//                           decode_heap_bench, with the same arguments, adds the heap
//                           figures, counted by allocation hooks that slow its timed calls
//                           (HeapMeter.h): times come from decode_bench
//   decode_bench --only C   one case of them, C being table-payload, list-payload,
//                           table-response, list-response, cells, attributes, small or
//                           hostile (for a profiler's run)
//   decode_bench --once C P one call of large case C (table-payload, list-payload,
//                           table-response or list-response) on P (public, dom or bare),
//                           nothing timed: for callgrind's instruction counts, with
//                           --collect-atstart=no --toggle-collect='*decodeOnce*'
//   decode_bench --large    a 200 MB table payload (1,000,000 rows), to be run in an
//                           address space of 2 GiB, as a 32-bit host has:
//                           bash -c 'ulimit -v 2097152; build/bench/decode/decode_heap_bench --large'
//
// 1. A table payload (100,000 x 5) and a list payload (200,000 strings) of about 20 MB
//    each, bare (deserializeData) and inside a response (deserializeSoapData): for the
//    DOM path, the public entry and the bare scan (for a response, of the response and
//    then of the payload it carries), MB/s, the ratios and (counted) the peak heap growth
//    during the call and the heap that the returned tree holds; also the time of making its
//    host objects alone (the list's strings, the table's cells), which no decoder can save.
//    Then one table cell stored 1,000,000 times and the table cut to no rows: time per
//    store, and (counted) the heap it peaks at and keeps.
// 2. Elements with 2,500 to 640,000 attributes (in a string, in a tree whose attributes
//    become a map, on a response's carrying element): time per size, and per attribute,
//    on each path; past 10,000 the scan ends at the element. A path is skipped at a size where its last time,
//    grown quadratically, would pass kBudgetSeconds; the output says so.
// 3. Responses of about 1.25 and 2 KB decoded 10,000 times on each path, with and without
//    the host holding the library's XML platform up (QVXmlPlatform).
// 4. Hostile nesting and names: a 16 MB response and a 32 MB payload of nested elements,
//    on each path (time, peak heap growth), and a payload of 16.5 MB of distinct element
//    names, whose cost the scanner's element declarations set (peak heap per input byte;
//    the public entry only), and one element of 19.7 MB of attributes.
// 5. With --large: the 200 MB payload on the public entry, then on the DOM path, each
//    reported as decoded (time, peak heap) or as failed.
#include <vavezova/QVXmlPlatform.h>

#include "HeapMeter.h"
#include "testkit/BareSaxScan.h"
#include "testkit/DecodeOutcome.h"
#include "testkit/PayloadShapes.h"

#include <qkhost/QKListOb.h>
#include <qkhost/QKObject.h>
#include <qkhost/QKString.h>
#include <qkhost/QVTableEx.h>
#include <qkhost/ReadingExtension.h>

#include <xercesc/util/PlatformUtils.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <string>

using namespace xercesc;

namespace {

constexpr double kBudgetSeconds = 12.0;

struct Measure {
    double seconds = 1e30;
    size_t peakGrowth = 0;  // the highest heap held during the call, above what was held before
    size_t treeHeap = 0;    // the heap that the returned tree holds
};

// One timed call of run, which returns the object it decoded (or null); the object is
// measured and deleted after the clock stops.
void runOnce(const std::function<QKObject*()>& run, Measure& into)
{
    heap_meter::resetPeak();
    const size_t before = heap_meter::inUse();
    const auto start = std::chrono::steady_clock::now();
    std::unique_ptr<QKObject> object(run());
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    into.seconds = std::min(into.seconds, took.count());
    into.peakGrowth = std::max(into.peakGrowth, heap_meter::peak() - before);
    into.treeHeap = heap_meter::inUse() - before;
}

// One timed call of run right after an untimed one of its own, so that it finds the heap
// as a call of its kind leaves it. After another path's call it would pay for that call's
// leavings: glibc sorts the freed blocks of the deleted tree, and hands the pages of a
// larger heap back to the system, at some later allocation or free.
void runAfterItsKind(const std::function<QKObject*()>& run, Measure& into)
{
    delete run();
    runOnce(run, into);
}

std::function<QKObject*()> decoding(DecodePath path, DecodeRoute route, const std::string& text)
{
    return [path, route, &text] { return decodeOn(path, route, text.c_str(), false); };
}

double mb(size_t bytes) { return static_cast<double>(bytes) / 1e6; }

void printRow(const char* what, size_t textBytes, const Measure& m)
{
    std::printf("  %-12s %7.1f MB/s  %8.3f s", what, mb(textBytes) / m.seconds, m.seconds);
    if (heap_meter::counts()) {
        std::printf("  peak heap growth %7.1f MB  tree %7.1f MB  (peak - tree) %5.1f x text",
                    mb(m.peakGrowth), mb(m.treeHeap),
                    (static_cast<double>(m.peakGrowth) - static_cast<double>(m.treeHeap))
                        / static_cast<double>(textBytes));
    }
    std::printf("\n");
}

// The three, run in turn three times so that a busy machine slows them alike, each timed
// call after an untimed one of its own kind; the best time and the highest peak of each.
// For a response, the bare scan covers the response and then the payload it carries, the
// two scans that any decoder has to make.
// For a decoded list of strings: a new list of new strings of the same texts, made as the
// decoder makes them, without any parse (the host objects' own share of a decode).
QKObject* copyStringList(const QKListOb& list)
{
    auto copy = std::make_unique<QKListOb>(true, false, false);
    for (int i = 0; i < ReadingExtension::listSize(list); ++i) {
        const auto* text = dynamic_cast<const QKString*>(ReadingExtension::listEntry(list, i));
        copy->add(text ? new QKString(text->getChar()) : nullptr);
    }
    return copy.release();
}

// For a decoded table: a new table of the same cells, stored in the decoder's order.
QKObject* copyTable(const QVTableEx& table)
{
    auto copy = std::make_unique<QVTableEx>();
    ReadingExtension::visitCells(table, [&](unsigned long row, unsigned long col, const char* text) {
        copy->storeValueRowCol(row, col, const_cast<char*>(text));
    });
    return copy.release();
}

// The host objects that a decoded object is made of, made anew without any parse: a
// list's strings, a table's cells; null for another kind.
std::function<QKObject*()> hostObjectsOf(const QKObject* decoded)
{
    if (const auto* list = dynamic_cast<const QKListOb*>(decoded))
        return [list] { return copyStringList(*list); };
    if (const auto* table = dynamic_cast<const QVTableEx*>(decoded))
        return [table] { return copyTable(*table); };
    return nullptr;
}

void benchLarge(const char* name, const std::string& payload, DecodeRoute route)
{
    const std::string response = route == DecodeRoute::Envelope ? soapEnvelope(payload) : std::string();
    const std::string& text = route == DecodeRoute::Envelope ? response : payload;
    Measure dom, ours, bare, objects;
    for (int i = 0; i < 3; ++i) {
        runAfterItsKind(decoding(DecodePath::DomReference, route, text), dom);
        runAfterItsKind(decoding(DecodePath::Public, route, text), ours);
        runAfterItsKind(
            [&]() -> QKObject* {
                bareSaxScan(text);
                if (route == DecodeRoute::Envelope) bareSaxScan(payload);
                return nullptr;
            },
            bare);
    }
    // Afterwards, so that the decoded tree kept for it weighs on none of the calls above.
    std::unique_ptr<QKObject> decoded(decodeOn(DecodePath::Public, route, text.c_str(), false));
    const std::function<QKObject*()> hostObjects = hostObjectsOf(decoded.get());
    for (int i = 0; hostObjects && i < 3; ++i) runAfterItsKind(hostObjects, objects);
    decoded.reset();
    std::printf("%s %s (%.1f MB)\n", name, route == DecodeRoute::Envelope ? "in a response" : "payload",
                mb(text.size()));
    printRow("DOM path", text.size(), dom);
    printRow("public", text.size(), ours);
    printRow("bare SAX2", text.size(), bare);
    std::printf("  public: %.2f times as fast as the DOM path, %.2f times the bare scan's time",
                dom.seconds / ours.seconds, ours.seconds / bare.seconds);
    if (heap_meter::counts()) {
        std::printf("; peak heap growth %.1f times the DOM path's",
                    static_cast<double>(ours.peakGrowth) / static_cast<double>(dom.peakGrowth));
    }
    std::printf("\n");
    if (objects.seconds < 1e30) {
        std::printf(
            "  its host objects alone (the same strings or cells made anew, no parse): %.3f s, %.2f times "
            "the bare scan's time; bare scan and host objects together %.2f times\n",
            objects.seconds, objects.seconds / bare.seconds, (objects.seconds + bare.seconds) / bare.seconds);
    }
}

double timeOnce(DecodePath path, DecodeRoute route, const std::string& text)
{
    Measure m;
    runOnce(decoding(path, route, text), m);
    return m.seconds;
}

// The times of one path over growing sizes; a size is skipped when the last time, grown
// quadratically, would pass kBudgetSeconds.
class GrowingRun {
public:
    explicit GrowingRun(DecodePath path) : mPath(path) {}

    void run(DecodeRoute route, const std::string& text, int count)
    {
        const char* name = mPath == DecodePath::Public ? "public" : "DOM";
        const double scale = mLastCount > 0 ? static_cast<double>(count) / mLastCount : 0;
        const double expected = mLastSeconds * scale * scale;
        if (expected > kBudgetSeconds) {
            std::printf("  %s skipped (about %.0f s expected at quadratic growth)", name, expected);
            return;
        }
        mLastSeconds = timeOnce(mPath, route, text);
        mLastCount = count;
        std::printf("  %s %7.3f s (%6.3f us each)", name, mLastSeconds, mLastSeconds * 1e6 / count);
    }

private:
    DecodePath mPath;
    double mLastSeconds = 0;
    int mLastCount = 0;
};

void benchAttributes()
{
    std::printf("\nOne element with many attributes: seconds, and microseconds per attribute\n");
    for (AttributeHost where : {AttributeHost::String, AttributeHost::Tree, AttributeHost::Envelope}) {
        const DecodeRoute route =
            where == AttributeHost::Envelope ? DecodeRoute::Envelope : DecodeRoute::Payload;
        GrowingRun ours(DecodePath::Public), dom(DecodePath::DomReference);
        // Up to the bound of 10,000 attributes, then past it, where the scan ends at the element.
        for (int count : {2500, 5000, 10000, 10001, 40000, 160000, 640000}) {
            const std::string text = attributeHeavy(where, count);
            std::printf("  %-8s %7d attributes (%4.1f MB)", attributeHostName(where), count, mb(text.size()));
            ours.run(route, text, count);
            dom.run(route, text, count);
            std::printf("\n");
        }
    }
}

// A response of at least size bytes whose payload is a small map.
// One cell of a table stored again and again with a 100-byte text, then the table cut to
// no rows: the time per store and the heap that the replaced texts leave held.
void benchReplacedCells()
{
    constexpr int kStores = 1000000;
    const std::string text(100, 't');
    std::printf("\nOne table cell stored %d times with a %zu-byte text, then the table cut to 0 rows\n",
                kStores, text.size());
    for (int round = 0; round < 3; ++round) {
        heap_meter::resetPeak();
        const size_t before = heap_meter::inUse();
        const auto start = std::chrono::steady_clock::now();
        QVTableEx table;
        std::string cell = text;
        for (int i = 0; i < kStores; ++i) table.storeValueRowCol(0, 0, cell.data());
        table.storeRowCount(0);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        std::printf("  %7.3f s (%5.1f ns a store)", took.count(), took.count() * 1e9 / kStores);
        if (heap_meter::counts())
            std::printf("  peak heap growth %7.3f MB, held after the cut %7.3f MB",
                        mb(heap_meter::peak() - before), mb(heap_meter::inUse() - before));
        std::printf("\n");
    }
}

std::string smallResponse(size_t size)
{
    std::string payload, response;
    for (int i = 0; response.size() < size; ++i) {
        payload += "<name>key " + std::to_string(i) + "</name><value>value " + std::to_string(i) + "</value>";
        response = soapEnvelope("<map>" + payload + "</map>");
    }
    return response;
}

void benchSmall()
{
    constexpr int kCalls = 10000;
    for (size_t size : {1280, 2048}) {
        const std::string response = smallResponse(size);
        auto msPerCall = [&](DecodePath path) {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < kCalls; ++i)
                delete decodeOn(path, DecodeRoute::Envelope, response.c_str(), false);
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            return took.count() * 1e3 / kCalls;
        };
        std::printf("\n%zu-byte response x %d, ms per call\n", response.size(), kCalls);
        for (DecodePath path : {DecodePath::DomReference, DecodePath::Public}) {
            const double alone = msPerCall(path);
            double held = 0;
            {
                QVXmlPlatform hold;
                held = msPerCall(path);
            }
            std::printf("  %-9s %.3f when each call brings the XML platform up and down, %.3f while the host "
                        "holds it up (QVXmlPlatform)\n",
                        path == DecodePath::Public ? "public" : "DOM path", alone, held);
        }
    }
}

std::string repeated(const std::string& piece, size_t times)
{
    std::string text;
    text.reserve(piece.size() * times);
    for (size_t i = 0; i < times; ++i) text += piece;
    return text;
}

// Elements nested in one another, opened and closed, to about size bytes.
std::string nestedElements(const std::string& name, size_t size)
{
    const size_t levels = size / (2 * name.size() + 5);
    return repeated("<" + name + ">", levels) + repeated("</" + name + ">", levels);
}

// One call on each path (the DOM path left out with publicOnly); a failure (out of memory)
// is reported, not fatal.
void benchHostile(const char* name, const std::string& text, DecodeRoute route, bool publicOnly = false)
{
    std::printf("%s (%.1f MB)\n", name, mb(text.size()));
    for (DecodePath path : {DecodePath::Public, DecodePath::DomReference}) {
        if (publicOnly && path == DecodePath::DomReference) {
            std::printf("  DOM path     left out: minutes for the million siblings of one element\n");
            continue;
        }
        Measure m;
        try {
            runOnce(decoding(path, route, text), m);
            printRow(path == DecodePath::Public ? "public" : "DOM path", text.size(), m);
        } catch (...) {
            std::printf("  %-12s failed%s\n", path == DecodePath::Public ? "public" : "DOM path",
                        heap_meter::peakNote().c_str());
        }
    }
}

// A response whose body holds body as markup, beside the carrying element.
std::string responseWithBody(const std::string& body)
{
    std::string response = soapEnvelope("<string/>");
    const std::string open = "<soapenv:Body>";
    return response.insert(response.find(open) + open.size(), body);
}

// A list of empty elements, each of a name of its own, to about size bytes.
std::string distinctNames(size_t size)
{
    std::string text = "<list>";
    text.reserve(size + 16);
    for (int i = 0; text.size() < size; ++i) text += "<e" + std::to_string(10000000 + i) + "/>";
    return text + "</list>";
}

void benchHostileShapes()
{
    std::printf("\nHostile nesting and names: one call each\n");
    benchHostile("nested junk in a response", responseWithBody(nestedElements("a", 16000000)),
                 DecodeRoute::Envelope);
    benchHostile("nested lists in a payload", nestedElements("list", 32000000), DecodeRoute::Payload);
    benchHostile("distinct element names in a payload", distinctNames(16500000), DecodeRoute::Payload, true);
    // As many attributes on one element as 19.7 MB of them hold (longer numbers, longer
    // attributes: the count is found in two steps).
    int attributes = 1000000;
    for (int step = 0; step < 2; ++step)
        attributes =
            static_cast<int>(19.7e6 * attributes
                             / static_cast<double>(attributeHeavy(AttributeHost::String, attributes).size()));
    benchHostile(("one element of " + std::to_string(attributes) + " attributes").c_str(),
                 attributeHeavy(AttributeHost::String, attributes), DecodeRoute::Payload);
}

// Each path on its own, the other's tree gone; a failure (the DOM path runs out of
// address space) is reported, not fatal.
void benchHuge()
{
    const std::string payload = tablePayload(1000000, 5);
    std::printf("table 1000000x5 payload (%.1f MB)", mb(payload.size()));
    if (heap_meter::counts()) std::printf(", heap before %.1f MB", mb(heap_meter::inUse()));
    std::printf("\n");
    for (DecodePath path : {DecodePath::Public, DecodePath::DomReference}) {
        const char* name = path == DecodePath::Public ? "public" : "DOM path";
        Measure m;
        try {
            bool decoded = false;
            runOnce(
                [&] {
                    QKObject* object = decodeOn(path, DecodeRoute::Payload, payload.c_str(), false);
                    decoded = object != nullptr;
                    return object;
                },
                m);
            if (decoded)
                printRow(name, payload.size(), m);
            else
                std::printf("  %-12s gave null after %.3f s%s\n", name, m.seconds,
                            heap_meter::peakNote().c_str());
        } catch (const std::exception& e) {
            std::printf("  %-12s failed: %s%s\n", name, e.what(), heap_meter::peakNote().c_str());
        } catch (...) {
            std::printf("  %-12s failed with an exception of Xerces-C's%s\n", name,
                        heap_meter::peakNote().c_str());
        }
    }
}

// The text of a large case and its route; false for an unknown name.
bool largeCase(const std::string& name, std::string& payload, DecodeRoute& route)
{
    const size_t dash = name.find('-');
    if (dash == std::string::npos) return false;
    const std::string shape = name.substr(0, dash), where = name.substr(dash + 1);
    if ((shape != "table" && shape != "list") || (where != "payload" && where != "response")) return false;
    payload = shape == "table" ? tablePayload(100000, 5) : listPayload(200000);
    route = where == "response" ? DecodeRoute::Envelope : DecodeRoute::Payload;
    return true;
}

// One call of path over text (for a response, the bare scan also scans payload); the
// object it returns is deleted by the caller, outside the count, as outside the clock.
__attribute__((noinline)) QKObject* decodeOnce(const std::string& path, const std::string& text,
                                               const std::string& payload, DecodeRoute route)
{
    if (path == "bare") {
        bareSaxScan(text);
        if (route == DecodeRoute::Envelope) bareSaxScan(payload);
        return nullptr;
    }
    return decodeOn(path == "dom" ? DecodePath::DomReference : DecodePath::Public, route, text.c_str(),
                    false);
}

int runOnceOf(const std::string& name, const std::string& path)
{
    std::string payload;
    DecodeRoute route = DecodeRoute::Payload;
    if (!largeCase(name, payload, route) || (path != "public" && path != "dom" && path != "bare")) {
        std::fprintf(stderr, "decode_bench: --once takes a large case and public, dom or bare\n");
        return 2;
    }
    const std::string text = route == DecodeRoute::Envelope ? soapEnvelope(payload) : payload;
    delete decodeOnce(path, text, payload, route);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    // Each line as it is measured, also into a file.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (argc == 2 && std::strcmp(argv[1], "--large") == 0) {
        benchHuge();
        return 0;
    }
    if (argc == 4 && std::strcmp(argv[1], "--once") == 0) return runOnceOf(argv[2], argv[3]);
    const char* only = argc == 3 && std::strcmp(argv[1], "--only") == 0 ? argv[2] : nullptr;
    if (argc > 1 && !only) {
        std::fprintf(stderr, "usage: decode_bench [--large | --only case | --once case path]\n");
        return 2;
    }
    const auto wanted = [only](const char* name) { return !only || std::strcmp(only, name) == 0; };
    bool ran = false;
    for (DecodeRoute route : {DecodeRoute::Payload, DecodeRoute::Envelope}) {
        const std::string suffix = route == DecodeRoute::Envelope ? "-response" : "-payload";
        if (wanted(("table" + suffix).c_str())) {
            benchLarge("table 100000x5", tablePayload(100000, 5), route);
            ran = true;
        }
        if (wanted(("list" + suffix).c_str())) {
            benchLarge("list 200000", listPayload(200000), route);
            ran = true;
        }
    }
    if (wanted("cells")) {
        benchReplacedCells();
        ran = true;
    }
    if (wanted("attributes")) {
        benchAttributes();
        ran = true;
    }
    if (wanted("hostile")) {
        benchHostileShapes();
        ran = true;
    }
    if (wanted("small")) {
        benchSmall();
        ran = true;
    }
    if (!ran) {
        std::fprintf(stderr, "decode_bench: no case named %s\n", only);
        return 2;
    }
    return 0;
}
