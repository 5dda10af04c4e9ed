#pragma once

// Base64 (RFC 4648 alphabet, "=" as pad) in both directions, with buffers that the coder
// owns and reuses.
//
// A coder is used by one thread at a time; the decoding table it reads is constant data,
// so coders on different threads never interact. Pointers from GetPlainData and
// GetEncodedText stay valid until the next operation that grows that buffer, or the
// coder's destruction. Nothing here reports failure: every input decodes to something.
// An allocation that fails, or a size that the 32-bit counts cannot describe, throws
// std::bad_alloc and leaves the buffer concerned empty.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>

// One unit of the group operations: for encoding up to three bytes in value[0..2] with
// count 1 to 3; for decoding the 6-bit values (or table marks) of four characters.
struct Base64Group {
    unsigned char value[4];
    unsigned char count;
};

// Room that decoding `length` characters needs: at most three bytes per four characters
// kept, and up to two bytes that the last group writes past them.
uint64_t base64DecodingRoom(uint32_t length);

// A new buffer of base64DecodingRoom(length) bytes, from the array form of new (whose
// failure throws std::bad_alloc), set up to be written whole as the coder's buffers are.
std::unique_ptr<unsigned char[]> base64DecodingBuffer(uint32_t length);

// Decodes length characters of text into out (room for base64DecodingRoom(length) bytes)
// exactly as CBase64Coder::Decode does, without keeping the filtered text, and returns the
// bytes decoded. Past them out holds up to two bytes of no meaning. For a decoder that
// needs the bytes only: it touches no memory but its output.
uint32_t base64DecodeInto(const char* text, uint32_t length, unsigned char* out);

// Capacity that a buffer grows to when it must hold `needed` bytes: the smallest multiple
// of 4096 above it. Empty when that does not fit the coder's 32-bit counts.
std::optional<uint32_t> base64BufferCapacity(uint64_t needed);

class CBase64Coder {
public:
    CBase64Coder() = default;
    CBase64Coder(const CBase64Coder&) = delete;
    CBase64Coder& operator=(const CBase64Coder&) = delete;
    virtual ~CBase64Coder();

    // Encodes text up to its NUL; a null text changes nothing.
    virtual void EncodeString(const char* text);
    // Encodes size bytes into the encoded buffer: 4 x ceil(size / 3) characters on one
    // line, NUL-terminated when size > 0. The plain buffer becomes a copy of the input.
    virtual void Encode(const unsigned char* data, uint32_t size);
    // Decodes text up to its NUL; a null text changes nothing.
    virtual void DecodeString(const char* text);
    // Decodes length characters into the plain buffer. Characters 7 to 13 and space are
    // skipped wherever they are; the encoded buffer becomes the text without them.
    virtual void Decode(const char* text, uint32_t length);

    // The plain bytes (null until first needed); zero past GetPlainSize().
    virtual const unsigned char* GetPlainData() const;
    // The base64 characters (null until first needed); zero past GetEncodedSize().
    virtual const char* GetEncodedText() const;
    virtual uint32_t GetPlainSize() const;
    virtual uint32_t GetEncodedSize() const;

    // Make the buffer hold at least n bytes (growing in 4096-byte steps), zero all of it
    // and set its size to 0. The old contents are lost.
    virtual void ReserveEncoded(uint32_t n);
    virtual void ReservePlain(uint32_t n);
    // Reserve length bytes, then keep the characters that are not skipped.
    virtual void LoadEncoded(const char* text, uint32_t length);
    // Reserve size bytes, then copy the input.
    virtual void LoadPlain(const unsigned char* data, uint32_t size);

    // Four characters of one group of bytes at out, with "=" for missing bytes.
    virtual void EncodeGroup(const Base64Group& group, char* out) const;
    // Three bytes of one group of values at out.
    virtual void DecodeGroup(const Base64Group& group, unsigned char* out) const;
    // Three bytes into four 6-bit values.
    virtual void SplitGroup(unsigned char* values, const unsigned char* bytes) const;
    // Four 6-bit values into three bytes (8-bit arithmetic).
    virtual void JoinGroup(unsigned char* bytes, const unsigned char* values) const;
    // True for character codes 7 to 13 and 32.
    virtual bool IsSkippedChar(unsigned char c) const;

private:
    // One owned, growing, zero-tailed buffer.
    struct Buffer {
        unsigned char* data = nullptr;
        uint32_t capacity = 0;
        uint32_t size = 0;
        // Makes room for n bytes without clearing anything.
        void grow(uint32_t n);
        // Zeroes everything from `from` to the capacity.
        void zeroFrom(uint32_t from);
    };

    Buffer mPlain;
    Buffer mEncoded;
};
