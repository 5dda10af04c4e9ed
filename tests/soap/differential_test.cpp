// The public decoding entries against the DOM path they replace: on every input the
// project keeps and on hostile shapes, whole in every form and cut at sampled lengths,
// both must give the same tree (or null) and write the same standard error.
#include "soap/differential_inputs.h"

#include <xercesc/util/PlatformUtils.hpp>

#include <gtest/gtest.h>

namespace {

// The host keeps Xerces-C up, as hosts may, which makes each call about twenty times cheaper.
class DifferentialTest : public testing::Test {
protected:
    void SetUp() override { xercesc::XMLPlatformUtils::Initialize(); }
    void TearDown() override { xercesc::XMLPlatformUtils::Terminate(); }
};

TEST_F(DifferentialTest, CaptureSeesTheParserDiagnostics)
{
    const DecodeOutcome outcome = decodeOutcome(DecodePath::DomReference, DecodeRoute::Payload,
                                                "<?xml version=\"1.5\"?><string>x</string>", false);
    EXPECT_TRUE(outcome.null);
    EXPECT_NE(outcome.diagnostics.find("DOMException code is:"), std::string::npos) << outcome.diagnostics;
    EXPECT_EQ(decodeOutcome(DecodePath::DomReference, DecodeRoute::Payload, "<string>x", false).diagnostics,
              "");
}

TEST_F(DifferentialTest, WholeInputsAgreeInEveryForm)
{
    size_t compared = 0;
    for (const DifferentialInput& input : differentialInputs()) {
        const std::string text = entryText(input, input.bytes.size());
        for (DecodeRoute route : {DecodeRoute::Envelope, DecodeRoute::Payload}) {
            for (bool compressed : {false, true}) {
                const DifferentialInput form{input.name, text, route, compressed, false};
                compared += expectAgreementOverCuts(form, {text.size()});
            }
        }
    }
    EXPECT_GT(compared, 400u);
}

TEST_F(DifferentialTest, SampledCutsAgree)
{
    for (const DifferentialInput& input : differentialInputs()) {
        const size_t size = input.bytes.size();
        expectAgreementOverCuts(input, cutLengths(size, size > 65536 ? 8 : 40));
    }
}

// Each call brings the platform up and takes it down again itself.
TEST(DifferentialPlatformTest, AgreeWhenEachCallBringsXercesUpAndDown)
{
    for (const DifferentialInput& input : differentialInputs()) {
        if (input.bytes.size() <= 4096) expectAgreementOverCuts(input, {input.bytes.size()});
    }
}

}  // namespace
