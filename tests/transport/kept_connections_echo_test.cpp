// A manager that keeps its connections, against the tests' own echo servers
// (tests/support/https_echo_server.py), over http and https: on Linux with OpenSSL, in the
// Windows build under wine with Schannel. The server counts the connections it accepted
// under each tag and, over TLS, the handshakes that resumed an earlier session.
#include "support/KeptConnections.h"
#include "support/RecordingListener.h"
#include "support/TestEnvironment.h"
#include "support/UnderWine.h"

#include <vavezova/QVConnectionSettings.h>
#include <vavezova/QVHttpRequestManager.h>

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using test_support::Delivery;
using test_support::environment;
using test_support::expectEchoes;
using test_support::keeping;
using test_support::kSchannel;
using test_support::RecordingListener;
using test_support::sendInTurn;
using test_support::someTexts;

namespace {

struct Counts {
    int connections = -1;
    int resumed = -1;
};

// One of the echo servers, and the requests of this program's tags on it.
class EchoServer {
public:
    explicit EchoServer(bool tls)
        : mBase(environment(tls ? "VAVEZOVA_TEST_HTTPS_URL" : "VAVEZOVA_TEST_HTTP_URL")),
          mCaFile(tls ? environment("VAVEZOVA_TEST_HTTPS_CA_FILE") : "")
    {
    }

    bool available() const { return !mBase.empty(); }
    // The URL whose reply path chooses, with a tag no other URL of this program has.
    std::string url(const std::string& path)
    {
        mTag = "t" + std::to_string(++sTags);
        return mBase + path + "/" + mTag;
    }
    // With a CA file over TLS: the server's certificate is in no trust store, and wine's
    // Schannel checks none without one.
    QVConnectionSettings settings(bool keep) const
    {
        return keeping(keep, mCaFile.empty() ? nullptr : mCaFile.c_str());
    }

    // The connections of the last url()'s tag, asked on a connection of its own.
    Counts counts() const
    {
        RecordingListener listener;
        QVHttpRequestManager manager((mBase + "/count/" + mTag).c_str(), &listener);
        manager.setConnectionSettings(settings(false));
        manager.sendRequest(0, "");
        Counts counts;
        if (listener.waitForCount(1, test_support::kKeptWaitMs)) {
            std::istringstream(listener.deliveries().at(0).text) >> counts.connections >> counts.resumed;
        }
        return counts;
    }

private:
    static int sTags;
    std::string mBase;
    std::string mCaFile;
    std::string mTag;
};

int EchoServer::sTags = 0;

struct Scheme {
    const char* name;
    bool tls;
};

const Scheme kSchemes[] = {{"http", false}, {"https", true}};

struct ServerKind {
    const char* name;
    const char* path;
    bool oneConnectionForAll;  // with reuse on
};

const ServerKind kServerKinds[] = {
    {"HTTP/1.1 with Content-Length", "/kept", true},
    {"HTTP/1.1 chunked", "/kept-chunked", true},
    {"HTTP/1.1 Connection: close", "/kept-close", false},
    {"HTTP/1.0, closing after each response", "/soap", false},
};

}  // namespace

TEST(KeptConnectionsToEchoServers, EveryKindOfServerGivesTheSameBodiesWithAndWithoutReuse)
{
    const std::vector<std::string> texts = someTexts();
    for (const Scheme& scheme : kSchemes) {
        EchoServer server(scheme.tls);
        ASSERT_TRUE(server.available()) << "not run beside the echo servers";
        for (const ServerKind& kind : kServerKinds) {
            for (const bool keep : {false, true}) {
                SCOPED_TRACE(std::string(scheme.name) + ", " + kind.name
                             + (keep ? ", reuse on" : ", reuse off"));
                RecordingListener listener;
                QVHttpRequestManager manager(server.url(kind.path).c_str(), &listener);
                ASSERT_TRUE(manager.setConnectionSettings(server.settings(keep)));
                expectEchoes(sendInTurn(manager, listener, texts), texts);
                const bool one = keep && kind.oneConnectionForAll;
                EXPECT_EQ(server.counts().connections, one ? 1 : static_cast<int>(texts.size()));
            }
        }
    }
}

TEST(KeptConnectionsToEchoServers, AHundredRequestsInTurnTakeOneConnectionWithReuseAndAHundredWithout)
{
    const std::vector<std::string> texts(100, "<ping/>");
    for (const Scheme& scheme : kSchemes) {
        EchoServer server(scheme.tls);
        for (const bool keep : {true, false}) {
            SCOPED_TRACE(std::string(scheme.name) + (keep ? ", reuse on" : ", reuse off"));
            RecordingListener listener;
            QVHttpRequestManager manager(server.url("/kept").c_str(), &listener);
            manager.setConnectionSettings(server.settings(keep));
            expectEchoes(sendInTurn(manager, listener, texts), texts);
            EXPECT_EQ(server.counts().connections, keep ? 1 : 100);
        }
    }
}

// The interrupted transfer's connection still carries the rest of its body: were it handed
// on, the next request would read that instead of its own response.
TEST(KeptConnectionsToEchoServers, AfterAnInterruptMidBodyTheNextRequestGetsItsWholeResponse)
{
    for (const Scheme& scheme : kSchemes) {
        SCOPED_TRACE(scheme.name);
        EchoServer server(scheme.tls);
        RecordingListener listener;
        QVHttpRequestManager manager(server.url("/kept-slow").c_str(), &listener);
        manager.setConnectionSettings(server.settings(true));
        const std::vector<Delivery> deliveries =
            test_support::interruptMidBodyThenSendAnother(manager, listener, [&] {
                for (int i = 0; i < 2000 && server.counts().connections < 1; ++i) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                }
                return server.counts().connections == 1;
            });
        ASSERT_EQ(deliveries.size(), 1u);
        EXPECT_EQ(deliveries[0].id, 2);
        EXPECT_EQ(deliveries[0].text, "<next/>");
        EXPECT_EQ(server.counts().connections, 2);
    }
}

// A server that closes after each response makes every request a fresh connection; with
// reuse on, the manager's requests share the TLS sessions their handshakes left, which
// OpenSSL resumes (TLS 1.3 here). wine's Schannel (TLS 1.2 here) offers none to resume,
// whether or not the server ended the last one with close_notify: under wine only a kept
// connection saves the handshake.
TEST(KeptConnectionsToEchoServers, WhichFreshConnectionsResumeTheTlsSession)
{
    struct Ending {
        const char* name;
        const char* path;
    };
    const Ending endings[] = {{"without close_notify", "/soap"}, {"with close_notify", "/notify"}};
    const std::vector<std::string> texts(5, "<tls/>");
    for (const Ending& ending : endings) {
        for (const bool keep : {true, false}) {
            SCOPED_TRACE(std::string(ending.name) + (keep ? ", reuse on" : ", reuse off"));
            EchoServer server(true);
            RecordingListener listener;
            QVHttpRequestManager manager(server.url(ending.path).c_str(), &listener);
            manager.setConnectionSettings(server.settings(keep));
            expectEchoes(sendInTurn(manager, listener, texts), texts);
            const Counts counts = server.counts();
            EXPECT_EQ(counts.connections, 5);
            // Windows' own Schannel, with a session cache of its own, is not measured.
            if (!kSchannel || test_support::underWine()) {
                EXPECT_EQ(counts.resumed, keep && !kSchannel ? 4 : 0);
            }
        }
    }
}
