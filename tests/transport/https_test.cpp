// An https request through the library to the tests' own HTTPS echo server on 127.0.0.1
// (tests/support/https_echo_server.py runs the program beside it), whose certificate was
// made for the run and is in no trust store. The library sets no TLS option of its own, so
// what happens is the TLS back end's default: OpenSSL's libcurl on Linux and Windows' own
// Schannel refuse the certificate; wine's Schannel checks no server certificate at all, so
// under wine the body arrives. A server that speaks no TLS fails the handshake on each.
#include "platform/platform.h"
#include "support/RecordingListener.h"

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

#if defined(_WIN32)
// Whether the program runs under wine, whose ntdll.dll (and only wine's) exports
// wine_get_version.
bool underWine()
{
    return platform::findFunction(platform::loadLibrary("ntdll.dll"), "wine_get_version") != nullptr;
}
#endif

}  // namespace

TEST(HttpsRequest, TheCertificateIsCheckedAsTheTlsBackEndDoes)
{
    const test_support::Delivery delivery = deliverOne("VAVEZOVA_TEST_HTTPS_URL");
    EXPECT_EQ(delivery.id, 5);
#if defined(_WIN32)
    if (underWine()) {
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
