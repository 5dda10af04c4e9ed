#pragma once

#include <xercesc/util/XercesDefs.hpp>

#include <cstddef>
#include <memory>

// Texts from the scanner on a stack: a text is opened at the top, filled piece by piece as
// the scanner reports it, closed, read, and dropped with everything above it.
//
// The texts are kept in the local code page exactly as XMLString::transcode would give
// them (Code::Local), or in UTF-8 on every platform (Code::Utf8, see Utf8Text.h). Where
// the local code page transcoder is UTF-8 (found by comparing it with our own conversion
// on a probe of every kind of UTF-16 sequence, lone surrogates included) the two are the
// same, and the pieces are converted here as they come, without a call or an allocation
// per text; elsewhere each closed local text goes through XMLString::transcode. Needs the
// Xerces-C platform up while it lives; used by one thread.
class LocalTextStack {
public:
    // Where a text starts; valid until that text is dropped.
    using Mark = size_t;

    enum class Code { Local, Utf8 };

    // capacityHint: the bytes that the texts are expected to take, reserved at once.
    explicit LocalTextStack(Code code = Code::Local, size_t capacityHint = 0);
    LocalTextStack(const LocalTextStack&) = delete;
    LocalTextStack& operator=(const LocalTextStack&) = delete;

    // Opens a text on top of the others; at most one text is open at a time.
    Mark open();
    // Adds length characters to the open text.
    void append(const XMLCh* chars, XMLSize_t length);
    // Ends the open text.
    void close();
    // The closed text at mark, NUL-terminated; null when the transcoder gave nothing for
    // it. Valid until the next open.
    const char* text(Mark mark) const;
    // Drops the text at mark and every text above it.
    void drop(Mark mark) { mSize = mark; }

private:
    // Room for count more bytes at the end.
    char* reserve(size_t count);
    void grow(size_t count);
    XMLCh* reserveUtf16(size_t count);
    void appendUtf8(const XMLCh* chars, XMLSize_t length);

    bool mUtf8;
    std::unique_ptr<char[]> mBytes;  // per text: a byte that is 0 for a null text, the bytes, a NUL
    size_t mSize = 0;
    size_t mCapacity = 0;
    XMLCh mPendingHigh = 0;           // UTF-8: a high surrogate waiting for its low one
    std::unique_ptr<XMLCh[]> mUtf16;  // elsewhere: the open text as it came
    size_t mUtf16Size = 0;
    size_t mUtf16Capacity = 0;
};
