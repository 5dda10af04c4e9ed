#include "fuzz/FuzzEntries.h"

#include "codec/CBase64Coder.h"
#include "codec/ZipPayload.h"
#include "testkit/PayloadShapes.h"

#include <qkhost/ObjectText.h>
#include <qkhost/QKObject.h>
#include <vavezova/QVSerDesSoapData.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

void require(bool condition)
{
    if (!condition) __builtin_trap();
}

// The bytes as a NUL-terminated text; an embedded NUL ends the text early, as it does for
// every caller of the library.
std::string textOf(const std::uint8_t* data, std::size_t size)
{
    return std::string(reinterpret_cast<const char*>(data), size);
}

void renderAndDelete(QKObject* object)
{
    const std::unique_ptr<QKObject> owned(object);
    if (owned) {
        volatile std::size_t length = renderObjectText(owned.get()).size();
        (void)length;
    }
}

template <bool compressed>
void soapEntry(const std::uint8_t* data, std::size_t size)
{
    const std::string text = textOf(data, size);
    renderAndDelete(QVSerDesSoapData().deserializeSoapData(text.c_str(), compressed));
}

template <bool compressed>
void dataEntry(const std::uint8_t* data, std::size_t size)
{
    const std::string text = compressed ? base64Text(data, size) : textOf(data, size);
    renderAndDelete(QVSerDesSoapData().deserializeData(text.c_str(), compressed));
}

// Decoding never yields more than three bytes per four characters; encoding gives four
// characters per three bytes, rounded up, and decoding that text on the same coder (whose
// buffers are then reused) gives the bytes back.
void base64Entry(const std::uint8_t* data, std::size_t size)
{
    const auto length = static_cast<std::uint32_t>(size);
    CBase64Coder coder;
    coder.Decode(reinterpret_cast<const char*>(data), length);
    require(coder.GetPlainSize() <= length / 4 * 3 + length % 4 * 3 / 4);
    // The archive's own decoding gives the same bytes in a block of just its room.
    const std::unique_ptr<unsigned char[]> room = base64DecodingBuffer(length);
    require(base64DecodeInto(reinterpret_cast<const char*>(data), length, room.get())
            == coder.GetPlainSize());
    require(coder.GetPlainSize() == 0
            || std::memcmp(room.get(), coder.GetPlainData(), coder.GetPlainSize()) == 0);

    coder.Encode(data, length);
    require(coder.GetEncodedSize() == (length + 2) / 3 * 4);
    const std::string text(coder.GetEncodedSize() == 0 ? "" : coder.GetEncodedText(), coder.GetEncodedSize());
    coder.DecodeString(text.c_str());
    require(coder.GetPlainSize() == length);
    require(length == 0 || std::memcmp(coder.GetPlainData(), data, length) == 0);
}

void zipEntry(const std::uint8_t* data, std::size_t size)
{
    const std::string text = base64Text(data, size);
    char* out = nullptr;
    extractZipPayload(text.c_str(), &out);
    if (out != nullptr) {
        // The buffer ends in a NUL inside its own block: the sanitizers check the walk.
        volatile std::size_t length = std::strlen(out);
        (void)length;
        std::free(out);
    }
}

}  // namespace

// Bit 1 clear for deserializeSoapData of the rest as a response, set for deserializeData
// of the rest as a payload; bit 0 for compressed payloads. With bits 0 and 1 the rest is
// an archive, unless bit 2 says that the rest is its base64 text already. Seeds start with
// '0' (response), '1' (compressed response), '2' (payload), '3' (archive) or '7' (base64).
DifferentialForm differentialForm(std::uint8_t selector)
{
    const bool payload = (selector & 2) != 0;
    const bool compressed = (selector & 1) != 0;
    return {payload ? DecodeRoute::Payload : DecodeRoute::Envelope, compressed,
            payload && compressed && (selector & 4) == 0};
}

namespace {

// Both decoding paths must give the same tree and the same standard error; a difference
// is described on standard error before the trap.
void differentialEntry(const std::uint8_t* data, std::size_t size)
{
    if (size == 0) return;
    const DifferentialForm form = differentialForm(data[0]);
    const std::string text = form.archive ? base64Text(data + 1, size - 1) : textOf(data + 1, size - 1);
    const DecodeOutcome reference =
        decodeOutcome(DecodePath::DomReference, form.route, text.c_str(), form.compressed);
    const DecodeOutcome outcome =
        decodeOutcome(DecodePath::Public, form.route, text.c_str(), form.compressed);
    if (outcome != reference) {
        std::fprintf(stderr, "decoding paths differ\n--- DOM reference: %s--- public entry: %s",
                     describe(reference).c_str(), describe(outcome).c_str());
        __builtin_trap();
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
    {"differential", differentialEntry},
};

}  // namespace

FuzzEntry fuzzEntry(const std::string& name)
{
    for (const NamedEntry& e : kEntries) {
        if (name == e.name) return e.entry;
    }
    return nullptr;
}
