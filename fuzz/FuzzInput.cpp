/*
 * Turns fuzzer bytes into text for the entry points, and walks and frees the object tree a decoder
 * returns.
 */
#include "fuzz/FuzzInput.h"

#include "codec/CBase64Coder.h"

#include <qkhost/ObjectText.h>
#include <qkhost/QKObject.h>

#include <memory>

std::string textOf(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

std::string base64Of(const std::uint8_t* data, std::size_t size) {
    CBase64Coder coder;
    coder.Encode(data, static_cast<std::uint32_t>(size));
    const char* text = coder.GetEncodedText();
    return text == nullptr ? std::string() : std::string(text, coder.GetEncodedSize());
}

void checkAndDelete(QKObject* object) {
    // Ownership comes first, so the tree is freed even if rendering throws.
    const std::unique_ptr<QKObject> owned(object);
    if (owned) {
        // The volatile store keeps the compiler from dropping the result.
        volatile std::size_t length = renderObjectText(owned.get()).size();
        (void)length;
    }
}
