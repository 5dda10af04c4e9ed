// QVCurlTransport with the real libcurl against the loopback server.
#include "support/LoopbackHttpServer.h"
#include "transport/QVCurlTransport.h"

#include <curl/curl.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <thread>

using test_support::LoopbackHttpServer;
using test_support::RecordedRequest;
using test_support::Reply;

namespace {

// The outcome of one perform: its result code and the text gathered (or null).
struct Outcome {
    int code;
    bool null;
    std::string text;
};

Outcome performOn(QVCurlTransport& transport, const char* postText)
{
    char* response = nullptr;
    const int code = transport.perform(postText, &response);
    // Copied before the free below. The flag keeps a null answer apart from an empty text.
    Outcome outcome{code, response == nullptr, response ? response : ""};
    std::free(response);
    return outcome;
}

}  // namespace

TEST(CurlTransportUrl, BuiltFromHostPortAndPath)
{
    struct Case {
        const char* host;
        const char* port;
        const char* path;
        const char* url;
    } cases[] = {
        {"127.0.0.1", "8080", "/soap", "http://127.0.0.1:8080/soap"},
        {"127.0.0.1", nullptr, "/soap", "http://127.0.0.1/soap"},
        {"127.0.0.1", "8080", nullptr, "http://127.0.0.1:8080"},
        {nullptr, "9090", "/ignored", "http://127.0.0.1:1/kept"},
    };
    // A null port or path drops its part together with the colon or slash; a null host keeps the
    // whole earlier URL, so 9090 and /ignored leave no trace.
    for (const Case& c : cases) {
        QVCurlTransport transport("http://127.0.0.1:1/kept");
        transport.setUrl(c.host, c.port, c.path);
        EXPECT_EQ(transport.url(), c.url);
    }
}

// Null and empty differ: null leaves the URL as it was, while "" replaces it and leaves nothing to
// send to, which perform answers with a result code and no response.
TEST(CurlTransportUrl, NullKeepsAndEmptyClears)
{
    QVCurlTransport transport(nullptr);
    EXPECT_EQ(transport.url(), "");
    transport.setUrl("http://127.0.0.1:1/a");
    transport.setUrl(static_cast<const char*>(nullptr));
    EXPECT_EQ(transport.url(), "http://127.0.0.1:1/a");
    transport.setUrl("");
    EXPECT_EQ(transport.url(), "");

    QVCurlTransport empty("");
    const Outcome outcome = performOn(empty, "x");
    EXPECT_EQ(outcome.code, CURLE_URL_MALFORMAT);
    EXPECT_TRUE(outcome.null);
}

TEST(CurlTransport, PostsHttp10WithTheSoapActionHeader)
{
    LoopbackHttpServer server;
    QVCurlTransport transport(server.url("/service").c_str());
    for (int i = 0; i < 50; ++i)
        transport.setUrl(server.url("/service").c_str());  // header lists replaced, none leaked
    const std::string text(5000, 'q');
    const Outcome outcome = performOn(transport, text.c_str());
    EXPECT_EQ(outcome.code, CURLE_OK);
    EXPECT_EQ(outcome.text, text);

    // at(0) throws if no request arrived, which fails the test instead of reading past the end.
    const RecordedRequest request = server.requests().at(0);
    EXPECT_EQ(request.requestLine, "POST /service HTTP/1.0");
    EXPECT_EQ(request.header("SOAPAction"), "\"\"");
    EXPECT_EQ(request.header("Content-Length"), "5000");
    EXPECT_EQ(request.body, text);
    // header() gives "" for a missing header, so this checks that the 5000-byte body goes out
    // without asking the server for leave first.
    EXPECT_EQ(request.header("Expect"), "");
}

TEST(CurlTransport, GathersEveryKindOfAnswer)
{
    const std::string big = std::string(40000, 'z') + "end";
    struct Case {
        const char* name;
        Reply reply;
        bool null;
        std::string text;
    } cases[] = {
        {"pieces", Reply::inPieces(big, 7, 10), false, big},
        {"trickle", Reply::trickle("<slow/>", 10), false, "<slow/>"},
        {"no body", Reply::noBody(), true, ""},
        {"server error", Reply::status(500, "<fault>boom</fault>"), false, "<fault>boom</fault>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // c is held by reference; it outlives the server, which ends with each pass of the loop.
        LoopbackHttpServer server([&c](const RecordedRequest&) { return c.reply; });
        QVCurlTransport transport(server.url().c_str());
        const Outcome outcome = performOn(transport, "<q/>");
        // The code tells how the transfer went, not the HTTP status: a 500 is CURLE_OK and its
        // body is delivered. An answer without a body gives null, not an empty text.
        EXPECT_EQ(outcome.code, CURLE_OK);
        EXPECT_EQ(outcome.null, c.null);
        EXPECT_EQ(outcome.text, c.text);
    }
}

TEST(CurlTransport, RefusedConnectionIsAResultCode)
{
    const std::string url = "http://127.0.0.1:" + std::to_string(test_support::closedLoopbackPort()) + "/";
    QVCurlTransport transport(url.c_str());
    const Outcome outcome = performOn(transport, "<q/>");
    EXPECT_EQ(outcome.code, CURLE_COULDNT_CONNECT);
    EXPECT_TRUE(outcome.null);
}

TEST(CurlTransport, AbortBeforePerformStopsAtTheFirstProgressCall)
{
    LoopbackHttpServer server;
    QVCurlTransport transport(server.url().c_str());
    // The abort has to be remembered until perform runs. libcurl returns CURLE_ABORTED_BY_CALLBACK
    // when its progress callback returns non-zero.
    transport.abort();
    const Outcome outcome = performOn(transport, "<q/>");
    EXPECT_EQ(outcome.code, CURLE_ABORTED_BY_CALLBACK);
    EXPECT_TRUE(outcome.null);
}

TEST(CurlTransport, AbortFromAnotherThreadEndsASilentTransfer)
{
    LoopbackHttpServer server([](const RecordedRequest&) { return Reply::silent(); });
    QVCurlTransport transport(server.url().c_str());
    std::thread aborter([&] {
        // Waits for the server to have the request, so that the abort meets a transfer under way.
        // The result is not used: abort follows either way.
        server.waitForRequests(1, 20000);
        transport.abort();
    });
    const Outcome outcome = performOn(transport, "<q/>");
    // Joined before the checks, as the thread uses server and transport by reference and a
    // joinable std::thread ends the program when destroyed.
    aborter.join();
    EXPECT_EQ(outcome.code, CURLE_ABORTED_BY_CALLBACK);
    EXPECT_TRUE(outcome.null);
}

TEST(CurlTransport, AbortDuringATrickleKeepsWhatArrived)
{
    LoopbackHttpServer server(
        [](const RecordedRequest&) { return Reply::trickle(std::string(400, 't'), 10); });
    QVCurlTransport transport(server.url().c_str());
    std::thread aborter([&] {
        server.waitForRequests(1, 20000);
        // Lets part of the reply arrive first, so that there is something to keep.
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        transport.abort();
    });
    const Outcome outcome = performOn(transport, "<q/>");
    aborter.join();
    EXPECT_EQ(outcome.code, CURLE_ABORTED_BY_CALLBACK);
    // Fewer than 400 letters show that the abort cut the reply; the next check shows that what did
    // arrive is unaltered.
    EXPECT_LT(outcome.text.size(), 400u);
    EXPECT_EQ(outcome.text, std::string(outcome.text.size(), 't'));
}
