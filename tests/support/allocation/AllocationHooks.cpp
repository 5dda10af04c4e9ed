/*
 * Replaces the allocation functions so that a test can count what is allocated and make a chosen
 * allocation fail. A request passes countAllocation first, which leaves exempt threads alone,
 * numbers the others and picks the one to fail. operator new then puts a header in front of its
 * block, from which operator delete later learns what to take off gInUse. The hooked malloc,
 * calloc and realloc only count and pass on to glibc, so their blocks are not in gInUse or gPeak.
 * All counters are atomics shared by the whole process.
 */
#include "support/allocation/AllocationHooks.h"

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <new>

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#  define VAVEZOVA_HOOK_MALLOC 0
#elif defined(__has_feature)
#  if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer) || __has_feature(memory_sanitizer)
#    define VAVEZOVA_HOOK_MALLOC 0
#  endif
#endif
#ifndef VAVEZOVA_HOOK_MALLOC
#  define VAVEZOVA_HOOK_MALLOC 1
#endif

#if VAVEZOVA_HOOK_MALLOC
// glibc's own allocator under its internal names: what the hooked malloc family and
// operator new allocate with, so that each allocation is counted once.
extern "C" {
void* __libc_malloc(std::size_t size);
void* __libc_calloc(std::size_t count, std::size_t size);
void* __libc_realloc(void* pointer, std::size_t size);
void __libc_free(void* pointer);
}
#endif

namespace {

std::atomic<std::size_t> gInUse{0};
std::atomic<std::size_t> gPeak{0};
std::atomic<std::uint64_t> gCount{0};
std::atomic<std::size_t> gLargest{0};
std::atomic<std::uint64_t> gFailAt{0};  // the count that fails; 0: none
std::atomic<bool> gFailed{false};

// Only Failed makes a caller refuse; Exempt and Counted differ just for allocate, which stores the
// choice in the header.
enum class Counting { Exempt, Counted, Failed };

void raiseLargest(std::size_t size)
{
    std::size_t largest = gLargest.load();
    // A failed exchange loads the current value into largest, so the loop ends once this size is
    // stored or another thread has stored one at least as big.
    while (size > largest && !gLargest.compare_exchange_weak(largest, size)) {
    }
}

// Counts one allocation of `size` bytes unless the thread is exempt; Failed when it is
// the one chosen.
Counting countAllocation(std::size_t size)
{
    if (test_support::AllocationExemption::active()) return Counting::Exempt;
    raiseLargest(size);
    const std::uint64_t number = gCount.fetch_add(1, std::memory_order_relaxed) + 1;
    std::uint64_t failAt = gFailAt.load(std::memory_order_relaxed);
    // The exchange back to 0 disarms the countdown, so the failure happens once. With gCount at 10
    // and gFailAt at 13, the third allocation from now gets number 13 and fails; it stays counted.
    if (failAt == 0 || number != failAt || !gFailAt.compare_exchange_strong(failAt, 0))
        return Counting::Counted;
    gFailed.store(true);
    return Counting::Failed;
}

void* rawAllocate(std::size_t size)
{
#if VAVEZOVA_HOOK_MALLOC
    return __libc_malloc(size);
#else
    return std::malloc(size);
#endif
}

void rawRelease(void* pointer)
{
#if VAVEZOVA_HOOK_MALLOC
    __libc_free(pointer);
#else
    std::free(pointer);
#endif
}

// Each block of operator new carries, in a header kept to the strictest fundamental
// alignment, its size and whether it counts towards heapInUse (exempt blocks do not).
struct BlockHeader {
    std::size_t size;
    bool counted;
};
// A whole alignment unit, so block + kHeader is as aligned as the raw block.
constexpr std::size_t kHeader = alignof(std::max_align_t);
static_assert(sizeof(BlockHeader) <= kHeader, "the header fits in front of the block");

void* allocate(std::size_t size)
{
    const Counting counting = countAllocation(size);
    if (counting == Counting::Failed) return nullptr;
    auto* block = static_cast<unsigned char*>(rawAllocate(size + kHeader));
    if (!block) return nullptr;
    const bool counted = counting == Counting::Counted;
    *reinterpret_cast<BlockHeader*>(block) = BlockHeader{size, counted};
    if (counted) {
        // fetch_add returns the value before: 100 held and 50 asked for give now = 150.
        const std::size_t now = gInUse.fetch_add(size) + size;
        std::size_t peak = gPeak.load();
        while (now > peak && !gPeak.compare_exchange_weak(peak, now)) {
        }
    }
    return block + kHeader;
}

void release(void* pointer)
{
    if (!pointer) return;
    unsigned char* block = static_cast<unsigned char*>(pointer) - kHeader;
    const BlockHeader header = *reinterpret_cast<BlockHeader*>(block);
    // Goes by how the block was allocated, not by whether this thread is exempt now; subtracting
    // an exempt block could wrap gInUse below zero.
    if (header.counted) gInUse.fetch_sub(header.size);
    rawRelease(block);
}

void* allocateOrThrow(std::size_t size)
{
    void* pointer = allocate(size);
    if (!pointer) throw std::bad_alloc();
    return pointer;
}

}  // namespace

namespace test_support {

std::size_t heapInUse() { return gInUse.load(); }
void resetHeapPeak() { gPeak.store(gInUse.load()); }
std::size_t heapPeak() { return gPeak.load(); }
std::uint64_t allocationCount() { return gCount.load(); }
std::size_t largestBlock() { return gLargest.load(); }
void resetLargestBlock() { gLargest.store(0); }

void failNthAllocation(std::uint64_t n)
{
    // Cleared before arming, so that a failure on another thread right after it is not lost.
    gFailed.store(false);
    gFailAt.store(n == 0 ? 0 : gCount.load() + n);
}

bool allocationFailed() { return gFailed.load(); }
bool mallocIsHooked() { return VAVEZOVA_HOOK_MALLOC != 0; }

}  // namespace test_support

void* operator new(std::size_t size) { return allocateOrThrow(size); }
void* operator new[](std::size_t size) { return allocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* pointer) noexcept { release(pointer); }
void operator delete[](void* pointer) noexcept { release(pointer); }
void operator delete(void* pointer, std::size_t) noexcept { release(pointer); }
void operator delete[](void* pointer, std::size_t) noexcept { release(pointer); }
void operator delete(void* pointer, const std::nothrow_t&) noexcept { release(pointer); }
void operator delete[](void* pointer, const std::nothrow_t&) noexcept { release(pointer); }

#if VAVEZOVA_HOOK_MALLOC
// free stays glibc's: every block below comes from glibc's allocator.
extern "C" {

void* malloc(std::size_t size)
{
    if (countAllocation(size) == Counting::Failed) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_malloc(size);
}

void* calloc(std::size_t count, std::size_t size)
{
    // A product that wraps asks for more than anyone could have.
    const std::size_t bytes = size != 0 && count > SIZE_MAX / size ? SIZE_MAX : count * size;
    if (countAllocation(bytes) == Counting::Failed) {
        errno = ENOMEM;
        return nullptr;
    }
    // Gets the two factors, not bytes: glibc checks the product itself and returns null when it
    // wraps.
    return __libc_calloc(count, size);
}

void* realloc(void* pointer, std::size_t size)
{
    // Size 0 is not counted, as glibc frees the block then. On a chosen failure the old block
    // stays valid and the caller's.
    if (size != 0 && countAllocation(size) == Counting::Failed) {
        errno = ENOMEM;
        return nullptr;
    }
    return __libc_realloc(pointer, size);
}

}  // extern "C"
#endif
