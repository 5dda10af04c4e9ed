#include "codec/ZipPayload.h"

#include "codec/ZipArchive.h"

#include <cstdlib>
#include <new>

namespace {

// An open archive, closed when it goes.
struct OpenArchive {
    ZipArchive* handle = nullptr;
    ~OpenArchive()
    {
        if (handle) zipClose(handle);
    }
};

// Running out of memory reaches the caller as itself, never as a shorter extraction.
int unlessOutOfMemory(int rc)
{
    if (rc == kZipNoMemory) throw std::bad_alloc();
    return rc;
}

}  // namespace

int extractZipPayload(const char* text, char** out)
{
    OpenArchive zip;
    if (unlessOutOfMemory(zipOpenFromBase64(text, &zip.handle)) != kZipOk) return 0;
    int32_t count = -1;
    if (zipLocateEntry(zip.handle, &count) != kZipOk) return 0;
    char* const callers = *out;  // never ours to release
    try {
        for (int32_t i = 0; i < count; ++i) {
            int32_t index = i;
            if (zipLocateEntry(zip.handle, &index) != kZipOk) break;
            char* entry = nullptr;
            const int rc = zipExtractCurrent(zip.handle, &entry);
            if (entry) {
                // Each entry replaces the one before it; the replaced buffer goes at once.
                if (*out != callers) std::free(*out);
                *out = entry;
            }
            if (unlessOutOfMemory(rc) != kZipOk) break;
        }
    } catch (const std::bad_alloc&) {
        // No earlier entry stands in for the one that could not be extracted.
        if (*out != callers) std::free(*out);
        *out = callers;
        throw;
    }
    return 0;
}

ExtractedPayload extractZipPayload(const char* text)
{
    char* buffer = nullptr;
    extractZipPayload(text, &buffer);
    return ExtractedPayload(buffer);
}
