// Requests to a real gSOAP service, a peer of another make than Axis: a known operation's
// answer, and the outcome of one the service does not know.

#include "GsoapServer.h"
#include "SoapRequest.h"
#include "UnknownOperation.h"
#include "support/RecordingOutcomeListener.h"

#include <vavezova/QVHttpRequestManager.h>
#include <vavezova/QVSerDesSoapData.h>

#include <qkhost/QKObject.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class GsoapRequestTest : public ::testing::Test {
protected:
    void SetUp() override { REQUIRE_PEER_SERVER(gsoapServer()); }
};

// gSOAP answers getPlain with the payload escaped in getPlainReturn, inside
// ns1:getPlainResponse: the whole answer, status 200, reaches the listener. gSOAP writes
// its envelope under the prefix SOAP-ENV, and the decoder finds the body by the name
// soapenv:Body alone, so it gives null for gSOAP's answer.
TEST_F(GsoapRequestTest, AKnownOperationIsAnsweredWithTheEscapedPayload)
{
    const char* const payloads[] = {
        "<string>plain</string>",
        "<list><string>a &amp; b</string><string>1 &lt; 2</string></list>",
    };
    int id = 0;
    for (const std::string payload : payloads) {
        SCOPED_TRACE(payload);
        test_support::RecordingOutcomeListener listener;
        QVHttpRequestManager manager(gsoapServer().serviceUrl().c_str(), &listener);
        manager.sendRequest(++id, plainRequest(payload).c_str());
        ASSERT_TRUE(listener.waitForCount(1, 60 * 1000));
        const test_support::RecordedOutcome got = listener.outcomes().at(0);
        EXPECT_EQ(got.id, id);
        EXPECT_EQ(got.outcome.kind, QVRequestOutcome::Answered);
        EXPECT_EQ(got.outcome.httpStatus, 200);
        EXPECT_EQ(got.outcome.length, got.body.size());
        EXPECT_NE(
            got.body.find("<ns1:getPlainResponse><getPlainReturn>" + xmlEscaped(payload)
                          + "</getPlainReturn></ns1:getPlainResponse></SOAP-ENV:Body></SOAP-ENV:Envelope>"),
            std::string::npos)
            << got.body;
        QVSerDesSoapData decoder;
        EXPECT_EQ(std::unique_ptr<QKObject>(decoder.deserializeSoapData(got.body.c_str(), false)), nullptr);
    }
}

// gSOAP answers an unknown operation with a 500 and a SOAP-ENV:Fault, as Axis does with
// its soapenv:Fault.
TEST_F(GsoapRequestTest, AnUnknownOperationIsAnAnswerOfStatus500WithAFault)
{
    expectUnknownOperationAnsweredWithAFault(gsoapServer().serviceUrl());
}

}  // namespace
