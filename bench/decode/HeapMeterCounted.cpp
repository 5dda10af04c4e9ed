/*
 * Answers the heap figures from the counters that the allocation hooks keep.
 */
#include "HeapMeter.h"

#include "support/allocation/AllocationHooks.h"

#include <cstdio>

namespace heap_meter {

bool counts() { return true; }
std::size_t inUse() { return test_support::heapInUse(); }
void resetPeak() { test_support::resetHeapPeak(); }
std::size_t peak() { return test_support::heapPeak(); }

std::string peakNote()
{
    // Megabytes are decimal: a peak of 12,345,678 bytes reads "12.3 MB".
    char note[48];
    std::snprintf(note, sizeof note, " (peak heap %.1f MB)", static_cast<double>(peak()) / 1e6);
    return note;
}

}  // namespace heap_meter
