/*
 * Replaces the global operator new and delete to track how many requested bytes are held and their
 * peak. Allocation stores the size in front of the returned memory and updates two shared atomic
 * counters. Deletion steps back to that size and subtracts it, so both sides must agree on the
 * layout.
 */
#include "bench/decode/heap_peak.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<size_t> gInUse{0};
std::atomic<size_t> gPeak{0};

// Each block carries its size in front, kept to the strictest fundamental alignment.
constexpr size_t kHeader = alignof(std::max_align_t);

void* allocate(size_t size)
{
    auto* block = static_cast<unsigned char*>(std::malloc(size + kHeader));
    if (!block) return nullptr;
    *reinterpret_cast<size_t*>(block) = size;
    // The header isn't counted: if it is 16 bytes, a request for 100 takes 116 from malloc but
    // adds 100.
    const size_t now = gInUse.fetch_add(size) + size;
    size_t peak = gPeak.load();
    // A failed exchange reloads peak, so the loop ends once this or another thread has stored at
    // least now.
    while (now > peak && !gPeak.compare_exchange_weak(peak, now)) {}
    return block + kHeader;
}

void release(void* pointer)
{
    if (!pointer) return;
    unsigned char* block = static_cast<unsigned char*>(pointer) - kHeader;
    // Must precede the free, as the size lies inside the block.
    gInUse.fetch_sub(*reinterpret_cast<size_t*>(block));
    std::free(block);
}

void* allocateOrThrow(size_t size)
{
    void* pointer = allocate(size);
    if (!pointer) throw std::bad_alloc();
    return pointer;
}

} // namespace

size_t heapInUse() { return gInUse.load(); }
void resetHeapPeak() { gPeak.store(gInUse.load()); }
size_t heapPeak() { return gPeak.load(); }

void* operator new(size_t size) { return allocateOrThrow(size); }
void* operator new[](size_t size) { return allocateOrThrow(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* pointer) noexcept { release(pointer); }
void operator delete[](void* pointer) noexcept { release(pointer); }
// The size argument is ignored because the header already holds it.
void operator delete(void* pointer, size_t) noexcept { release(pointer); }
void operator delete[](void* pointer, size_t) noexcept { release(pointer); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept { release(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { release(pointer); }
