// The base64 coder on any text, and on the round trip of any bytes.
//   - Decoding never fails and never yields more than three bytes per four characters.
//   - Encoding gives four characters per three bytes (rounded up), and decoding that text
//     on the same coder, whose buffers are then reused, gives the bytes back.

#include "codec/CBase64Coder.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

void require(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto length = static_cast<std::uint32_t>(size);
    CBase64Coder coder;

    coder.Decode(reinterpret_cast<const char*>(data), length);
    require(coder.GetPlainSize() <= length / 4 * 3 + (length % 4) * 3 / 4);

    coder.Encode(data, length);
    require(coder.GetEncodedSize() == (length + 2) / 3 * 4);
    const std::string text(coder.GetEncodedText(), coder.GetEncodedSize());
    coder.DecodeString(text.c_str());
    require(coder.GetPlainSize() == length);
    require(length == 0 || std::memcmp(coder.GetPlainData(), data, length) == 0);
    return 0;
}
