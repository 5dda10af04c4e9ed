#pragma once

#include <cstdlib>
#include <memory>

// Extracts the payload of a compressed response: text is the base64 form of a ZIP
// archive. On success *out becomes a malloc'd, NUL-terminated buffer holding the bytes of
// the archive's last entry, which the caller frees with free(); when nothing could be
// extracted *out is left as it was. Running out of memory anywhere in the extraction
// throws std::bad_alloc, with *out as it was and nothing else held. Always returns 0.
int extractZipPayload(const char* text, char** out);

// A buffer that extractZipPayload made, freed with free() when it goes.
struct ExtractedPayloadFree {
    void operator()(char* buffer) const { std::free(buffer); }
};
using ExtractedPayload = std::unique_ptr<char, ExtractedPayloadFree>;

// extractZipPayload into a new buffer; null when nothing could be extracted.
ExtractedPayload extractZipPayload(const char* text);
