/*
 * Learns what the server process received by reading the log file that belongs to this object's
 * tag. The constructor takes the tag and finds the port and the log path in the state folder.
 * Nothing is cached: requests() and hangUps() parse the whole log on each call, and the wait
 * methods repeat those calls until the count is reached or time runs out.
 */
#include "support/LoopbackServerProcess.h"

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <thread>

namespace test_support {
namespace {

// A tag that no other object, in this program or another one running at the same time,
// takes.
std::string newTag()
{
    std::random_device random;
    std::ostringstream tag;
    tag << "t" << std::hex << random() << random();
    return tag.str();
}

// One record of the log: its kind ("request", "hangup") and its bytes.
struct Record {
    std::string kind;
    std::string data;
};

// Each record is a line with a kind and a byte count, followed by that many bytes. In "request
// 5\nhello" the line ends at index 9, the data is the 5 bytes from index 10, and the next record
// starts at 15. The count, not a separator, ends the data, so it may contain line breaks. A file
// that cannot be opened gives no records.
std::vector<Record> readLog(const std::string& file)
{
    std::ifstream in(file, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<Record> records;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t lineEnd = text.find('\n', at);
        // A line without its end is still being written; a later call reads it again from the
        // start.
        if (lineEnd == std::string::npos) break;
        std::istringstream line(text.substr(at, lineEnd - at));
        Record record;
        std::size_t length = 0;
        line >> record.kind >> length;
        if (lineEnd + 1 + length > text.size()) break;  // still being written
        record.data = text.substr(lineEnd + 1, length);
        records.push_back(record);
        at = lineEnd + 1 + length;
    }
    return records;
}

// Tries done before looking at the clock, so a condition that already holds succeeds even with a
// timeout of 0.
template <class Done>
bool waitUntil(int timeoutMs, Done done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace

LoopbackServerProcess::LoopbackServerProcess() : mTag(newTag())
{
    const char* state = std::getenv("VAVEZOVA_LOOPBACK_SERVER");
    if (!state) return;
    std::ifstream port(std::string(state) + "/port");
    // A missing or unreadable port file leaves 0, which available() reports as no server.
    if (!(port >> mPort)) mPort = 0;
    mLogFile = std::string(state) + "/log/" + mTag;
}

std::string LoopbackServerProcess::url(const std::string& reply) const
{
    return "http://127.0.0.1:" + std::to_string(mPort) + "/" + mTag + "/" + reply;
}

std::vector<RecordedRequest> LoopbackServerProcess::requests() const
{
    std::vector<RecordedRequest> requests;
    for (const Record& record : readLog(mLogFile)) {
        if (record.kind != "request") continue;
        // Without a blank line the whole record counts as the head and the body is empty.
        const std::size_t headEnd = record.data.find("\r\n\r\n");
        requests.push_back(
            RecordedRequest::fromHead(record.data.substr(0, headEnd),
                                      headEnd == std::string::npos ? "" : record.data.substr(headEnd + 4)));
    }
    return requests;
}

bool LoopbackServerProcess::waitForRequests(std::size_t count, int timeoutMs) const
{
    return waitUntil(timeoutMs, [&] { return requests().size() >= count; });
}

int LoopbackServerProcess::hangUps() const
{
    int count = 0;
    for (const Record& record : readLog(mLogFile)) count += record.kind == "hangup";
    return count;
}

bool LoopbackServerProcess::waitForHangUps(int count, int timeoutMs) const
{
    return waitUntil(timeoutMs, [&] { return hangUps() >= count; });
}

}  // namespace test_support
