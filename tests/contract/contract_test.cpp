// The library built against a host library of its own (tests/contract/host), written from
// the list of operations that the library may call and nothing else: decoding gives the
// trees that the stand-in's build gives, the timed wait's message reaches that host's
// callback, and requests run and are interrupted.
#include <vavezova/QVHttpRequestManager.h>
#include <vavezova/QVResponseListener.h>
#include <vavezova/QVSerDesSoapData.h>
#include <vavezova/QVTimedWait.h>

#include "support/LoopbackHttpServer.h"

#include <qkhost/HostText.h>
#include <qkhost/QKObject.h>
#include <qkhost/VAZAVUtil.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string fileText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

struct DecodeCase {
    std::string name, route, compressed, text, tree;
};

// The cases written by write_cases in the stand-in's build (five length-prefixed fields).
std::vector<DecodeCase> readCases(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::vector<DecodeCase> cases;
    const auto field = [&in](std::string& bytes) {
        size_t length = 0;
        if (!(in >> length) || in.get() != '\n') return false;
        bytes.resize(length);
        in.read(&bytes[0], static_cast<std::streamsize>(length));
        return in.gcount() == static_cast<std::streamsize>(length) && in.get() == '\n';
    };
    for (DecodeCase c; field(c.name);) {
        if (!field(c.route) || !field(c.compressed) || !field(c.text) || !field(c.tree)) {
            ADD_FAILURE() << "a case cut short in " << path << " after " << cases.size();
            break;
        }
        cases.push_back(c);
    }
    return cases;
}

std::string decodedText(const DecodeCase& c)
{
    QVSerDesSoapData decoder;
    const bool compressed = c.compressed == "1";
    std::unique_ptr<QKObject> object(c.route == "E" ? decoder.deserializeSoapData(c.text.c_str(), compressed)
                                                    : decoder.deserializeData(c.text.c_str(), compressed));
    return hostText(object.get());
}

TEST(ContractHostTest, DifferentialInputsDecodeToTheStandInsTrees)
{
    const std::vector<DecodeCase> cases = readCases(VAVEZOVA_CONTRACT_CASES);
    ASSERT_GT(cases.size(), 100u) << VAVEZOVA_CONTRACT_CASES;
    size_t differing = 0, nonNull = 0;
    for (const DecodeCase& c : cases) {
        const std::string tree = decodedText(c);
        if (tree != "null\n") ++nonNull;
        if (tree == c.tree) continue;
        if (++differing <= 5)
            ADD_FAILURE() << c.name << " (" << c.route << ", compressed " << c.compressed << ")\nstand-in:\n"
                          << c.tree << "this host:\n"
                          << tree;
    }
    EXPECT_EQ(differing, 0u) << "of " << cases.size();
    EXPECT_GE(nonNull, 100u);  // the cases hold trees, not only nulls
}

// The host's message callback, as this host types it.
struct Message {
    std::string group;
    int number;
    bool hasArguments;
};
std::vector<Message> gMessages;
void recordMessage(char* group, int number, QKListString* args)
{
    gMessages.push_back({group ? group : "(null)", number, args != nullptr});
}

TEST(ContractHostTest, TimedWaitRunningOutReachesTheHostsCallback)
{
    gMessages.clear();
    VAZAVUtil::mShowMsgCallBack = &recordMessage;
    QVTimedWait wait;
    EXPECT_EQ(wait.wait(20), 0);
    VAZAVUtil::mShowMsgCallBack = nullptr;
    ASSERT_EQ(gMessages.size(), 1u);
    EXPECT_EQ(gMessages[0].group, "KTRVNH");
    EXPECT_EQ(gMessages[0].number, 50);
    EXPECT_FALSE(gMessages[0].hasArguments);
}

// Keeps each response's text (or its absence) by request id.
class Responses : public QVResponseListener {
public:
    void onResponse(int requestId, char* response) override
    {
        std::lock_guard<std::mutex> guard(mLock);
        mTexts.emplace_back(requestId, response ? std::optional<std::string>(response) : std::nullopt);
        mChanged.notify_all();
    }
    bool waitFor(size_t count, int timeoutMs)
    {
        std::unique_lock<std::mutex> guard(mLock);
        return mChanged.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                                 [&] { return mTexts.size() >= count; });
    }
    std::vector<std::pair<int, std::optional<std::string>>> texts()
    {
        std::lock_guard<std::mutex> guard(mLock);
        return mTexts;
    }

private:
    std::mutex mLock;
    std::condition_variable mChanged;
    std::vector<std::pair<int, std::optional<std::string>>> mTexts;
};

TEST(ContractHostTest, ARequestIsAnsweredAndDecodedIntoThisHostsObjects)
{
    const std::string fixtures = VAVEZOVA_SOURCE_DIR "/tests/soap/fixtures/";
    const std::string response = fileText(fixtures + "get_libraries_response.xml");
    ASSERT_FALSE(response.empty());
    test_support::LoopbackHttpServer server(
        [&](const test_support::RecordedRequest&) { return test_support::Reply::ok(response); });
    Responses responses;
    QVHttpRequestManager manager(server.url("/service").c_str(), &responses);
    manager.sendRequest(7, "<request/>");
    ASSERT_TRUE(responses.waitFor(1, 10000));
    const auto texts = responses.texts();
    ASSERT_EQ(texts[0].first, 7);
    ASSERT_TRUE(texts[0].second.has_value());
    QVSerDesSoapData decoder;
    std::unique_ptr<QKObject> tree(decoder.deserializeSoapData(texts[0].second->c_str(), false));
    EXPECT_EQ(hostText(tree.get()), fileText(fixtures + "get_libraries_response.txt"));
}

TEST(ContractHostTest, AnInterruptedRequestIsNeverAnswered)
{
    // The first request is held unanswered; a later one is answered at once.
    test_support::LoopbackHttpServer server([](const test_support::RecordedRequest& request) {
        return request.body == "<held/>" ? test_support::Reply::silent() : test_support::Reply::ok("done");
    });
    Responses responses;
    QVHttpRequestManager manager(server.url("/").c_str(), &responses);
    manager.sendRequest(3, "<held/>");
    ASSERT_TRUE(server.waitForRequests(1, 10000));
    manager.interrupt(3);
    server.releaseHeld();
    manager.sendRequest(4, "<answered/>");
    ASSERT_TRUE(responses.waitFor(1, 10000));
    EXPECT_FALSE(responses.waitFor(2, 300));
    const auto texts = responses.texts();
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0].first, 4);
    EXPECT_EQ(texts[0].second, std::optional<std::string>("done"));
}

}  // namespace
