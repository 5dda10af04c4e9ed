// ZIP extraction on raw archive bytes: the harness encodes them as base64, so that the
// fuzzer mutates the archive and not its text form.

#include "fuzz/FuzzInput.h"

#include "codec/ZipPayload.h"

#include <cstdlib>
#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text = base64Of(data, size);
    char* out = nullptr;
    extractZipPayload(text.c_str(), &out);
    if (out != nullptr) {
        // The buffer must be NUL-terminated inside its block: AddressSanitizer checks the
        // walk.
        volatile std::size_t length = std::strlen(out);
        (void)length;
        std::free(out);
    }
    return 0;
}
