/* Makes a process's free address space small before a test takes it in 1 MB blocks: a
   32-bit process has 2-4 GB, a 64-bit one 128 TB, far more than can be taken that way.
   Reserves (never commits) regions from 1 TB down to 16 MB, each size until none is left,
   so that only holes under 16 MB stay free; released again when the test is done.
   C and C++; VirtualAlloc, VirtualFree and their constants are declared by the includer
   (<windows.h>, or declarations of its own where there is no SDK). */
#ifndef VAVEZOVA_TESTS_LARGE_REGIONS_H
#define VAVEZOVA_TESTS_LARGE_REGIONS_H

typedef struct large_regions {
    void* regions[4096];
    int count;
    unsigned long long bytes; /* reserved in all */
} large_regions;

static void large_regions_reserve(large_regions* taken)
{
    unsigned long long size = 1ull << 40;
    taken->count = 0;
    taken->bytes = 0;
    for (; size >= (1ull << 24); size /= 2) {
        void* region;
        if ((size_t)size != size) continue; /* beyond a 32-bit process's size_t */
        while (taken->count < (int)(sizeof taken->regions / sizeof taken->regions[0])
               && (region = VirtualAlloc(0, (size_t)size, MEM_RESERVE, PAGE_NOACCESS)) != 0) {
            taken->regions[taken->count++] = region;
            taken->bytes += size;
        }
    }
}

static void large_regions_release(large_regions* taken)
{
    while (taken->count > 0) VirtualFree(taken->regions[--taken->count], 0, MEM_RELEASE);
    taken->bytes = 0;
}

#endif
