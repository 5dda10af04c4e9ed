// An https request through the library to the tests' own HTTPS echo server on 127.0.0.1
// (tests/support/https_echo_server.py runs the program beside it), whose certificate was
// made for the run and is in no trust store. The library sets no TLS option of its own, so
// what happens is the TLS back end's default: OpenSSL's libcurl on Linux refuses the
// certificate; under wine, Schannel checks no server certificate at all and the body
// arrives (Windows' own Schannel refuses it, which wine cannot show).
#include "support/RecordingListener.h"

#include <vavezova/QVHttpRequestManager.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

TEST(HttpsRequest, TheCertificateIsCheckedAsTheTlsBackEndDoes)
{
    const char* url = std::getenv("VAVEZOVA_TEST_HTTPS_URL");
    ASSERT_NE(url, nullptr) << "not run beside the HTTPS echo server";
    test_support::RecordingListener listener;
    QVHttpRequestManager manager((std::string(url) + "/soap").c_str(), &listener);
    manager.sendRequest(5, "<secret/>");
    ASSERT_TRUE(listener.waitForCount(1, 20000));
    const test_support::Delivery delivery = listener.deliveries().at(0);
    EXPECT_EQ(delivery.id, 5);
#if defined(_WIN32)
    EXPECT_FALSE(delivery.null);
    EXPECT_EQ(delivery.text, "<secret/>");
#else
    EXPECT_TRUE(delivery.null);
#endif
}
