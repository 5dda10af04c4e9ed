// An https request through the library to the tests' own HTTPS echo server on 127.0.0.1
// (tests/support/https_echo_server.py runs the program beside it), whose certificate was
// made for the run and is in no trust store. The library sets no TLS option of its own, so
// what happens is the TLS back end's default: OpenSSL's libcurl on Linux and Windows' own
// Schannel refuse the certificate; wine's Schannel checks no server certificate at all, so
// under wine the body arrives. A server that speaks no TLS fails the handshake on each.
//
// The server closes every connection without a TLS close_notify. A body that only the
// connection's end delimits is complete all the same (OpenSSL's libcurl reports success,
// Schannel's a receive error); one cut short of its Content-Length is not.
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
        {"/soap", true},   // Content-Length
        {"/close", true},  // none: the connection's end ends the body
        {"/cut", false},   // twice the body's length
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
