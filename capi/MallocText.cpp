#include "capi/MallocText.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

MallocText::~MallocText() { std::free(mBlock); }

bool MallocText::reserve(std::size_t room)
{
    if (room <= mCapacity) return true;
    // Doubling keeps the copies that growing costs linear in the text.
    std::size_t capacity = mCapacity < 4096 ? 4096 : mCapacity;
    while (capacity < room) {
        if (capacity > SIZE_MAX / 2) {
            capacity = room;
            break;
        }
        capacity *= 2;
    }
    void* block = std::realloc(mBlock, capacity);
    if (!block) return false;
    mBlock = static_cast<char*>(block);
    mCapacity = capacity;
    return true;
}

bool MallocText::append(const char* data, std::size_t size)
{
    if (size >= SIZE_MAX - mSize || !reserve(mSize + size + 1)) return false;
    std::memcpy(mBlock + mSize, data, size);
    mSize += size;
    return true;
}

char* MallocText::release()
{
    if (!reserve(mSize + 1)) return nullptr;
    mBlock[mSize] = '\0';
    // The host keeps the block: it gives back what doubling left over, where it can.
    char* text = mBlock;
    if (void* fitted = std::realloc(mBlock, mSize + 1)) text = static_cast<char*>(fitted);
    mBlock = nullptr;
    mSize = mCapacity = 0;
    return text;
}
