// The libFuzzer main of one target: FUZZ_TARGET names its entry (fuzz/FuzzEntries.h).

#include "fuzz/FuzzEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const FuzzEntry entry = fuzzEntry(FUZZ_TARGET);
    entry(data, size);
    return 0;
}
