// The libFuzzer main of one target: FUZZ_TARGET names its entry (fuzz/FuzzEntries.h).

#include "fuzz/FuzzEntries.h"

#include <xercesc/util/PlatformUtils.hpp>

// The fuzzer plays a host that keeps Xerces-C initialised itself, so that a decoding call
// does not bring the platform up and down around each parse (about twenty times faster).
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    xercesc::XMLPlatformUtils::Initialize();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const FuzzEntry entry = fuzzEntry(FUZZ_TARGET);
    entry(data, size);
    return 0;
}
