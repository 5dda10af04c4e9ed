/*
 * Runs one request through a manager, waits until the listener has recorded its outcome, and hands
 * that recorded body to the decoder, so the transport checks and the decoding check look at the
 * same bytes.
 */
#include "UnknownOperation.h"

#include "SoapRequest.h"
#include "support/RecordingOutcomeListener.h"

#include <vavezova/QVHttpRequestManager.h>
#include <vavezova/QVSerDesSoapData.h>

#include <qkhost/QKObject.h>

#include <gtest/gtest.h>

#include <memory>

void expectUnknownOperationAnsweredWithAFault(const std::string& serviceUrl)
{
    test_support::RecordingOutcomeListener listener;
    QVHttpRequestManager manager(serviceUrl.c_str(), &listener);
    const std::string request = soapRequest("getNothing", {});
    manager.sendRequest(3, request.c_str());
    // A time-out returns from this function here, so at(0) below is reached only once an outcome
    // is recorded.
    ASSERT_TRUE(listener.waitForCount(1, 60 * 1000));
    const test_support::RecordedOutcome got = listener.outcomes().at(0);
    EXPECT_EQ(got.outcome.kind, QVRequestOutcome::Answered);
    EXPECT_EQ(got.outcome.httpStatus, 500);
    EXPECT_EQ(got.outcome.length, got.body.size());
    EXPECT_NE(got.body.find("Fault"), std::string::npos) << got.body;
    EXPECT_NE(got.body.find("getNothing"), std::string::npos) << got.body;
    QVSerDesSoapData decoder;
    EXPECT_EQ(std::unique_ptr<QKObject>(decoder.deserializeSoapData(got.body.c_str(), false)), nullptr);
}
