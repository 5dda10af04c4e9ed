// One payload through deserializeData. With FUZZ_COMPRESSED false the fuzzer's bytes are
// the payload XML; with it true they are the ZIP archive, handed over as its base64 text.

#include "fuzz/FuzzInput.h"

#include <vavezova/QVSerDesSoapData.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = FUZZ_COMPRESSED ? base64Of(data, size) : textOf(data, size);
    QVSerDesSoapData decoder;
    checkAndDelete(decoder.deserializeData(text.c_str(), FUZZ_COMPRESSED));
    return 0;
}
