#pragma once

// Helpers of the codec tests: the archives that make_fixtures.py wrote at build time, their
// base64 forms, field access for making hostile variants of them, and extraction results
// held until the test ends.

#include "codec/ZipPayload.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace codec_test {

// Bytes of a file that make_fixtures.py wrote (an archive or a payload).
std::string readFixture(const std::string& name);

// Base64 of bytes on one line, broken by CR LF every 76 characters, or with blanks and
// tabs strewn between the characters.
std::string base64OneLine(const std::string& bytes);
std::string base64Mime(const std::string& bytes);
std::string base64WithBlanks(const std::string& bytes);

// Little-endian fields of an archive held as bytes.
uint32_t getLE(const std::string& zip, size_t at, int width);
void putLE(std::string& zip, size_t at, uint32_t value, int width);

// Where the end record starts, and where central-directory record `n` starts.
size_t endRecordAt(const std::string& zip);
size_t centralRecordAt(const std::string& zip, int n);

using Buffer = ExtractedPayload;

// extractZipPayload of text, starting from a null buffer.
Buffer extract(const char* text);
inline Buffer extractBytes(const std::string& zip) { return extract(base64OneLine(zip).c_str()); }

}  // namespace codec_test
