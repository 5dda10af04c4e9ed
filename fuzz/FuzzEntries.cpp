#include "fuzz/FuzzEntries.h"

#include "codec/CBase64Coder.h"
#include "codec/ZipPayload.h"

#include <qkhost/ObjectText.h>
#include <qkhost/QKObject.h>
#include <vavezova/QVSerDesSoapData.h>

#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

void require(bool condition) {
    if (!condition) __builtin_trap();
}

// The bytes as a NUL-terminated text; an embedded NUL ends the text early, as it does for
// every caller of the library.
std::string textOf(const std::uint8_t* data, std::size_t size) {
    return std::string(reinterpret_cast<const char*>(data), size);
}

// The base64 text of the bytes, so that a target can work on an archive itself rather
// than on its text form.
std::string base64Of(const std::uint8_t* data, std::size_t size) {
    CBase64Coder coder;
    coder.Encode(data, static_cast<std::uint32_t>(size));
    const char* text = coder.GetEncodedText();
    return text == nullptr ? std::string() : std::string(text, coder.GetEncodedSize());
}

void renderAndDelete(QKObject* object) {
    const std::unique_ptr<QKObject> owned(object);
    if (owned) {
        volatile std::size_t length = renderObjectText(owned.get()).size();
        (void)length;
    }
}

template <bool compressed>
void soapEntry(const std::uint8_t* data, std::size_t size) {
    const std::string text = textOf(data, size);
    renderAndDelete(QVSerDesSoapData().deserializeSoapData(text.c_str(), compressed));
}

template <bool compressed>
void dataEntry(const std::uint8_t* data, std::size_t size) {
    const std::string text = compressed ? base64Of(data, size) : textOf(data, size);
    renderAndDelete(QVSerDesSoapData().deserializeData(text.c_str(), compressed));
}

// Decoding never yields more than three bytes per four characters; encoding gives four
// characters per three bytes, rounded up, and decoding that text on the same coder (whose
// buffers are then reused) gives the bytes back.
void base64Entry(const std::uint8_t* data, std::size_t size) {
    const auto length = static_cast<std::uint32_t>(size);
    CBase64Coder coder;
    coder.Decode(reinterpret_cast<const char*>(data), length);
    require(coder.GetPlainSize() <= length / 4 * 3 + length % 4 * 3 / 4);

    coder.Encode(data, length);
    require(coder.GetEncodedSize() == (length + 2) / 3 * 4);
    const std::string text(coder.GetEncodedSize() == 0 ? "" : coder.GetEncodedText(),
                           coder.GetEncodedSize());
    coder.DecodeString(text.c_str());
    require(coder.GetPlainSize() == length);
    require(length == 0 || std::memcmp(coder.GetPlainData(), data, length) == 0);
}

void zipEntry(const std::uint8_t* data, std::size_t size) {
    const std::string text = base64Of(data, size);
    char* out = nullptr;
    extractZipPayload(text.c_str(), &out);
    if (out != nullptr) {
        // The buffer ends in a NUL inside its own block: the sanitizers check the walk.
        volatile std::size_t length = std::strlen(out);
        (void)length;
        std::free(out);
    }
}

struct NamedEntry {
    const char* name;
    FuzzEntry entry;
};

constexpr NamedEntry kEntries[] = {
    {"soap_plain", soapEntry<false>},
    {"soap_compressed", soapEntry<true>},
    {"data_plain", dataEntry<false>},
    {"data_compressed", dataEntry<true>},
    {"base64", base64Entry},
    {"zip", zipEntry},
};

}  // namespace

FuzzEntry fuzzEntry(const std::string& name) {
    for (const NamedEntry& e : kEntries) {
        if (name == e.name) return e.entry;
    }
    return nullptr;
}
