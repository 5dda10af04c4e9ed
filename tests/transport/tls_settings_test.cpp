// A manager's TLS settings against the tests' own HTTPS echo servers on 127.0.0.1
// (tests/support/https_echo_server.py): a certificate in no trust store, trusted through a
// CA file or folder; a server that demands a client certificate; a pinned public key. On
// Linux the TLS back end is OpenSSL, in the Windows build Schannel, which takes no CA
// folder and no PEM client key (a PKCS#12 file instead), and which under wine checks no
// server certificate unless it is given a CA file to check it against.
#include "support/RecordingOutcomeListener.h"
#include "support/TestEnvironment.h"
#include "support/UnderWine.h"

#include <vavezova/QVConnectionSettings.h>
#include <vavezova/QVHttpRequestManager.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using test_support::environment;
using test_support::kSchannel;

namespace {

// One request with settings to the server whose URL is in urlVariable; how it ended.
test_support::RecordedOutcome outcomeOf(const char* urlVariable, const QVConnectionSettings& settings)
{
    test_support::RecordingOutcomeListener listener;
    QVHttpRequestManager manager((environment(urlVariable) + "/soap").c_str(), &listener);
    EXPECT_TRUE(manager.setConnectionSettings(settings));
    manager.sendRequest(3, "<tls/>");
    EXPECT_TRUE(listener.waitForCount(1, 20000));
    const std::vector<test_support::RecordedOutcome> outcomes = listener.outcomes();
    if (!outcomes.empty()) return outcomes.at(0);
    test_support::RecordedOutcome none{};
    none.outcome.kind = QVRequestOutcome::Failed;
    return none;
}

// Each field names the environment variable that holds the setting; null: none.
struct Case {
    const char* name;
    const char* url;
    const char* caFile;
    const char* caFolder;
    const char* clientCertificate;  // with Schannel, the PKCS#12 file instead
    const char* clientKey;          // with Schannel, none
    const char* pin;
    bool answered;          // with OpenSSL
    bool answeredSchannel;  // with Schannel (wine's)
    // The reason of a refusal on both back ends; NoReason: one of their own.
    QVRequestOutcome::Reason refusedAs;
};

const char* const kUrl = "VAVEZOVA_TEST_HTTPS_URL";
const char* const kMtlsUrl = "VAVEZOVA_TEST_HTTPS_MTLS_URL";
const char* const kCa = "VAVEZOVA_TEST_HTTPS_CA_FILE";
const char* const kOtherCa = "VAVEZOVA_TEST_HTTPS_OTHER_CA_FILE";
const char* const kFolder = "VAVEZOVA_TEST_HTTPS_CA_FOLDER";
const char* const kCert = "VAVEZOVA_TEST_HTTPS_CLIENT_CERT";
const char* const kKey = "VAVEZOVA_TEST_HTTPS_CLIENT_KEY";
const char* const kPin = "VAVEZOVA_TEST_HTTPS_PIN";
const char* const kOtherPin = "VAVEZOVA_TEST_HTTPS_OTHER_PIN";

const Case kCases[] = {
    {"the private CA given as a file is trusted", kUrl, kCa, nullptr, nullptr, nullptr, nullptr, true, true,
     QVRequestOutcome::NoReason},
    {"another CA's file is not", kUrl, kOtherCa, nullptr, nullptr, nullptr, nullptr, false, false,
     QVRequestOutcome::TlsCertificate},
    // Schannel takes no folder: the request fails rather than trusting less.
    {"the private CA in a folder is trusted", kUrl, nullptr, kFolder, nullptr, nullptr, nullptr, true, false,
     QVRequestOutcome::NoReason},
    {"a client certificate the server demands", kMtlsUrl, kCa, nullptr, kCert, kKey, nullptr, true, true,
     QVRequestOutcome::NoReason},
    {"no client certificate where one is demanded", kMtlsUrl, kCa, nullptr, nullptr, nullptr, nullptr, false,
     false, QVRequestOutcome::NoReason},
    {"the server's key pinned", kUrl, kCa, nullptr, nullptr, nullptr, kPin, true, true,
     QVRequestOutcome::NoReason},
    {"another key pinned", kUrl, kCa, nullptr, nullptr, nullptr, kOtherPin, false, false,
     QVRequestOutcome::TlsCertificate},
};

}  // namespace

TEST(TlsSettings, EachSettingAgainstItsServer)
{
    ASSERT_NE(environment(kUrl), "") << "not run beside the HTTPS echo server";
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const std::string caFile = environment(c.caFile), caFolder = environment(c.caFolder);
        const std::string certificate = environment(
            c.clientCertificate && kSchannel ? "VAVEZOVA_TEST_HTTPS_CLIENT_P12" : c.clientCertificate);
        const std::string key = kSchannel ? "" : environment(c.clientKey), pin = environment(c.pin);
        QVConnectionSettings settings;
        settings.caFile = caFile.c_str();
        settings.caFolder = caFolder.c_str();
        settings.clientCertificate = certificate.c_str();
        settings.clientKey = key.c_str();
        settings.pinnedPublicKey = pin.c_str();
        for (const bool keep : {false, true}) {
            settings.keepConnections = keep;
            SCOPED_TRACE(keep ? "reuse on" : "reuse off");
            const test_support::RecordedOutcome got = outcomeOf(c.url, settings);
            const bool answered = kSchannel ? c.answeredSchannel : c.answered;
            EXPECT_EQ(got.outcome.kind == QVRequestOutcome::Answered, answered)
                << got.outcome.reason << " " << got.outcome.curlCode << " " << got.curlMessage;
            EXPECT_EQ(got.body, answered ? "<tls/>" : "");
            if (!answered && c.refusedAs != QVRequestOutcome::NoReason) {
                EXPECT_EQ(got.outcome.reason, c.refusedAs);
            }
        }
    }
}

// Pinning adds a check and takes none away: the pinned server whose certificate is in no
// trust store is still refused (wine's Schannel checks no certificate without a CA file).
TEST(TlsSettings, APinDoesNotStandInForTheCertificateCheck)
{
    if (test_support::underWine()) GTEST_SKIP() << "wine's Schannel checks no certificate here";
    const std::string pin = environment(kPin);
    QVConnectionSettings settings;
    settings.pinnedPublicKey = pin.c_str();
    const test_support::RecordedOutcome got = outcomeOf(kUrl, settings);
    EXPECT_EQ(got.outcome.kind, QVRequestOutcome::Failed);
    EXPECT_EQ(got.outcome.reason, QVRequestOutcome::TlsCertificate);
}
