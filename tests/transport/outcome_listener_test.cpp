// How each way a request can end reaches an outcome listener, and what a response listener
// gets for the same request with the same limits: through the manager and the real libcurl
// against the loopback server process and the HTTPS echo server, which runs beside the
// program (Linux: OpenSSL; Windows: Schannel under wine).
#include "support/LoopbackServerProcess.h"
#include "support/ManagerProbe.h"
#include "support/RecordingListener.h"
#include "support/RecordingOutcomeListener.h"
#include "support/UnderWine.h"
#include "transport/QVCurlTransport.h"

#include <vavezova/QVHttpRequestManager.h>
#include <vavezova/QVOutcomeListener.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using test_support::Delivery;
using test_support::RecordedOutcome;

namespace {

const std::string kBody(3000, 'b');
const std::string kFault =
    "<soapenv:Envelope xmlns:soapenv=\"http://schemas.xmlsoap.org/soap/envelope/\"><soapenv:Body>"
    "<soapenv:Fault><faultcode>soapenv:Server</faultcode><faultstring>No such operation</faultstring>"
    "</soapenv:Fault></soapenv:Body></soapenv:Envelope>";

std::string environment(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "https://127.0.0.1:1";
}

// One request sent at once to an outcome listener and to a response listener, each
// through a manager of its own with the same limits; the cases of a table run side by side.
class BothListeners {
public:
    BothListeners(const std::string& url, const std::string& text, const QVRequestLimits& limits)
        : mText(text),
          mOutcomeManager(url.c_str(), &mOutcomes),
          mResponseManager(url.c_str(), &mResponses)
    {
        mOutcomeManager.setLimits(limits);
        mResponseManager.setLimits(limits);
        mOutcomeManager.sendRequest(6, mText.c_str());
        mResponseManager.sendRequest(6, mText.c_str());
    }
    ~BothListeners()
    {
        EXPECT_TRUE(test_support::waitForWorkersToEnd(mOutcomeManager));
        EXPECT_TRUE(test_support::waitForWorkersToEnd(mResponseManager));
    }

    RecordedOutcome outcome() const
    {
        EXPECT_TRUE(mOutcomes.waitForCount(1, 30000));
        const auto outcomes = mOutcomes.outcomes();
        EXPECT_EQ(outcomes.size(), 1u);
        return outcomes.empty() ? RecordedOutcome{0, {}, true, "", "nothing delivered"} : outcomes.at(0);
    }
    Delivery response() const
    {
        EXPECT_TRUE(mResponses.waitForCount(1, 30000));
        const auto deliveries = mResponses.deliveries();
        return deliveries.empty() ? Delivery{0, false, "nothing delivered"} : deliveries.at(0);
    }

private:
    const std::string mText;
    test_support::RecordingOutcomeListener mOutcomes;
    test_support::RecordingListener mResponses;
    QVHttpRequestManager mOutcomeManager;
    QVHttpRequestManager mResponseManager;
};

RecordedOutcome outcomeOf(const std::string& url, const std::string& text, const QVRequestLimits& limits)
{
    return BothListeners(url, text, limits).outcome();
}

QVRequestLimits limits(long connectMs, long wholeMs, long stallMs = 0, long stallBytes = 0,
                       std::size_t maxBytes = 0)
{
    QVRequestLimits made;
    made.connectTimeoutMs = connectMs;
    made.timeoutMs = wholeMs;
    made.stallMs = stallMs;
    made.stallBytes = stallBytes;
    made.maxBytes = maxBytes;
    return made;
}

std::string withBodyNul(const std::string& body)
{
    std::string nul = body;
    nul.insert(body.size() / 2, 1, '\0');
    return nul;
}

}  // namespace

class RequestOutcome : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(server.available()) << "no loopback server process"; }
    // The loopback server's URL for reply, as https: a server that never answers the TLS
    // handshake.
    std::string tlsUrl(const std::string& reply) const { return "https" + server.url(reply).substr(4); }
    test_support::LoopbackServerProcess server;
};

TEST_F(RequestOutcome, EachWayARequestEndsHasItsOutcomeAndTheResponseListenerGetsTheBodyOrNull)
{
    const QVRequestLimits none;
    struct Case {
        const char* name;
        std::string url;
        std::string text;
        QVRequestLimits limits;
        QVRequestOutcome::Kind kind;
        QVRequestOutcome::Reason reason;
        long status;
        QVRequestOutcome::Limit limit;  // for TimedOut
        std::string body;               // an answer's
        bool responseNull;              // what the response listener gets: null, or body
    } cases[] = {
        {"echo", server.url("echo"), kBody, none, QVRequestOutcome::Answered, QVRequestOutcome::NoReason, 200,
         QVRequestOutcome::NoLimit, kBody, false},
        {"500 with a SOAP fault", server.url("status/500"), kFault, none, QVRequestOutcome::Answered,
         QVRequestOutcome::NoReason, 500, QVRequestOutcome::NoLimit, kFault, false},
        {"302", server.url("moved"), "http://127.0.0.1:1/elsewhere", none, QVRequestOutcome::Answered,
         QVRequestOutcome::NoReason, 302, QVRequestOutcome::NoLimit, "http://127.0.0.1:1/elsewhere", false},
        {"empty 200", server.url("nobody"), kBody, none, QVRequestOutcome::Answered,
         QVRequestOutcome::NoReason, 200, QVRequestOutcome::NoLimit, "", true},
        // A NUL byte: whole to the outcome, null to the response listener (no XML holds one).
        {"NUL byte", server.url("nul"), kBody, none, QVRequestOutcome::Answered, QVRequestOutcome::NoReason,
         200, QVRequestOutcome::NoLimit, withBodyNul(kBody), true},
        {"refused", "http://127.0.0.1:1/", kBody, none, QVRequestOutcome::Failed,
         QVRequestOutcome::ConnectionRefused, 0, QVRequestOutcome::NoLimit, "", true},
        // A label of 64 octets, one more than DNS allows: the resolver fails it without
        // sending a query anywhere.
        {"unresolved", "http://" + std::string(64, 'a') + ".invalid/", kBody, none, QVRequestOutcome::Failed,
         QVRequestOutcome::HostNotResolved, 0, QVRequestOutcome::NoLimit, "", true},
        {"other scheme", "ftp://127.0.0.1:1/", kBody, none, QVRequestOutcome::Failed,
         QVRequestOutcome::UnsupportedScheme, 0, QVRequestOutcome::NoLimit, "", true},
        {"cut short of its Content-Length", server.url("cut"), kBody, none, QVRequestOutcome::Failed,
         QVRequestOutcome::CutShort, 200, QVRequestOutcome::NoLimit, "", true},
#if defined(_WIN32)
        // libcurl on Windows takes a reset that ends a body without a Content-Length for
        // the body's end, as it takes a close.
        {"reset without a Content-Length", server.url("reset"), kBody, none, QVRequestOutcome::Answered,
         QVRequestOutcome::NoReason, 200, QVRequestOutcome::NoLimit, kBody.substr(0, kBody.size() / 2),
         false},
#else
        {"reset without a Content-Length", server.url("reset"), kBody, none, QVRequestOutcome::Failed,
         QVRequestOutcome::CutShort, 200, QVRequestOutcome::NoLimit, "", true},
#endif
        {"closed without a reply", server.url("hangup"), kBody, none, QVRequestOutcome::Failed,
         QVRequestOutcome::OtherFailure, 0, QVRequestOutcome::NoLimit, "", true},
        {"TLS refused: no TLS spoken", environment("VAVEZOVA_TEST_HTTPS_NO_TLS_URL") + "/soap", kBody, none,
         QVRequestOutcome::Failed, QVRequestOutcome::TlsHandshake, 0, QVRequestOutcome::NoLimit, "", true},
        // Time-outs: the connect limit fires in a handshake that stalls, not once the
        // connection stands; the whole limit at any stage; the stall limit on a silent
        // server and a slow drip.
        {"stalled handshake, connect limit", tlsUrl("hold"), kBody, limits(300, 0), QVRequestOutcome::Failed,
         QVRequestOutcome::TimedOut, 0, QVRequestOutcome::ConnectLimit, "", true},
        {"stalled handshake, whole limit", tlsUrl("hold"), kBody, limits(0, 400), QVRequestOutcome::Failed,
         QVRequestOutcome::TimedOut, 0, QVRequestOutcome::WholeLimit, "", true},
        {"silent server, connect and whole limits", server.url("hold"), kBody, limits(200, 700),
         QVRequestOutcome::Failed, QVRequestOutcome::TimedOut, 0, QVRequestOutcome::WholeLimit, "", true},
        {"silent server, stall limit", server.url("hold"), kBody, limits(0, 0, 1000),
         QVRequestOutcome::Failed, QVRequestOutcome::TimedOut, 0, QVRequestOutcome::StallLimit, "", true},
        {"slow drip, stall limit", server.url("drip/300"), kBody, limits(0, 0, 1000, 100),
         QVRequestOutcome::Failed, QVRequestOutcome::TimedOut, 200, QVRequestOutcome::StallLimit, "", true},
        {"slow drip, whole limit", server.url("drip/100"), kBody, limits(0, 1500), QVRequestOutcome::Failed,
         QVRequestOutcome::TimedOut, 200, QVRequestOutcome::WholeLimit, "", true},
        // The size limit: on an endless body as it passes the limit, on an announced length
        // before the body.
        {"endless body", server.url("endless"), kBody, limits(0, 0, 0, 0, 200000), QVRequestOutcome::Failed,
         QVRequestOutcome::TooLarge, 200, QVRequestOutcome::NoLimit, "", true},
        {"announced too large", server.url("big/300000"), kBody, limits(0, 0, 0, 0, 200000),
         QVRequestOutcome::Failed, QVRequestOutcome::TooLarge, 200, QVRequestOutcome::NoLimit, "", true},
        {"body of the largest size", server.url("big/200000"), kBody, limits(0, 0, 0, 0, 200000),
         QVRequestOutcome::Answered, QVRequestOutcome::NoReason, 200, QVRequestOutcome::NoLimit,
         std::string(200000, 'g'), false},
    };
    std::vector<std::unique_ptr<BothListeners>> runs;
    for (const Case& c : cases) runs.emplace_back(new BothListeners(c.url, c.text, c.limits));
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const RecordedOutcome got = runs[i]->outcome();
        EXPECT_EQ(got.id, 6);
        EXPECT_EQ(got.outcome.kind, c.kind) << got.curlMessage;
        EXPECT_EQ(got.outcome.reason, c.reason) << got.outcome.curlCode << " " << got.curlMessage;
        EXPECT_EQ(got.outcome.httpStatus, c.status);
        EXPECT_EQ(got.outcome.limit, c.limit);
        const long limitMs = c.limit == QVRequestOutcome::ConnectLimit ? c.limits.connectTimeoutMs
                             : c.limit == QVRequestOutcome::WholeLimit ? c.limits.timeoutMs
                             : c.limit == QVRequestOutcome::StallLimit ? c.limits.stallMs
                                                                       : 0;
        EXPECT_EQ(got.outcome.limitMs, limitMs);
        if (c.kind == QVRequestOutcome::Answered) {
            EXPECT_FALSE(got.nullBody);
            EXPECT_EQ(got.outcome.length, c.body.size());
            EXPECT_TRUE(got.body == c.body) << got.body.size() << " bytes";
            EXPECT_EQ(got.outcome.curlCode, 0);
        } else {
            EXPECT_TRUE(got.nullBody);
            EXPECT_EQ(got.outcome.length, 0u);
            EXPECT_NE(got.outcome.curlCode, 0);
            EXPECT_NE(got.curlMessage, "") << "libcurl's text";
        }

        const Delivery response = runs[i]->response();
        EXPECT_EQ(response.id, 6);
        EXPECT_EQ(response.null, c.responseNull);
        EXPECT_TRUE(response.text == (c.responseNull ? "" : c.body));
    }
}

// libcurl's own certificate check: OpenSSL's refuses the run's self-signed certificate
// when it is in no trust store; Schannel's (wine's too) when told to trust only another.
TEST(RequestOutcomeTls, ACertificateNotTrustedIsTheCertificatesFault)
{
    const std::string url = environment("VAVEZOVA_TEST_HTTPS_URL") + "/soap";
    if (!test_support::underWine()) {
        const RecordedOutcome got = outcomeOf(url, kBody, QVRequestLimits());
        EXPECT_EQ(got.outcome.reason, QVRequestOutcome::TlsCertificate) << got.curlMessage;
    }
    QVCurlTransport transport(url.c_str());
    const std::string otherCa = environment("VAVEZOVA_TEST_HTTPS_OTHER_CA_FILE");
    QVConnectionSettings settings;
    settings.caFile = otherCa.c_str();
    transport.setConnection(settings, nullptr);
    char* response = nullptr;
    const QVRequestOutcome outcome = transport.outcome(transport.perform("<q/>", &response));
    std::free(response);
    EXPECT_EQ(outcome.kind, QVRequestOutcome::Failed);
    EXPECT_EQ(outcome.reason, QVRequestOutcome::TlsCertificate)
        << outcome.curlCode << " " << outcome.curlMessage;
}

// An interrupt that meets a time-out firing keeps its word: once it returns, no outcome
// runs or comes for the request, whichever of the two came first.
TEST_F(RequestOutcome, AnInterruptAsATimeOutFiresStillEndsEveryDelivery)
{
    for (int delayMs = 140; delayMs <= 260; delayMs += 20) {
        SCOPED_TRACE(delayMs);
        test_support::RecordingOutcomeListener listener;
        QVHttpRequestManager manager(server.url("hold").c_str(), &listener);
        manager.setLimits(limits(0, 200));
        manager.sendRequest(1, "<q/>");
        std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
        manager.interrupt(1);
        const std::size_t afterInterrupt = listener.outcomes().size();
        EXPECT_TRUE(test_support::waitForWorkersToEnd(manager));
        EXPECT_EQ(listener.outcomes().size(), afterInterrupt);
        for (const RecordedOutcome& got : listener.outcomes())
            EXPECT_EQ(got.outcome.limit, QVRequestOutcome::WholeLimit);
    }
}
