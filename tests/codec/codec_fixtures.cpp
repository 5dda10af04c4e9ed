/*
 * Loads test archives from disk, renders them as base64 and reads or patches their header fields.
 * The three base64 forms share base64OneLine and differ only in characters the decoder skips.
 * Records are located from the back: endRecordAt finds the end record, and centralRecordAt follows
 * its offset to the central directory. A file that cannot be opened or an absent end record throws
 * std::runtime_error, and a field access past the end throws std::out_of_range.
 */
#include "codec_fixtures.h"

#include "codec/CBase64Coder.h"
#include "codec/ZipPayload.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace codec_test {

std::string readFixture(const std::string& name)
{
    std::ifstream in(std::string(VAVEZOVA_CODEC_FIXTURES) + "/" + name, std::ios::binary);
    if (!in) throw std::runtime_error("missing fixture " + name);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

std::string base64OneLine(const std::string& bytes)
{
    CBase64Coder coder;
    coder.Encode(reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<uint32_t>(bytes.size()));
    return std::string(coder.GetEncodedText() ? coder.GetEncodedText() : "", coder.GetEncodedSize());
}

std::string base64Mime(const std::string& bytes)
{
    const std::string line = base64OneLine(bytes);
    std::string text;
    for (size_t i = 0; i < line.size(); i += 76) text += line.substr(i, 76) + "\r\n";
    return text;
}

std::string base64WithBlanks(const std::string& bytes)
{
    const std::string line = base64OneLine(bytes);
    std::string text = "  \t";
    for (size_t i = 0; i < line.size(); ++i) {
        text += line[i];
        if (i % 5 == 2) text += ' ';
        if (i % 13 == 7) text += "\t\n";
    }
    return text + " \r\n";
}

uint32_t getLE(const std::string& zip, size_t at, int width)
{
    uint32_t value = 0;
    for (int i = 0; i < width; ++i) value |= uint32_t{static_cast<unsigned char>(zip.at(at + i))} << (8 * i);
    return value;
}

void putLE(std::string& zip, size_t at, uint32_t value, int width)
{
    for (int i = 0; i < width; ++i) zip.at(at + i) = static_cast<char>(value >> (8 * i));
}

size_t endRecordAt(const std::string& zip)
{
    // Searched from the back, because the same four bytes may also occur earlier, inside an
    // entry's data.
    const size_t at = zip.rfind(std::string("PK\x05\x06", 4));
    if (at == std::string::npos) throw std::runtime_error("no end record");
    return at;
}

size_t centralRecordAt(const std::string& zip, int n)
{
    // Offset 16 of the end record holds where the central directory starts; each record there is
    // 46 fixed bytes plus its name, extra field and comment.
    size_t at = getLE(zip, endRecordAt(zip) + 16, 4);
    for (int i = 0; i < n; ++i)
        at += 46 + getLE(zip, at + 28, 2) + getLE(zip, at + 30, 2) + getLE(zip, at + 32, 2);
    return at;
}

Buffer extract(const char* text) { return extractZipPayload(text); }

}  // namespace codec_test
