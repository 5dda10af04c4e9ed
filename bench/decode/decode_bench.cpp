// Decoding speed and memory against the floor that Xerces-C itself sets.
//
// For a table payload and a list payload of about 20 MB each: deserializeData against a
// plain Xerces-C parse of the same text that walks the DOM and transcodes every text,
// and deserializeSoapData of the payload inside an envelope against the same work done
// directly. Then a 2 KB response decoded 10,000 times, with and without the host keeping
// Xerces-C initialised. Prints MB/s, ratios and the peak heap growth of each (a Release
// build gives the figures that count).
#include "support/allocation/AllocationHooks.h"

#include <vavezova/QVSerDesSoapData.h>

#include <qkhost/QKObject.h>

#include <xercesc/dom/DOMDocument.hpp>
#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/dom/DOMNode.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLString.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace xercesc;
using test_support::heapInUse;
using test_support::heapPeak;
using test_support::resetHeapPeak;

namespace {

struct Measure {
    double seconds = 1e30;
    size_t peakGrowth = 0;
};

void runOnce(const std::function<void()>& run, Measure& into)
{
    resetHeapPeak();
    const size_t before = heapInUse();
    const auto start = std::chrono::steady_clock::now();
    run();
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    into.seconds = std::min(into.seconds, took.count());
    into.peakGrowth = std::max(into.peakGrowth, heapPeak() - before);
}

// Ours and the floor, run in turn three times each so that a busy machine slows both
// alike; the best time and the highest peak heap growth of each.
std::pair<Measure, Measure> measurePair(const std::function<void()>& ours, const std::function<void()>& floor)
{
    std::pair<Measure, Measure> result;
    for (int i = 0; i < 3; ++i) {
        runOnce(ours, result.first);
        runOnce(floor, result.second);
    }
    return result;
}

std::string tablePayload(int rows, int cols)
{
    std::string text = "<table headerRows=\"1\" headerCols=\"1\" cols=\"" + std::to_string(cols) + "\">";
    for (int r = 0; r < rows; ++r) {
        text += "<row number=\"" + std::to_string(r) + "\">";
        for (int c = 0; c < cols; ++c)
            text += "<column number=\"" + std::to_string(c) + "\">v" + std::to_string(r) + "." + std::to_string(c)
                + "</column>";
        text += "</row>";
    }
    return text + "</table>";
}

std::string listPayload(int count)
{
    std::string text = "<list>";
    for (int i = 0; i < count; ++i)
        text += "<string>list entry number " + std::to_string(i)
            + " with some ordinary text, as services send it: Zürich</string>";
    return text + "</list>";
}

std::string escaped(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    for (char c : text) {
        if (c == '<') out += "&lt;";
        else if (c == '>') out += "&gt;";
        else if (c == '&') out += "&amp;";
        else if (c == '"') out += "&quot;";
        else out += c;
    }
    return out;
}

std::string envelope(const std::string& payload)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><soapenv:Envelope "
           "xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\"><soapenv:Body>"
           "<ns1:getDataResponse xmlns:ns1=\"urn:bench\"><getDataReturn>" + escaped(payload)
        + "</getDataReturn></ns1:getDataResponse></soapenv:Body></soapenv:Envelope>";
}

// The floor: a Xerces-C DOM parse of text, held until done is called on it.
void plainParse(const char* text, const XMLCh* encoding, const std::function<void(DOMDocument*)>& done)
{
    XMLPlatformUtils::Initialize();
    {
        XercesDOMParser parser;
        parser.setValidationScheme(XercesDOMParser::Val_Never);
        parser.setDoNamespaces(false);
        MemBufInputSource source(reinterpret_cast<const XMLByte*>(text), std::strlen(text), "", false);
        if (encoding) source.setEncoding(encoding);
        parser.parse(source);
        done(parser.getDocument());
    }
    XMLPlatformUtils::Terminate();
}

// Walks the tree under node without recursion, transcoding every text.
size_t walkTranscoding(DOMNode* node)
{
    size_t bytes = 0;
    std::vector<DOMNode*> pending{node};
    while (!pending.empty()) {
        DOMNode* current = pending.back();
        pending.pop_back();
        if (current->getNodeType() == DOMNode::TEXT_NODE) {
            char* text = XMLString::transcode(current->getNodeValue());
            bytes += std::strlen(text);
            XMLString::release(&text);
        }
        for (DOMNode* child = current->getLastChild(); child; child = child->getPreviousSibling())
            pending.push_back(child);
    }
    return bytes;
}

void floorPayload(const char* text)
{
    plainParse(text, nullptr, [](DOMDocument* document) { walkTranscoding(document->getDocumentElement()); });
}

void floorEnvelope(const char* text)
{
    plainParse(text, nullptr, [](DOMDocument* document) {
        DOMNode* carrier = document->getDocumentElement()->getFirstChild()->getFirstChild()->getFirstChild();
        char* payload = XMLString::transcode(carrier->getFirstChild()->getNodeValue());
        plainParse(payload, u"UTF-8",
                   [](DOMDocument* inner) { walkTranscoding(inner->getDocumentElement()); });
        XMLString::release(&payload);
    });
}

void decodeWith(const std::function<QKObject*(QVSerDesSoapData&)>& decode)
{
    QVSerDesSoapData serdes;
    std::unique_ptr<QKObject> object(decode(serdes));
    if (!object) std::printf("  (decoding gave null)\n");
}

void report(const char* what, size_t bytes, const std::pair<Measure, Measure>& measured)
{
    const Measure& ours = measured.first;
    const Measure& floor = measured.second;
    const double mb = static_cast<double>(bytes) / 1e6;
    std::printf("%-22s %6.1f MB  ours %6.1f MB/s  floor %6.1f MB/s  time ratio %.2f  "
                "peak heap ours %7.1f MB  floor %7.1f MB  ratio %.2f\n",
                what, mb, mb / ours.seconds, mb / floor.seconds, ours.seconds / floor.seconds,
                static_cast<double>(ours.peakGrowth) / 1e6, static_cast<double>(floor.peakGrowth) / 1e6,
                static_cast<double>(ours.peakGrowth) / static_cast<double>(floor.peakGrowth));
}

void benchLarge(const char* name, const std::string& payload)
{
    const std::string response = envelope(payload);
    report((std::string(name) + " deserializeData").c_str(), payload.size(),
           measurePair([&] {
               decodeWith([&](QVSerDesSoapData& s) { return s.deserializeData(payload.c_str(), false); });
           }, [&] { floorPayload(payload.c_str()); }));
    report((std::string(name) + " deserializeSoapData").c_str(), response.size(),
           measurePair([&] {
               decodeWith([&](QVSerDesSoapData& s) { return s.deserializeSoapData(response.c_str(), false); });
           }, [&] { floorEnvelope(response.c_str()); }));
}

void benchSmall()
{
    std::string payload, response;
    for (int i = 0; response.size() < 2048; ++i) {
        payload += "<name>key " + std::to_string(i) + "</name><value>value " + std::to_string(i) + "</value>";
        response = envelope("<map>" + payload + "</map>");
    }
    constexpr int kCalls = 10000;
    auto run = [&] {
        QVSerDesSoapData serdes;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kCalls; ++i) delete serdes.deserializeSoapData(response.c_str(), false);
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        return took.count() * 1e3 / kCalls;
    };
    const double alone = run();
    XMLPlatformUtils::Initialize();
    const double kept = run();
    XMLPlatformUtils::Terminate();
    std::printf("%zu-byte response x %d: %.3f ms per call when each call brings Xerces-C up and down, "
                "%.3f ms when the host keeps it initialised (%.1f times faster)\n",
                response.size(), kCalls, alone, kept, alone / kept);
}

} // namespace

int main()
{
    benchLarge("table 100000x5", tablePayload(100000, 5));
    benchLarge("list 200000", listPayload(200000));
    benchSmall();
    return 0;
}
