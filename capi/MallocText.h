#pragma once

#include <cstddef>
#include <string_view>

// A NUL-terminated text built in one block from malloc, which release() hands to a host
// for vavezova_free; the block grows in place, so the text is never held twice. Frees the
// block unless it was released. Used by one thread.
class MallocText {
public:
    MallocText() = default;
    ~MallocText();
    MallocText(const MallocText&) = delete;
    MallocText& operator=(const MallocText&) = delete;

    // Appends size bytes at data; false, with the text as it was, when the block cannot
    // grow.
    bool append(const char* data, std::size_t size);

    // The text (an empty one when nothing was appended) for the caller to free; null when
    // there is no room for it. The text is empty afterwards.
    char* release();

    // append for a sink that takes a MallocText as its context.
    static bool appendTo(void* text, std::string_view piece)
    {
        return static_cast<MallocText*>(text)->append(piece.data(), piece.size());
    }

private:
    // Makes room for at least room bytes, the NUL included.
    bool reserve(std::size_t room);

    char* mBlock = nullptr;
    std::size_t mSize = 0;      // bytes of text, the NUL after them not counted
    std::size_t mCapacity = 0;  // bytes of the block
};
