// What reaches the listener for each way a transfer can end, through the manager and the
// real libcurl against the loopback server process: a completed transfer delivers its body
// (also for an HTTP error status, and when the body ends with the connection), a transfer
// cut short delivers null, and a URL of any scheme but http or https delivers null without
// any access.
#include "support/LoopbackConnectionCounter.h"
#include "support/LoopbackServerProcess.h"
#include "support/ManagerProbe.h"
#include "support/RecordingListener.h"

#include <vavezova/QVHttpRequestManager.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

using test_support::Delivery;
using test_support::RecordingListener;

namespace {

const std::string kBody(3000, 'b');

// Sends one request with text to url through a manager and returns its delivery.
Delivery deliverOne(const std::string& url, const std::string& text)
{
    RecordingListener listener;
    QVHttpRequestManager manager(url.c_str(), &listener);
    manager.sendRequest(4, text.c_str());
    EXPECT_TRUE(listener.waitForCount(1, 20000)) << url;
    EXPECT_TRUE(test_support::waitForWorkersToEnd(manager));
    const std::vector<Delivery> deliveries = listener.deliveries();
    return deliveries.empty() ? Delivery{0, false, "nothing delivered"} : deliveries.at(0);
}

// A file of the test's own, removed again with the object.
struct TemporaryFile {
    explicit TemporaryFile(const std::string& text)
        : path(std::filesystem::temp_directory_path() / "vavezova-outcome-test.xml")
    {
        std::ofstream(path, std::ios::binary) << text;
    }
    ~TemporaryFile() { std::filesystem::remove(path); }
    // file:///tmp/... here, file:///C:/... on Windows.
    std::string url() const
    {
        const std::string generic = path.generic_string();
        return "file://" + std::string(generic.front() == '/' ? "" : "/") + generic;
    }
    const std::filesystem::path path;
};

}  // namespace

class TransferOutcome : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.available()) << "no loopback server process"; }
    test_support::LoopbackServerProcess server;
};

TEST_F(TransferOutcome, ACompletedTransferDeliversItsBodyAndOneCutShortDeliversNull)
{
    struct Case {
        const char* reply;
        bool null;
    } cases[] = {
        {"echo", false},  {"status/500", false},  // an error status with its body is a completed transfer
        {"close", false},                         // no Content-Length: the connection's end ends the body
        {"cut", true},                            // closed half-way through the announced Content-Length
        {"nobody", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reply);
        const Delivery delivery = deliverOne(server.url(c.reply), kBody);
        EXPECT_EQ(delivery.id, 4);
        EXPECT_EQ(delivery.null, c.null);
        EXPECT_EQ(delivery.text, c.null ? "" : kBody);
    }
}

TEST_F(TransferOutcome, OnlyHttpAndHttpsAreSpoken)
{
    LoopbackConnectionCounter counter;
    const std::string httpUrl = counter.url("/outcome");  // http://127.0.0.1:<port>/...
    const std::string rest = httpUrl.substr(httpUrl.find("://"));
    for (const char* scheme :
         {"ftp", "dict", "gopher", "telnet", "imap", "smtp", "ldap", "rtsp", "tftp", "ws"}) {
        SCOPED_TRACE(scheme);
        const Delivery delivery = deliverOne(scheme + rest, "<q/>");
        EXPECT_EQ(delivery.id, 4);
        EXPECT_TRUE(delivery.null);
    }
    EXPECT_EQ(counter.connections(), 0);

    const TemporaryFile file("<local>secret</local>");
    const Delivery local = deliverOne(file.url(), "<q/>");
    EXPECT_TRUE(local.null) << local.text;
    // A redirect to it is not followed: the redirect's own body is the response.
    const Delivery moved = deliverOne(server.url("moved"), file.url());
    EXPECT_EQ(moved.text, file.url());

    // The scheme is matched in any case; a name without one is taken as http.
    const std::string echo = server.url("echo");
    EXPECT_EQ(deliverOne("HTTP" + echo.substr(echo.find("://")), "<up/>").text, "<up/>");
    EXPECT_EQ(deliverOne(echo.substr(echo.find("://") + 3), "<bare/>").text, "<bare/>");
}
