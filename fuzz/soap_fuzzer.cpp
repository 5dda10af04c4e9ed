// A whole SOAP response, as the host receives it, through deserializeSoapData. Built once
// with FUZZ_COMPRESSED false and once with it true (payloads then are base64 ZIP texts).

#include "fuzz/FuzzInput.h"

#include <vavezova/QVSerDesSoapData.h>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = textOf(data, size);
    QVSerDesSoapData decoder;
    checkAndDelete(decoder.deserializeSoapData(text.c_str(), FUZZ_COMPRESSED));
    return 0;
}
