// An https request through the library to the tests' own HTTPS echo server on 127.0.0.1
// (tests/support/https_echo_server.py runs the program beside it), whose certificate was
// made for the run and is in no trust store. The library sets no TLS option of its own, so
// what happens is the TLS back end's default: OpenSSL's libcurl on Linux and Windows' own
// Schannel refuse the certificate; wine's Schannel checks no server certificate at all, so
// under wine the body arrives. A server that speaks no TLS fails the handshake on each.
//
// A body with a Content-Length or in chunks is whole when it has all of it, however the
// connection then ends. One that only the connection's end delimits is whole over TLS only
// after the server's closure alert (close_notify), and never after a reset or a broken
// record: a cut made on the way must not pass for the whole. Over plain HTTP nothing tells
// an orderly close from the body's end.
#include "platform/platform.h"
#include "support/RecordingListener.h"
#include "support/UnderWine.h"
#include "transport/QVCurlTransport.h"

#include <vavezova/QVHttpRequestManager.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace {

// Sends one request to the URL in the environment variable urlVariable and returns its
// delivery.
test_support::Delivery deliverOne(const char* urlVariable)
{
    const char* url = std::getenv(urlVariable);
    EXPECT_NE(url, nullptr) << "not run beside the HTTPS echo server";
    test_support::RecordingListener listener;
    QVHttpRequestManager manager((std::string(url ? url : "https://127.0.0.1:1") + "/soap").c_str(),
                                 &listener);
    manager.sendRequest(5, "<secret/>");
    EXPECT_TRUE(listener.waitForCount(1, 20000));
    const std::vector<test_support::Delivery> deliveries = listener.deliveries();
    return deliveries.empty() ? test_support::Delivery{0, false, "nothing delivered"} : deliveries.at(0);
}

}  // namespace

TEST(HttpsRequest, TheCertificateIsCheckedAsTheTlsBackEndDoes)
{
    const test_support::Delivery delivery = deliverOne("VAVEZOVA_TEST_HTTPS_URL");
    EXPECT_EQ(delivery.id, 5);
#if defined(_WIN32)
    if (test_support::underWine()) {
        // wine's Schannel ignores the certificate check that libcurl asks for by default
        // (SCH_CRED_AUTO_CRED_VALIDATION) and consults no trust store: the untrusted
        // certificate is accepted. Windows refuses it.
        EXPECT_FALSE(delivery.null);
        EXPECT_EQ(delivery.text, "<secret/>");
        return;
    }
#endif
    EXPECT_TRUE(delivery.null);
}

TEST(HttpsRequest, AFailedHandshakeDeliversNull)
{
    const test_support::Delivery delivery = deliverOne("VAVEZOVA_TEST_HTTPS_NO_TLS_URL");
    EXPECT_EQ(delivery.id, 5);
    EXPECT_TRUE(delivery.null);
}

TEST(HttpsTransfer, ABodyEndedByTheConnectionIsCompleteAndOneCutShortIsNot)
{
    const char* url = std::getenv("VAVEZOVA_TEST_HTTPS_URL");
    const char* caFile = std::getenv("VAVEZOVA_TEST_HTTPS_CA_FILE");
    ASSERT_TRUE(url && caFile) << "not run beside the HTTPS echo server";
    const std::string body(5000, 's');
    struct Case {
        const char* path;
        bool complete;
    } cases[] = {
        {"/soap", true},    // Content-Length
        {"/notify", true},  // none: the connection's end, after the closure alert, ends the body
        {"/cut", false},    // twice the body's length
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        QVCurlTransport transport((std::string(url) + c.path).c_str());
        QVConnectionSettings settings;
        settings.caFile = caFile;
        transport.setConnection(settings, nullptr);
        char* response = nullptr;
        const int code = transport.perform(body.c_str(), &response);
        EXPECT_EQ(code == 0, c.complete) << "result " << code;
        EXPECT_EQ(response ? std::string(response) : std::string(), body);
        std::free(response);
    }
}

namespace {

// What a transfer gives: its body whole, the half that the server sent before it ended the
// connection, that half and the 37 bytes after it, or a failure (the listener's null).
enum class Got { Whole, Half, HalfAndNoise, Failure };

// A response as a service sends it: a list of 200 strings, which a cut leaves a shorter list.
std::string twoHundredStrings()
{
    std::string text = "<list>";
    for (int i = 0; i < 200; ++i) text += "<string>item " + std::to_string(i) + "</string>";
    return text + "</list>";
}

Got transfer(const std::string& url, const char* caFile, const std::string& body)
{
    QVCurlTransport transport(url.c_str());
    QVConnectionSettings settings;
    settings.caFile = caFile;
    transport.setConnection(settings, nullptr);
    char* response = nullptr;
    const int code = transport.perform(body.c_str(), &response);
    const std::string text = response ? response : "";
    std::free(response);
    const std::string half = body.substr(0, body.size() / 2);
    if (code != 0) return Got::Failure;
    if (text == body) return Got::Whole;
    if (text == half) return Got::Half;
    EXPECT_EQ(text, half + "37 bytes that are not any TLS record.");
    return Got::HalfAndNoise;
}

const char* name(Got got)
{
    static const char* const kNames[] = {"whole", "half", "half and noise", "failure"};
    return kNames[static_cast<int>(got)];
}

}  // namespace

// Each way the server can end a reply (tests/support/https_echo_server.py), over HTTPS
// and over plain HTTP, with the result expected of each TLS back end: OpenSSL (the Linux
// build) and Schannel (the Windows build, run under wine).
//
// OpenSSL's libcurl reports a TCP close without the closure alert as a success, exactly as
// a close with it: only the alert in its trace tells them apart. Schannel reports the
// first as a receive error, and wine's Schannel the second too (it passes no alert up), so
// on Schannel a close without the alert ends such a body when nothing else went wrong: a
// cut there by a clean TCP close passes, one by a reset or a broken record does not. wine's
// sockets report a reset that comes after the data as an orderly end, so over plain HTTP
// under wine a reset cuts like a close; Windows reports it.
TEST(HttpsTransfer, ABodyCutOnTheWayIsNeverTakenForTheWhole)
{
    const char* httpsUrl = std::getenv("VAVEZOVA_TEST_HTTPS_URL");
    const char* httpUrl = std::getenv("VAVEZOVA_TEST_HTTP_URL");
    const char* caFile = std::getenv("VAVEZOVA_TEST_HTTPS_CA_FILE");
    ASSERT_TRUE(httpsUrl && httpUrl && caFile) << "not run beside the HTTPS echo server";
    struct Case {
        const char* path;
        Got openSsl;   // over HTTPS, OpenSSL
        Got schannel;  // over HTTPS, Schannel
        Got http;      // over HTTP
        Got httpWine;  // over HTTP under wine
    } cases[] = {
        // no Content-Length, half the body, then a TCP reset
        {"/half-reset", Got::Failure, Got::Failure, Got::Failure, Got::Half},
        // no Content-Length, half the body, 37 bytes that are no TLS record, a TCP close
        {"/half-noise", Got::Failure, Got::Failure, Got::HalfAndNoise, Got::HalfAndNoise},
        // chunked: one chunk of half the body, then a reset before the last chunk
        {"/chunked-reset", Got::Failure, Got::Failure, Got::Failure, Got::Failure},
        // no Content-Length, half the body, a TCP close without the closure alert
        {"/half-close", Got::Failure, Got::Half, Got::Half, Got::Half},
        // no Content-Length, the whole body, a TCP close without the closure alert
        {"/close", Got::Failure, Got::Whole, Got::Whole, Got::Whole},
        // no Content-Length, the whole body, the closure alert, a TCP close
        {"/notify", Got::Whole, Got::Whole, Got::Whole, Got::Whole},
        // chunked: the whole body and the last chunk, a TCP close without the closure alert
        {"/chunked", Got::Whole, Got::Whole, Got::Whole, Got::Whole},
    };
#if defined(_WIN32)
    const bool wine = test_support::underWine();
    const bool schannel = true;
#else
    const bool wine = false;
    const bool schannel = false;
#endif
    const std::string body = twoHundredStrings();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const Got https = transfer(std::string(httpsUrl) + c.path, caFile, body);
        EXPECT_STREQ(name(https), name(schannel ? c.schannel : c.openSsl)) << "over HTTPS";
        const Got http = transfer(std::string(httpUrl) + c.path, caFile, body);
        EXPECT_STREQ(name(http), name(wine ? c.httpWine : c.http)) << "over HTTP";
    }
}
