// Decoding with each of its allocations failing in turn, Xerces-C's own included: every
// run ends in an object tree, null, std::bad_alloc or Xerces-C's OutOfMemoryException,
// frees what it took (checked here for operator new, by the sanitizers and valgrind for
// the rest), writes exactly the parser's documented line where the parser ran out and
// nothing else, and leaves the Xerces-C platform's
// initialisation count where it found it.
#include "support/allocation/AllocationHooks.h"
#include "support/allocation/FailureRuns.h"

#include <vavezova/QVSerDesSoapData.h>

#include <qkhost/ObjectText.h>
#include <qkhost/QKObject.h>

#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <memory>
#include <new>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace test_support;

enum class Ending { Object, Null, BadAlloc, XercesOutOfMemory };

struct Outcome {
    Ending ending = Ending::Null;
    std::string tree;
};

struct DecodeCase {
    const char* name;
    std::string text;
    bool envelope;  // deserializeSoapData, else deserializeData
    bool compressed;
};

std::string exampleResponse(const char* name)
{
    std::ifstream in(std::string(VAVEZOVA_EXAMPLE_RESPONSES) + "/" + name, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string envelope(const std::string& carriers)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\"><soapenv:Body>"
           "<ns1:getXResponse xmlns:ns1=\"urn:x\">"
           + carriers + "</ns1:getXResponse></soapenv:Body></soapenv:Envelope>";
}

std::string nested(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i) text += "<list>";
    for (int i = 0; i < depth; ++i) text += "</list>";
    return text;
}

// Plain, compressed, cut-off and hostile inputs, each kind of payload object among them.
std::vector<DecodeCase> decodeCases()
{
    return {
        {"string", "<string>&lt;a&gt; &amp; &#65;</string>", false, false},
        {"list", "<list><string>a</string>text<other/><string>b</string></list>", false, false},
        {"map with library names",
         "<map><name>ZRM_QV_LibList</name><value><list><string>Lib A</string><string>Lib "
         "B</string></list></value>"
         "<name>Lib A</name><value>entry</value><name>ZRM_QV_LibName</name><value>My Lib</value></map>",
         false, false},
        {"tree",
         "<tree name=\"library\" a=\"1\"><tree name=\"Lib A\"><tree name=\"Keep Me\"/></tree>"
         "<object><map><name>k</name><value>v</value></map></object></tree>",
         false, false},
        {"table",
         "<table headerRows=\"1\" headerCols=\"2\"><row number=\"0\"><column number=\"3\">ZRM_QV_LibName"
         "</column><column number=\"1\">Lib A</column></row><row number=\"2\"><column number=\"0\">"
         "<list><string>x</string></list></column></row></table>",
         false, false},
        {"declared encoding", "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><string>\xE9t\xE9</string>",
         false, false},
        {"cut off", "<list><string>a</string><string>b", false, false},
        {"not xml", "not xml", false, false},
        {"document type", "<!DOCTYPE list [<!ENTITY e \"x\">]><list>&e;</list>", false, false},
        {"nested past the limit", nested(300), false, false},
        {"envelope, two payloads",
         envelope("<getXReturn>&lt;string&gt;one&lt;/string&gt;</getXReturn>"
                  "<getXReturn>&lt;list&gt;&lt;string&gt;two&lt;/string&gt;&lt;/list&gt;</getXReturn>"),
         true, false},
        {"envelope, example library catalogue", exampleResponse("library-catalog.xml"), true, false},
        {"envelope, example compressed table", exampleResponse("price-table.compressed.xml"), true, true},
        {"envelope, compressed without an archive", envelope("<getXReturn>not an archive</getXReturn>"), true,
         true},
        {"envelope cut off", envelope("<getXReturn>&lt;list/&gt;</getXReturn>").substr(0, 150), true, false},
    };
}

Outcome decodeOnce(const DecodeCase& c)
{
    QVSerDesSoapData serdes;
    Outcome outcome;
    try {
        std::unique_ptr<QKObject> object(c.envelope ? serdes.deserializeSoapData(c.text.c_str(), c.compressed)
                                                    : serdes.deserializeData(c.text.c_str(), c.compressed));
        AllocationExemption exempt;  // the rendering is the test's
        outcome.ending = object ? Ending::Object : Ending::Null;
        outcome.tree = renderObjectText(object.get());
    } catch (const std::bad_alloc&) {
        outcome.ending = Ending::BadAlloc;
    } catch (const xercesc::OutOfMemoryException&) {
        outcome.ending = Ending::XercesOutOfMemory;
    }
    return outcome;
}

// The platform is down once Terminate has matched every Initialize: Xerces-C then drops
// its memory manager.
bool xercesPlatformIsUp() { return xercesc::XMLPlatformUtils::fgMemoryManager != nullptr; }

// The one line that a parser writes when it runs out of memory, as the DOM path writes it:
// once, however deep inside another parse, and never for the library's own allocations.
const std::string kOutOfMemoryLine = "A fatal error occurred while parsing\n";

// What one run wrote to standard error: the bytes from..to of the captured output.
struct RunWriting {
    std::uint64_t n;
    Ending ending;
    bool failed;
    long from, to;
};

// Expects every run's lines to be exactly what its ending allows: none for a run without a
// failure, a tree, null or std::bad_alloc; for Xerces-C's OutOfMemoryException, the one
// line when a parse ran out (none when the parser could not even be made). Returns the
// runs that wrote the line.
int expectExactLines(const char* name, const std::string& written, const std::vector<RunWriting>& runs)
{
    int described = 0;
    for (const RunWriting& run : runs) {
        const std::string lines =
            written.substr(static_cast<size_t>(run.from), static_cast<size_t>(run.to - run.from));
        if (run.failed && run.ending == Ending::XercesOutOfMemory && lines == kOutOfMemoryLine) {
            ++described;
            continue;
        }
        EXPECT_EQ(lines, "") << name << ", run " << run.n << " (ending " << static_cast<int>(run.ending)
                             << ")";
    }
    return described;
}

struct Tally {
    int objects = 0, nulls = 0, badAllocs = 0, xercesOutOfMemory = 0;

    void add(Ending ending)
    {
        switch (ending) {
        case Ending::Object: ++objects; break;
        case Ending::Null: ++nulls; break;
        case Ending::BadAlloc: ++badAllocs; break;
        case Ending::XercesOutOfMemory: ++xercesOutOfMemory; break;
        }
    }
};

// Fails each allocation of the case in turn. With hostHoldsPlatform the host keeps Xerces-C
// initialised around the runs (the platform's count is checked once, at the end); without,
// every run brings it up and down and must leave it down.
// spared and maxRuns as failEachAllocationInTurn takes them.
void runCase(const DecodeCase& c, bool hostHoldsPlatform, std::uint64_t spared = 0,
             std::uint64_t maxRuns = 100000)
{
    if (hostHoldsPlatform) xercesc::XMLPlatformUtils::Initialize();
    decodeOnce(c);  // Xerces-C's lazily made data is made before anything is counted
    Outcome reference;
    Outcome last;
    Tally tally;
    std::vector<RunWriting> writings;
    writings.reserve(static_cast<size_t>(std::min<std::uint64_t>(maxRuns, 200000)) + 1);
    testing::internal::CaptureStderr();
    long writtenUpTo = std::ftell(stderr);
    const FailureRuns runs =
        failEachAllocationInTurn([&] { last = decodeOnce(c); },
                                 [&](std::uint64_t n, bool failed) {
                                     if (n == 0) reference = last;
                                     const long at = std::ftell(stderr);
                                     writings.push_back({n, last.ending, failed, writtenUpTo, at});
                                     writtenUpTo = at;
                                     if (!failed) {
                                         EXPECT_EQ(last.ending, reference.ending) << c.name << ", run " << n;
                                         EXPECT_EQ(last.tree, reference.tree) << c.name << ", run " << n;
                                     } else {
                                         tally.add(last.ending);
                                     }
                                     if (!hostHoldsPlatform) {
                                         EXPECT_FALSE(xercesPlatformIsUp())
                                             << c.name << ": left up after run " << n;
                                     }
                                 },
                                 spared, maxRuns);
    const std::string written = testing::internal::GetCapturedStderr();
    const int described = expectExactLines(c.name, written, writings);
    if (hostHoldsPlatform) {
        xercesc::XMLPlatformUtils::Terminate();
        EXPECT_FALSE(xercesPlatformIsUp()) << c.name << ": a run left the platform's count raised";
    }
    EXPECT_TRUE(runs.leaving.empty()) << c.name << ": left allocated after " << runs.leaving.size()
                                      << " runs, first " << (runs.leaving.empty() ? 0 : runs.leaving.front());
    EXPECT_GT(runs.allocations, 0u) << c.name << ": the allocation hooks are not in place";
    // Both exceptions reach the caller: ours when a host object cannot be made (or the
    // base64 buffer), Xerces-C's when the parser runs out.
    EXPECT_GT(tally.badAllocs, 0) << c.name;
    EXPECT_GT(tally.xercesOutOfMemory, 0) << c.name;
    EXPECT_GT(described, 0) << c.name << ": no run described the parser's running out of memory";
    std::printf(
        "%-44s %6llu allocations, %llu failed in turn: %d trees, %d nulls, %d bad_alloc, %d OutOfMemory "
        "(%d described)\n",
        c.name, static_cast<unsigned long long>(runs.allocations), static_cast<unsigned long long>(runs.runs),
        tally.objects, tally.nulls, tally.badAllocs, tally.xercesOutOfMemory, described);
}

TEST(DecodeAllocationFailure, EveryAllocationWhileTheHostHoldsXerces)
{
    for (const DecodeCase& c : decodeCases()) runCase(c, true);
}

// Each run brings the platform up and down itself. The allocations of Xerces-C's own
// Initialize, which come first, and of its Terminate, which come last, are spared: when
// one of them fails, Xerces-C 3.2 ends the process through its panic handler, leaves a
// platform that it can neither take down nor bring up again, or throws from Terminate,
// whatever its caller does.
TEST(DecodeAllocationFailure, EveryAllocationBetweenXercesUpAndDownWhileEachCallBringsItUp)
{
    xercesc::XMLPlatformUtils::Initialize();  // the first one also makes what outlives Terminate
    xercesc::XMLPlatformUtils::Terminate();
    const std::uint64_t beforeUp = allocationCount();
    xercesc::XMLPlatformUtils::Initialize();
    const std::uint64_t beforeDown = allocationCount();
    xercesc::XMLPlatformUtils::Terminate();
    const std::uint64_t bringingUp = beforeDown - beforeUp;
    const std::uint64_t takingDown = allocationCount() - beforeDown;
    const DecodeCase c{"envelope bringing Xerces-C up", envelope("<getXReturn>&lt;list/&gt;</getXReturn>"),
                       true, false};
    const std::uint64_t before = allocationCount();
    decodeOnce(c);
    const std::uint64_t between = allocationCount() - before - bringingUp - takingDown;
    runCase(c, false, bringingUp, between);
    std::printf("(Xerces-C's Initialize: %llu allocations, its Terminate: %llu, both spared)\n",
                static_cast<unsigned long long>(bringingUp), static_cast<unsigned long long>(takingDown));
}

}  // namespace
