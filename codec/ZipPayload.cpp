/*
 * Opens the archive and extracts its entries in index order, keeping just the newest buffer. The
 * first failure ends the walk, and what was handed over by then stays in *out.
 */
#include "codec/ZipPayload.h"

#include "codec/ZipArchive.h"

#include <cstdlib>

int extractZipPayload(const char* text, char** out)
{
    ZipArchive* zip = nullptr;
    if (zipOpenFromBase64(text, &zip) != kZipOk) return 0;
    int32_t count = -1;
    if (zipLocateEntry(zip, &count) == kZipOk) {
        char* const callers = *out;  // never ours to release
        for (int32_t i = 0; i < count; ++i) {
            int32_t index = i;
            if (zipLocateEntry(zip, &index) != kZipOk) break;
            char* entry = nullptr;
            const int rc = zipExtractCurrent(zip, &entry);
            // Tested before rc, because a failing entry can still hand over a partly filled
            // buffer, which then replaces the earlier one.
            if (entry) {
                // Each entry replaces the one before it; the replaced buffer goes at once.
                if (*out != callers) std::free(*out);
                *out = entry;
            }
            if (rc != kZipOk) break;
        }
    }
    zipClose(zip);
    return 0;
}

ExtractedPayload extractZipPayload(const char* text)
{
    char* buffer = nullptr;
    extractZipPayload(text, &buffer);
    return ExtractedPayload(buffer);
}
