// The differential check at every cut: each input that the differential test samples, cut
// after every byte (inputs above 4 KB at 512 lengths, above 64 KB at 128, above 1 MB at
// 32), decoded on both paths. Labelled exhaustive: too slow for valgrind.
#include "soap/differential_inputs.h"

#include <xercesc/util/PlatformUtils.hpp>

#include <gtest/gtest.h>

#include <cstdio>

namespace {

TEST(DifferentialCutsTest, EveryCutAgrees)
{
    xercesc::XMLPlatformUtils::Initialize();
    size_t compared = 0;
    for (const DifferentialInput& input : differentialInputs()) {
        const size_t size = input.bytes.size();
        const size_t count = size > (1 << 20) ? 32 : size > 65536 ? 128 : size > 4096 ? 512 : size;
        compared += expectAgreementOverCuts(input, cutLengths(size, count));
    }
    xercesc::XMLPlatformUtils::Terminate();
    std::printf("%zu cuts compared\n", compared);
}

}  // namespace
