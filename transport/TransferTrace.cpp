/*
 * Reads libcurl's debug trace of one transfer and keeps flags that tell how the response was
 * framed and how its TLS connection closed. Each piece is sorted by type: text notes set the
 * closure flags, header lines set the chunked flag, and arriving headers or body clear the mark of
 * a half-received record. The flags depend on the order of the pieces, so these must come in as
 * libcurl reports them, after a reset for each new transfer.
 */
#include "transport/TransferTrace.h"

#include <cctype>
#include <cstring>

namespace {

// OpenSSL's back end traces an incoming alert as "TLSv1.3 (IN), TLS alert, close notify (256):".
const char* const kClosureAlert = "(IN), TLS alert, close notify (";
// Schannel's notes about reading records (lib/vtls/schannel.c).
const char* const kSchannelUndecrypted = "schannel: failed to decrypt data, need more data";
const char* const kSchannelClosedWithoutAlert = "schannel: server closed abruptly (missing close_notify)";
const char* const kSchannelReadFailures[] = {"schannel: failed to read data from server",
                                             "schannel: recv returned",
                                             "schannel: an unrecoverable error occurred"};

bool startsWith(const char* text, std::size_t size, const char* prefix)
{
    // libcurl's trace text comes with a size and need not end in NUL, so the comparison must stay
    // within size.
    const std::size_t length = std::strlen(prefix);
    return size >= length && std::memcmp(text, prefix, length) == 0;
}

bool contains(const char* text, std::size_t size, const char* part)
{
    const std::size_t length = std::strlen(part);
    for (std::size_t at = 0; at + length <= size; ++at) {
        if (std::memcmp(text + at, part, length) == 0) return true;
    }
    return false;
}

bool equalIgnoringCase(const char* text, std::size_t size, const char* word)
{
    // Only text is lowered, so word must be given in lower case.
    if (size != std::strlen(word)) return false;
    for (std::size_t i = 0; i < size; ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) return false;
    }
    return true;
}

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

}  // namespace

void TransferTrace::reset() { *this = TransferTrace(); }

void TransferTrace::take(curl_infotype type, const char* data, std::size_t size)
{
    if (type == CURLINFO_TEXT) {
        takeText(data, size);
    } else if (type == CURLINFO_HEADER_IN) {
        // Delivered bytes mean that the record noted as incomplete has since been decrypted.
        mUndecrypted = false;
        takeHeader(data, size);
    } else if (type == CURLINFO_DATA_IN) {
        mUndecrypted = false;
    }
}

void TransferTrace::takeText(const char* text, std::size_t size)
{
    if (contains(text, size, kClosureAlert)) {
        mClosureAlert = true;
    } else if (startsWith(text, size, kSchannelUndecrypted)) {
        mUndecrypted = true;
    } else if (startsWith(text, size, kSchannelClosedWithoutAlert)) {
        // A close while a record is still incomplete is a cut, so an undecrypted note with no data
        // since leaves this false.
        mClosedAfterWholeRecords = !mUndecrypted;
    } else {
        for (const char* failure : kSchannelReadFailures)
            mReadFailed = mReadFailed || startsWith(text, size, failure);
    }
}

// "Transfer-Encoding: gzip, chunked": chunked when any listed coding is; a status line
// starts the headers of another response (after an interim one) afresh.
void TransferTrace::takeHeader(const char* line, std::size_t size)
{
    static const char kName[] = "transfer-encoding:";
    const std::size_t nameLength = sizeof kName - 1;
    if (startsWith(line, size, "HTTP/")) {
        mChunked = false;
        return;
    }
    if (size < nameLength || !equalIgnoringCase(line, nameLength, kName)) return;
    // In "Transfer-Encoding: gzip, chunked" the name takes 18 characters, the first item ends at
    // the comma at 23, and the next starts at 24 and trims to "chunked".
    std::size_t at = nameLength;
    while (at < size) {
        std::size_t end = at;
        while (end < size && line[end] != ',') ++end;
        std::size_t first = at, last = end;
        while (first < last && isSpace(line[first])) ++first;
        while (last > first && isSpace(line[last - 1])) --last;
        if (equalIgnoringCase(line + first, last - first, "chunked")) mChunked = true;
        at = end + 1;
    }
}
